/*
 * Plays the frenzy on the caster's own sprite instead of an added effect. executeOnUnit saves the
 * sprite's scale and replaces its running actions with one sequence, whose last step restores
 * scale and idle animation and then schedules the buffs on the scene.
 */
#include "battle/BattleAblFrenzy.h"

#include "app/SpriteSheetManager.h"
#include "battle/AbilityPresentation.h"
#include "battle/BattleScene.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"

using P = AbilityPresentation;

BattleAblFrenzy* BattleAblFrenzy::create() { return createAbility<BattleAblFrenzy>(); }

void BattleAblFrenzy::preExecute() {
    SpriteSheetManager::loadSpriteSheet(kSheet);
    P::playSound(kSound);
}

void BattleAblFrenzy::postExecute() { SpriteSheetManager::unloadSpriteSheet(kSheet); }

void BattleAblFrenzy::executeOnUnit(Unit* /*target*/, const RT::Hashtable& /*results*/) {
    replayDuration = kDuration;
    ++use_;
    BattleScene* scene = P::sceneOf(this);
    engine::Sprite* sprite = P::spriteOf(owner);
    if (!scene || !sprite) return;
    // The sprite that plays is the caster's, so its scale is the one to keep.
    savedScale_ = sprite->getScale();
    scene->showCombatMaskWithUnit(owner);
    scene->panCameraTo(owner->getX(), owner->getY(), 1.0f, false, 0.3f, CameraPanModeLinear);
    // Has to come before runAction, which it would otherwise undo. It also ends the animation in
    // progress, so that two do not set frames on one sprite.
    sprite->stopAllActions();
    std::vector<engine::FiniteTimeAction*> steps{engine::DelayTime::create(0.5f)};
    // Takes effect at once after the half second's wait: a saved scale of 1 becomes 0.5 for the
    // frenzy frames.
    if (P::useLowResUnits()) steps.push_back(engine::ScaleTo::create(0, savedScale_ / 2));
    std::vector<std::string> names = P::frames("frenzy", 1, 5);
    // The copy is needed because a vector cannot insert a range of its own elements. The five
    // frames play twice, 1 s in all, so the idle animation returns at 1.5 s.
    const std::vector<std::string> once = names;
    names.insert(names.end(), once.begin(), once.end());
    steps.push_back(P::animate(names));
    steps.push_back(P::step(this, use_, [this](bool live) { resumeIdleAnimation(live); }));
    sprite->runAction(engine::Sequence::createWithActions(steps));
}

void BattleAblFrenzy::resumeIdleAnimation(bool live) {
    // Stands before the live test, as a cut would otherwise leave the sprite at the halved scale.
    if (engine::Sprite* sprite = P::spriteOf(owner)) sprite->setScale(savedScale_);
    if (!live) return;
    owner->setFacingWithAnim(owner->getFacing(), UnitAnimIdle);
    // Shows the buffs at 1.7 s, before the replay's 2 s are over. The step is bound to the same
    // use, so a new use begun meanwhile cancels it.
    if (BattleScene* scene = P::sceneOf(this))
        scene->runAction(engine::Sequence::create(engine::DelayTime::create(0.2f),
                                                  P::step(this, use_, [this](bool on) { showBuffs(on); })));
}

void BattleAblFrenzy::showBuffs(bool live) {
    BattleScene* scene = P::sceneOf(this);
    if (!live || !scene) return;
    scene->hideCombatMaskWithUnits();
    scene->replayAccumulatedBuffs();
}
