/*
 * Reads a faction and a deployment area from the action's template and, after the action's delay,
 * has the scene deploy the brigade of the first matching unit. run() only queues a delay and a
 * callback on the scene; the callback, deployBrigade(), calls findUnit() then, so the choice rests
 * on the unit list as it stands once the delay is over.
 */
#include "battle/TriggerActionDeployBrigade.h"

#include "battle/BattleScene.h"
#include "battle/model/Unit.h"
#include "engine/Containers.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"

TriggerAction* TriggerActionDeployBrigade::makeNew(engine::Dictionary* actionTemplate) {
    return new TriggerActionDeployBrigade(actionTemplate);
}

TriggerActionDeployBrigade::TriggerActionDeployBrigade(engine::Dictionary* actionTemplate)
    : TriggerAction(kClassName, actionTemplate) {}

bool TriggerActionDeployBrigade::initTriggerAction(engine::Dictionary* actionTemplate) {
    const engine::String* faction = actionTemplate ? actionTemplate->valueForKey("factionID") : nullptr;
    const engine::String* area = actionTemplate ? actionTemplate->valueForKey("deploymentIndex") : nullptr;
    // A missing template or key leaves 0, which findUnit() then compares like any other number.
    factionID_ = faction ? faction->intValue() : 0;
    deploymentIndex_ = area ? area->intValue() : 0;
    return true;
}

void TriggerActionDeployBrigade::run(BattleScene* scene) {
    if (!scene) return;
    scene->runAction(engine::Sequence::create(engine::DelayTime::create(getDelay()),
                                              engine::CallFunc::create([self = retained<TriggerActionDeployBrigade>(),
                                                                        scene] { self->deployBrigade(scene); })));
}

Unit* TriggerActionDeployBrigade::findUnit(const BattleScene* scene) const {
    for (Unit* unit : scene->getUnitArray()) {
        if (unit && unit->deploymentIndex == deploymentIndex_ && unit->factionID == factionID_) return unit;
    }
    return nullptr;
}

void TriggerActionDeployBrigade::deployBrigade(BattleScene* scene) {
    // Without a match nothing is deployed and the action ends quietly.
    if (Unit* unit = findUnit(scene)) scene->deployBrigadeContainingUnit(unit);
}
