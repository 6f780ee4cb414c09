#pragma once

#include <memory>
#include <vector>

#include "battle/Trigger.h"
#include "engine/Callbacks.h"

class BattleScene;

// The map's scripted triggers and the walk over those of one type at a
// round's check points: one trigger runs at a time, from the back of the
// list, and the next is looked at when the running one calls back.
class BattleTriggers {
public:
    explicit BattleTriggers(BattleScene& scene) : scene_(scene) {}
    BattleTriggers(const BattleTriggers&) = delete;
    BattleTriggers& operator=(const BattleTriggers&) = delete;

    // No walk under way.
    void reset();
    void clear() { triggers_.clear(); }
    const std::vector<std::unique_ptr<Trigger>>& getTriggers() const { return triggers_; }
    void add(std::unique_ptr<Trigger> trigger) { triggers_.push_back(std::move(trigger)); }
    // The map file lists them last first.
    void addFirst(std::unique_ptr<Trigger> trigger) { triggers_.insert(triggers_.begin(), std::move(trigger)); }

    // Starts a walk over the triggers of the type whose conditions hold; the
    // follow-up runs the delay after the last.
    void check(Trigger::TriggerType type, engine::Ref* target, engine::SEL_CallFunc selector, float delay);
    // The running trigger's call back.
    void next();
    int getWalkNumber() const { return walk_; }

private:
    void step();

    BattleScene& scene_;
    std::vector<std::unique_ptr<Trigger>> triggers_;
    int nextIndex_ = -1;
    Trigger::TriggerType type_ = Trigger::TriggerTypeRoundElapsed;
    engine::Ref* target_ = nullptr;  // not retained: usually the scene itself
    engine::SEL_CallFunc selector_ = nullptr;
    float delay_ = 0;
    int walk_ = 0;
    bool running_ = false;
    int staleCallbacks_ = 0;
};
