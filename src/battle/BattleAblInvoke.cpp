/*
 * Draws a droplet's fall and its splash as two sprites whose action sequences run side by side,
 * and applies the heal at the end of the splash. preExecute loads the sheet before the frames are
 * needed and postExecute unloads it. The target and the masked units are set when the use starts
 * and cleared by showHeals, its closing step.
 */
#include "battle/BattleAblInvoke.h"

#include "app/SpriteSheetManager.h"
#include "battle/AbilityPresentation.h"
#include "battle/BattleScene.h"
#include "engine/Director.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"

using P = AbilityPresentation;

BattleAblInvoke* BattleAblInvoke::create() { return createAbility<BattleAblInvoke>(); }

void BattleAblInvoke::preExecute() {
    SpriteSheetManager::loadSpriteSheet(kSheet);
    P::playSound(kSound);
}

void BattleAblInvoke::postExecute() { SpriteSheetManager::unloadSpriteSheet(kSheet); }

void BattleAblInvoke::executeOnUnit(Unit* target, const RT::Hashtable& /*results*/) {
    replayDuration = kDuration;
    ++use_;
    // Cleared ahead of the checks, so a use without a scene or target keeps no unit of an earlier
    // one.
    target_ = nullptr;
    masked_.clear();
    BattleScene* scene = P::sceneOf(this);
    if (!scene || !target) return;
    target_ = target;
    masked_ = {owner, target};
    scene->showCombatMaskWithUnits(masked_);
    const engine::Point corner = P::bottomCorner(scene, target->getX(), target->getY());
    // From just above the window's top edge, straight down onto the corner.
    const float top = engine::Director::sharedDirector()->getWinSize().height + 50 * scene->getUIScale();
    // Only y is taken from the converted point; x is the corner's, which makes the fall vertical.
    const engine::Point start(corner.x, scene->getTerrainNode()->convertToNodeSpace({0, top}).y);
    engine::Sprite* drop = P::addImageEffect(scene, "AblAnimInvoke_Droplet.png", {0.5f, 0}, start);
    drop->runAction(engine::Sequence::create(engine::MoveTo::create(0.5f, corner), engine::Hide::create(),
                                             P::removal(scene, drop)));
    engine::Sprite* splash = P::addFrameEffect(scene, "invoke_splash01.png", {0.5f, 0}, corner);
    splash->setVisible(false);
    std::vector<std::string> names = P::frames("invoke_splash", 1, 8, 2);
    names.emplace_back(P::kBlankFrame);
    // The 0.5 s wait equals the droplet's MoveTo, so the splash shows just as the droplet lands.
    splash->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f), engine::Show::create(), P::animate(names), engine::DelayTime::create(0.1f),
        P::step(this, use_, [this](bool live) { showHeals(live); }), P::removal(scene, splash)));
}

void BattleAblInvoke::showHeals(bool live) {
    BattleScene* scene = P::sceneOf(this);
    if (live && scene) {
        // The call takes a loss, so the sign is turned: a primaryValue of 30 goes in as -30, a
        // gain.
        if (P::onBoard(scene, target_.get())) P::reduceHealth(target_.get(), -primaryValue);
        scene->hideCombatMaskWithUnits();
        scene->replayAccumulatedBuffsWithIdentifier(1, nullptr);
    }
    // Done for a cut use too, or the RefPtr would go on holding the unit.
    target_ = nullptr;
    masked_.clear();
}
