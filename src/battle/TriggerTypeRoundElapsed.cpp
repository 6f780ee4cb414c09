/*
 * Reads a round number from the template and holds its condition only while the scene's round
 * equals it exactly, so a round that was passed unchecked is not caught up later.
 */
#include "battle/TriggerTypeRoundElapsed.h"

#include "battle/BattleScene.h"
#include "engine/Containers.h"

Trigger* TriggerTypeRoundElapsed::makeNew(engine::Dictionary* triggerTemplate) {
    return new TriggerTypeRoundElapsed(triggerTemplate);
}

TriggerTypeRoundElapsed::TriggerTypeRoundElapsed(engine::Dictionary* triggerTemplate)
    : Trigger(kClassName, Trigger::TriggerTypeRoundElapsed, triggerTemplate) {}

bool TriggerTypeRoundElapsed::initTrigger(engine::Dictionary* triggerTemplate) {
    const engine::String* round = triggerTemplate ? triggerTemplate->valueForKey("triggerAtEndOfRound") : nullptr;
    // Without the key the number is 0, which matches round 0 only.
    triggerAtEndOfRound_ = round ? round->intValue() : 0;
    return true;
}

bool TriggerTypeRoundElapsed::checkTriggerConditions(BattleScene* scene) {
    return scene && scene->getRoundNum() == triggerAtEndOfRound_;
}
