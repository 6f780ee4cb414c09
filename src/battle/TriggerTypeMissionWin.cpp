/*
 * Holds its condition while the scene's match status is the won one; it reads nothing from its
 * template, and a null scene counts as not won.
 */
#include "battle/TriggerTypeMissionWin.h"

#include "battle/BattleScene.h"

Trigger* TriggerTypeMissionWin::makeNew(engine::Dictionary* triggerTemplate) {
    return new TriggerTypeMissionWin(triggerTemplate);
}

TriggerTypeMissionWin::TriggerTypeMissionWin(engine::Dictionary* triggerTemplate)
    : Trigger(kClassName, Trigger::TriggerTypeMissionWin, triggerTemplate) {}

bool TriggerTypeMissionWin::initTrigger(engine::Dictionary* /*triggerTemplate*/) { return true; }

bool TriggerTypeMissionWin::checkTriggerConditions(BattleScene* scene) {
    return scene && scene->getMatchStatus() == kMatchStatusWon;
}
