/*
 * Raises icons over the units of the result table, then applies their health changes and after
 * that the buffs. Both delayed steps sit in one sequence on the scene, so their order is fixed,
 * and kept_ holds the units until the first has run.
 */
#include "battle/BattleAblInspire.h"

#include "battle/AbilityPresentation.h"
#include "battle/BattleScene.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"

using P = AbilityPresentation;

BattleAblInspire* BattleAblInspire::create() { return createAbility<BattleAblInspire>(); }

void BattleAblInspire::executeOnUnit(Unit* /*target*/, const RT::Hashtable& results) {
    replayDuration = kDuration;
    ++use_;
    BattleScene* scene = P::sceneOf(this);
    kept_ = P::resultUnits(scene, results);
    if (!scene) return;
    std::vector<Unit*> masked;
    for (const auto& [unit, value] : kept_) {
        P::showRisingIcons(scene, unit.get());
        masked.push_back(unit.get());
    }
    // The caster shows only when the table names it.
    scene->showCombatMaskWithUnits(masked);
    // The health changes come at 2.2 s and the buffs at 2.4 s.
    scene->runAction(engine::Sequence::create(
        engine::DelayTime::create(2.2f), P::step(this, use_, [this](bool live) { showDamage(live); }),
        engine::DelayTime::create(0.2f), P::step(this, use_, [this](bool live) { showBuffs(live); })));
}

void BattleAblInspire::showDamage(bool live) {
    BattleScene* scene = P::sceneOf(this);
    if (live) {
        for (const auto& [unit, value] : kept_)
            if (P::onBoard(scene, unit.get())) P::reduceHealth(unit.get(), value);
    }
    // Outside the live test, so a cut use lets go of its units too.
    kept_.clear();
}

void BattleAblInspire::showBuffs(bool live) {
    BattleScene* scene = P::sceneOf(this);
    if (!live || !scene) return;
    scene->replayAccumulatedBuffs();
    scene->hideCombatMaskWithUnits();
}
