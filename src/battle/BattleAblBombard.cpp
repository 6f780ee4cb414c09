/*
 * Presents a bombardment in three stages: preExecute loads the pictures and starts the throw,
 * executeOnPosition drops the stone and queues the impact, and postExecute cleans up. The result
 * table's units are kept in kept_ between the stages, because the damage is applied only when the
 * stone's animation has ended.
 */
#include "battle/BattleAblBombard.h"

#include "app/SpriteSheetManager.h"
#include "battle/AbilityPresentation.h"
#include "battle/BattleScene.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"

using P = AbilityPresentation;

BattleAblBombard* BattleAblBombard::create() { return createAbility<BattleAblBombard>(); }

void BattleAblBombard::preExecute() {
    SpriteSheetManager::loadSpriteSheet(kSheet);
    P::playSound(kThrowSound);
    if (owner) owner->setFacingWithAnim(owner->getFacing(), UnitAnimAbility);
}

void BattleAblBombard::executeOnPosition(int x, int y, const RT::Hashtable& results) {
    // Set before the scene test, so a use off the screen has its duration too.
    replayDuration = kDuration;
    // Counted before the steps are built, which ties them to this use and silences those left from
    // an earlier one.
    ++use_;
    BattleScene* scene = P::sceneOf(this);
    kept_ = P::resultUnits(scene, results);
    if (!scene) return;
    std::vector<Unit*> masked;
    for (const auto& [unit, value] : kept_) masked.push_back(unit.get());
    masked.push_back(owner);
    scene->showCombatMaskWithUnits(masked);

    engine::Sprite* stone = P::addFrameEffect(scene, "bombard1.png", {0.5f, 0}, P::bottomCorner(scene, x, y));
    stone->setScale(1.2f);
    std::vector<std::string> names = P::frames("bombard", 1, 8);
    // With the blank frame there are nine frames of 0.15 s, so the damage falls at 1.35 s, well
    // within the 3 s of the replay.
    names.emplace_back(P::kBlankFrame);
    stone->runAction(engine::Sequence::create(P::step(this, use_,
                                                      [this](bool live) {
                                                          if (live) playExplodeSound();
                                                      }),
                                              P::animate(names, 0.15f),
                                              P::step(this, use_, [this](bool live) { reduceHealth(live); }),
                                              P::removal(scene, stone)));
}

void BattleAblBombard::playExplodeSound() { P::playSound(kHitSound); }

void BattleAblBombard::reduceHealth(bool live) {
    BattleScene* scene = P::sceneOf(this);
    if (!live || !scene) return;
    for (const auto& [unit, value] : kept_) {
        // A unit can have left the board while the stone was falling.
        if (!P::onBoard(scene, unit.get())) continue;
        if (engine::Sprite* sprite = P::spriteOf(unit.get())) {
            // The moves add up to zero (4 - 8 + 4), so the sprite ends where it stood after 0.15
            // s.
            sprite->runAction(engine::Sequence::create(engine::MoveBy::create(0.05f, {4, 0}),
                                                       engine::MoveBy::create(0.05f, {-8, 0}),
                                                       engine::MoveBy::create(0.05f, {4, 0})));
        }
        P::reduceHealth(unit.get(), value);
    }
    scene->replayAccumulatedBuffsWithIdentifier(1, nullptr);
}

void BattleAblBombard::postExecute() {
    // The use count stays as it is, so a damage step still to come finds an empty list and harms
    // no unit.
    kept_.clear();
    SpriteSheetManager::unloadSpriteSheet(kSheet);
    // After fast-forward the command phase has the screen.
    BattleScene* scene = P::sceneOf(this);
    if (scene && !scene->replay().stopReplay) scene->hideCombatMaskWithUnits();
}
