/*
 * Replays the whole use within one call: the sound first, then the buff changes, then icons over
 * the units read from the result table, with no later step to wait for.
 */
#include "battle/BattleAblInspire2.h"

#include "battle/AbilityPresentation.h"
#include "battle/BattleScene.h"

using P = AbilityPresentation;

BattleAblInspire2* BattleAblInspire2::create() { return createAbility<BattleAblInspire2>(); }

void BattleAblInspire2::preExecute() { P::playSound(kSound); }

void BattleAblInspire2::executeOnUnit(Unit* /*target*/, const RT::Hashtable& results) {
    BattleScene* scene = P::sceneOf(this);
    if (scene) {
        scene->replayAccumulatedBuffsWithIdentifier(1, nullptr);
        scene->replayAccumulatedBuffs();
    }
    // Set even without a scene, so the length of the use does not hang on the drawing.
    replayDuration = kDuration;
    for (const auto& [unit, value] : P::resultUnits(scene, results)) P::showRisingIcons(scene, unit.get());
}

void BattleAblInspire2::showBuffs() {
    BattleScene* scene = P::sceneOf(this);
    if (!scene) return;
    scene->replayAccumulatedBuffs();
    scene->hideCombatMaskWithUnits();
}
