#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Callbacks.h"

namespace engine {
class Dictionary;
}
class BattleScene;
class TriggerAction;

// A scripted event of a map: at a check point of the turn cycle, when its
// condition holds, it runs its actions and then calls a follow-up on the
// scene. Made by class name from the trigger registry; owned by the scene's
// trigger list.
class Trigger {
public:
    // 0 checked when a round's replay has run out, 1 at each command phase's start.
    enum TriggerType : int {
        TriggerTypeRoundElapsed = 0,
        TriggerTypeMissionWin = 1,
    };
    using Factory = std::function<Trigger*(engine::Dictionary* triggerTemplate)>;

    // True; a second registration under a name replaces the first.
    static bool registerTrigger(const std::string& name, Factory factory);
    // A new trigger (the caller deletes it), or null for an unknown name.
    static Trigger* newTriggerWithTemplate(const std::string& name, engine::Dictionary* triggerTemplate);
    static bool isRegistered(const std::string& name);
    // Empties the registry (tests).
    static void clearRegistry();

    virtual ~Trigger();
    Trigger(const Trigger&) = delete;
    Trigger& operator=(const Trigger&) = delete;

    virtual bool initTrigger(engine::Dictionary* triggerTemplate) = 0;
    virtual bool checkTriggerConditions(BattleScene* scene) = 0;

    // Starts every action; the first that takes the follow-up (a dialogue)
    // calls it. Without one, the follow-up comes after the duration when it
    // is above 0, at once when it is 0, never when it is negative.
    void runWithFollowUp(BattleScene* scene, engine::SEL_CallFunc followUp);

    const std::string& getName() const { return name_; }
    TriggerType getType() const { return type_; }
    float getDuration() const { return duration_; }
    const std::vector<TriggerAction*>& getActions() const { return actions_; }

protected:
    // "TriggerDuration" (0 when missing) and the actions of "TriggerActions"
    // in order; an action of an unknown class adds nothing.
    Trigger(std::string name, TriggerType type, engine::Dictionary* triggerTemplate);

private:
    std::string name_;
    TriggerType type_;
    float duration_ = 0;
    std::vector<TriggerAction*> actions_;  // owned (retained)
};
