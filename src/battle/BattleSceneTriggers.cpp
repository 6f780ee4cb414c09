// The Triggers category: the map's scripted triggers, read by the map set-up,
// and the walk over them at the two check points of a round.
#include "battle/BattleScene.h"
#include "battle/ReplaySequencer.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"

void BattleScene::initTriggersCategory() {
    triggerNextIndex_ = -1;
    triggerType_ = Trigger::TriggerTypeRoundElapsed;
    triggerTarget_ = nullptr;
    triggerSelector_ = nullptr;
    triggerDelay_ = 0;
    triggerRunning_ = false;
    staleTriggerCallbacks_ = 0;
}

void BattleScene::deallocTriggersCategory() { triggers_.clear(); }

void BattleScene::checkTriggersType(Trigger::TriggerType type, engine::Ref* target, engine::SEL_CallFunc selector,
                                    float delay) {
    // A new walk replaces the last one; the call back of a trigger that one
    // still runs must not step this walk.
    if (triggerRunning_) ++staleTriggerCallbacks_;
    triggerRunning_ = false;
    ++triggerWalk_;
    triggerNextIndex_ = static_cast<int>(triggers_.size()) - 1;
    triggerType_ = type;
    triggerTarget_ = target;
    triggerSelector_ = selector;
    triggerDelay_ = delay;
    stepTriggerWalk();
}

void BattleScene::checkNextTrigger() {
    if (staleTriggerCallbacks_ > 0) {
        --staleTriggerCallbacks_;
        return;
    }
    // Only the trigger that runs now may step the walk, and only once.
    if (!triggerRunning_) return;
    triggerRunning_ = false;
    stepTriggerWalk();
}

void BattleScene::stepTriggerWalk() {
    while (triggerNextIndex_ >= 0 && triggerNextIndex_ < static_cast<int>(triggers_.size())) {
        Trigger* trigger = triggers_[triggerNextIndex_--].get();
        if (!trigger || trigger->getType() != triggerType_ || !trigger->checkTriggerConditions(this)) continue;
        setReplayControlsVisible(false);
        triggerRunning_ = true;
        trigger->runWithFollowUp(this, engine::callfunc_selector(&BattleScene::checkNextTrigger));
        return;
    }
    triggerNextIndex_ = -1;
    const int walk = triggerWalk_;
    engine::Ref* target = triggerTarget_;
    const engine::SEL_CallFunc selector = triggerSelector_;
    auto end = [this, walk, target, selector] {
        if (walk != triggerWalk_) return;
        showBattlePhaseMenuAfterTriggers();
        if (target && selector) (target->*selector)();
    };
    if (triggerDelay_ > 0)
        runAction(engine::Sequence::create(engine::DelayTime::create(triggerDelay_), engine::CallFunc::create(end)));
    else
        end();
}

void BattleScene::showBattlePhaseMenuAfterTriggers() {
    if (getBattleScenePhase() == BattleScenePhaseBattle) setReplayControlsVisible(true);
}

// The deploy action walks a brigade in as the replay's deployment does.
int BattleScene::deployBrigadeContainingUnit(Unit* unit) {
    return replay_ && unit ? replay_->deployBrigadeContainingUnit(unit) : 0;
}
