/*
 * Enters two trigger classes and three action classes in their registries, pairing each class name
 * with its makeNew() function. Triggers and actions go to separate registries, so a new class
 * needs a line here with the matching register call.
 */
#include "battle/TriggerFamily.h"

#include "battle/TriggerActionDeployBrigade.h"
#include "battle/TriggerActionDialogue.h"
#include "battle/TriggerActionPanCameraToXY.h"
#include "battle/TriggerTypeMissionWin.h"
#include "battle/TriggerTypeRoundElapsed.h"

void TriggerFamily::registerAll() {
    Trigger::registerTrigger(TriggerTypeRoundElapsed::kClassName, &TriggerTypeRoundElapsed::makeNew);
    Trigger::registerTrigger(TriggerTypeMissionWin::kClassName, &TriggerTypeMissionWin::makeNew);
    TriggerAction::registerTriggerAction(TriggerActionDeployBrigade::kClassName, &TriggerActionDeployBrigade::makeNew);
    TriggerAction::registerTriggerAction(TriggerActionDialogue::kClassName, &TriggerActionDialogue::makeNew);
    TriggerAction::registerTriggerAction(TriggerActionPanCameraToXY::kClassName, &TriggerActionPanCameraToXY::makeNew);
}
