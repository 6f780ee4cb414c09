/*
 * Plays a string at the caster at once and a web over the target half a second later, each in its
 * own sequence. The web's sequence sets the pace: it shows, calls playSound for the hit, plays its
 * frames and then calls showBuffs. That last step ends the mask and lets go of the target held
 * since executeOnUnit.
 */
#include "battle/BattleAblWeb.h"

#include "app/SpriteSheetManager.h"
#include "battle/AbilityPresentation.h"
#include "battle/BattleScene.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"

using P = AbilityPresentation;

BattleAblWeb* BattleAblWeb::create() { return createAbility<BattleAblWeb>(); }

void BattleAblWeb::preExecute() {
    SpriteSheetManager::loadSpriteSheet(kSheet);
    P::playSound(kThrowSound);
}

void BattleAblWeb::postExecute() { SpriteSheetManager::unloadSpriteSheet(kSheet); }

void BattleAblWeb::executeOnUnit(Unit* target, const RT::Hashtable& /*results*/) {
    replayDuration = kDuration;
    ++use_;
    target_ = nullptr;
    masked_.clear();
    // The sprite is not retained, so the pointer of an earlier use is dropped before any early
    // return.
    string_ = nullptr;
    BattleScene* scene = P::sceneOf(this);
    if (!scene || !target) return;
    target_ = target;
    masked_ = {owner, target};
    scene->showCombatMaskWithUnits(masked_);

    engine::Sprite* string =
        P::addFrameEffect(scene, "webstring1.png", {0.7f, 0.5f}, P::centre(scene, owner->getX(), owner->getY()));
    // Must come before the switch: setScale sets both axes and would undo the negative x scale
    // that mirrors the picture.
    string->setScale(1.5f);
    // Two facings turn the string by 45 degrees and the two eastern ones mirror it at the same
    // size; the remaining facing uses the picture as drawn.
    switch (owner->getFacing()) {
        case UnitFacingNorthEast:
            string->setRotation(-45);
            string->setScaleX(-1.5f);
            break;
        case UnitFacingNorthWest: string->setRotation(45); break;
        case UnitFacingSouthEast: string->setScaleX(-1.5f); break;
        default: break;
    }
    string->runAction(engine::Sequence::create(P::animate(P::frames("webstring", 1, 5)), P::removal(scene, string)));
    string_ = string;

    engine::Sprite* web =
        P::addFrameEffect(scene, "web1.png", {0.5f, 0.5f}, P::centre(scene, target->getX(), target->getY()));
    web->setScale(1.5f);
    web->setVisible(false);
    // The hit sound comes after the wait, so it is heard as the web appears and not at the throw.
    web->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f), engine::Show::create(),
        P::step(this, use_, [this](bool live) { playSound(live); }), P::animate(P::frames("web", 1, 10)),
        P::step(this, use_, [this](bool live) { showBuffs(live); }), P::removal(scene, web)));
}

void BattleAblWeb::playSound(bool live) {
    if (live) P::playSound(kHitSound);
}

void BattleAblWeb::showBuffs(bool live) {
    BattleScene* scene = P::sceneOf(this);
    if (live && scene) {
        scene->hideCombatMaskWithUnits();
        scene->replayAccumulatedBuffsWithIdentifier(149, nullptr);
    }
    // Runs whether or not the use was cut, as nothing later would release the target.
    target_ = nullptr;
    masked_.clear();
}
