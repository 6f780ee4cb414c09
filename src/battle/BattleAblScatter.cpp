/*
 * Animates the caster's own sprite instead of adding an effect sprite, so its scale and idle
 * animation have to be put back afterwards. executeOnUnit saves the scale and runs the frames,
 * resumeIdleAnimation restores both, and postExecute hides the mask.
 */
#include "battle/BattleAblScatter.h"

#include "app/SpriteSheetManager.h"
#include "battle/AbilityPresentation.h"
#include "battle/BattleScene.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"

using P = AbilityPresentation;

BattleAblScatter* BattleAblScatter::create() { return createAbility<BattleAblScatter>(); }

void BattleAblScatter::preExecute() {
    SpriteSheetManager::loadSpriteSheet(kSheet);
    P::playSound(kSound);
}

void BattleAblScatter::postExecute() {
    SpriteSheetManager::unloadSpriteSheet(kSheet);
    BattleScene* scene = P::sceneOf(this);
    // No step of the sequence hides the mask, so it is done here, but not once the replay has been
    // stopped.
    if (scene && !scene->replay().stopReplay) scene->hideCombatMaskWithUnits();
}

void BattleAblScatter::executeOnUnit(Unit* /*target*/, const RT::Hashtable& /*results*/) {
    replayDuration = kDuration;
    ++use_;
    BattleScene* scene = P::sceneOf(this);
    engine::Sprite* sprite = P::spriteOf(owner);
    if (!scene || !sprite) return;
    scene->showCombatMaskWithUnit(owner);
    // Read before the ScaleTo below can halve it.
    savedScale_ = sprite->getScale();
    // Ends the running idle animation, which would otherwise compete with the scatter frames for
    // the same sprite.
    sprite->stopAllActions();
    scene->replayAccumulatedBuffsWithIdentifier(153, nullptr);
    std::vector<engine::FiniteTimeAction*> steps{engine::DelayTime::create(0.1f)};
    // Takes no time: a saved scale of 1 becomes 0.5 before the first frame.
    if (P::useLowResUnits()) steps.push_back(engine::ScaleTo::create(0, savedScale_ / 2));
    steps.push_back(P::animate(P::frames("scatter", 1, 6)));
    steps.push_back(engine::DelayTime::create(0.1f));
    steps.push_back(P::step(this, use_, [this](bool live) { resumeIdleAnimation(live); }));
    sprite->runAction(engine::Sequence::createWithActions(steps));
}

void BattleAblScatter::resumeIdleAnimation(bool live) {
    if (engine::Sprite* sprite = P::spriteOf(owner)) sprite->setScale(savedScale_);
    // The facing is set to itself; the call is made to start the idle animation.
    if (live) owner->setFacingWithAnim(owner->getFacing(), UnitAnimIdle);
}
