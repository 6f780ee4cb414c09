// The Triggers category: the map's scripted triggers, read by the map set-up.
#include "battle/BattleScene.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"

void BattleScene::initTriggersCategory() {}

void BattleScene::deallocTriggersCategory() { triggers_.clear(); }

void BattleScene::checkTriggersType(Trigger::TriggerType /*type*/, engine::Ref* target, engine::SEL_CallFunc selector,
                                    float delay) {
    // The walk over the triggers comes with the replay; the turn cycle goes on.
    if (!target || !selector) return;
    if (delay > 0) runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create(target, selector)));
    else (target->*selector)();
}
