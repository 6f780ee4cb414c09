/*
 * Runs the triggers of one type in turn, from the back of the list to the front. check() stores
 * the type and the follow-up and calls step(), which starts the next trigger that matches; its
 * call back arrives in next() and steps again. When none is left, the phase menu shows and the
 * caller's selector runs, after the delay if there is one.
 */
#include "battle/BattleTriggers.h"

#include "battle/BattleScene.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"

void BattleTriggers::reset() {
    nextIndex_ = -1;
    type_ = Trigger::TriggerTypeRoundElapsed;
    target_ = nullptr;
    selector_ = nullptr;
    delay_ = 0;
    running_ = false;
    staleCallbacks_ = 0;
}

void BattleTriggers::check(Trigger::TriggerType type, engine::Ref* target, engine::SEL_CallFunc selector, float delay) {
    // A new walk replaces the last one; the call back of a trigger that one
    // still runs must not step this walk.
    if (running_) ++staleCallbacks_;
    running_ = false;
    ++walk_;
    nextIndex_ = static_cast<int>(triggers_.size()) - 1;
    type_ = type;
    target_ = target;
    selector_ = selector;
    delay_ = delay;
    step();
}

void BattleTriggers::next() {
    // After check() interrupts one running trigger the count is 1: the first call here is dropped,
    // the second steps the new walk.
    if (staleCallbacks_ > 0) {
        --staleCallbacks_;
        return;
    }
    // Only the trigger that runs now may step the walk, and only once.
    if (!running_) return;
    running_ = false;
    step();
}

void BattleTriggers::step() {
    while (nextIndex_ >= 0 && nextIndex_ < static_cast<int>(triggers_.size())) {
        // The index moves on before the trigger starts, so one that calls back at once continues
        // with its neighbour instead of itself.
        Trigger* trigger = triggers_[nextIndex_--].get();
        if (!trigger || trigger->getType() != type_ || !trigger->checkTriggerConditions(&scene_)) continue;
        scene_.setReplayControlsVisible(false);
        running_ = true;
        trigger->runWithFollowUp(&scene_, engine::callfunc_selector(&BattleScene::checkNextTrigger));
        return;
    }
    nextIndex_ = -1;
    // Copies, since a later check() may overwrite the fields during the delay; the walk number
    // then differs and the old ending does nothing.
    const int walk = walk_;
    engine::Ref* target = target_;
    const engine::SEL_CallFunc selector = selector_;
    auto end = [this, walk, target, selector] {
        if (walk != walk_) return;
        scene_.showBattlePhaseMenuAfterTriggers();
        if (target && selector) (target->*selector)();
    };
    if (delay_ > 0)
        scene_.runAction(engine::Sequence::create(engine::DelayTime::create(delay_), engine::CallFunc::create(end)));
    else end();
}
