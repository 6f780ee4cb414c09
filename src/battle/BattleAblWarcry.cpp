/*
 * Runs an aura and a pair of swords at the caster as two independent sequences, each of which
 * removes its own sprite. The swords' sequence is the longer one and carries the step to
 * showBuffs, which replays the buff changes and lifts the mask. No unit is held between the steps,
 * because showBuffs needs only the scene.
 */
#include "battle/BattleAblWarcry.h"

#include "app/SpriteSheetManager.h"
#include "battle/AbilityPresentation.h"
#include "battle/BattleScene.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"

using P = AbilityPresentation;

BattleAblWarcry* BattleAblWarcry::create() { return createAbility<BattleAblWarcry>(); }

void BattleAblWarcry::preExecute() {
    SpriteSheetManager::loadSpriteSheet(kSheet);
    P::playSound(kSound);
}

void BattleAblWarcry::postExecute() { SpriteSheetManager::unloadSpriteSheet(kSheet); }

void BattleAblWarcry::executeOnUnit(Unit* target, const RT::Hashtable& /*results*/) {
    replayDuration = kDuration;
    ++use_;
    BattleScene* scene = P::sceneOf(this);
    if (!scene) return;
    scene->showCombatMaskWithUnit(target ? target : owner);
    const engine::Point corner = P::bottomCorner(scene, owner->getX(), owner->getY());
    engine::Sprite* aura = P::addFrameEffect(scene, "warcry_aura1.png", {0.5f, 0}, corner);
    aura->runAction(engine::Sequence::create(P::animate(P::frames("warcry_aura", 1, 10)), P::removal(scene, aura)));
    // Halved as an integer: a grid height of 75 gives 37, by which the swords stand lower than the
    // aura.
    const float half = static_cast<float>(static_cast<int>(scene->getGridHeight()) / 2);
    engine::Sprite* swords = P::addFrameEffect(scene, "warcry_swords1.png", {0.5f, 0}, corner - engine::Point(0, half));
    swords->setVisible(false);
    swords->setScale(2.0f);
    // Red and green drop to 200 of 255 while blue stays full, which gives a cold tint.
    swords->setColor({200, 200, 255});
    // The swords stay hidden for 1.1 s, while the aura already plays from the start.
    swords->runAction(engine::Sequence::create(
        engine::DelayTime::create(1.1f), engine::Show::create(), P::animate(P::frames("warcry_swords", 1, 10)),
        engine::DelayTime::create(0.1f), P::step(this, use_, [this](bool live) { showBuffs(live); }),
        P::removal(scene, swords)));
}

void BattleAblWarcry::showBuffs(bool live) {
    BattleScene* scene = P::sceneOf(this);
    // A cut use has nothing to let go, so it can simply return.
    if (!live || !scene) return;
    scene->replayAccumulatedBuffsWithIdentifier(151, nullptr);
    scene->hideCombatMaskWithUnits();
}
