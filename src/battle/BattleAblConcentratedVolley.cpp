/*
 * Plays a ping and a delayed shockwave over the caster, then shows the buff changes and lifts the
 * combat mask. The sprites run their own sequences and remove themselves, while the buff step runs
 * on the scene and does not depend on them. The sheet loaded by preExecute has to stay until
 * postExecute, as the frames come from it.
 */
#include "battle/BattleAblConcentratedVolley.h"

#include "app/SpriteSheetManager.h"
#include "battle/AbilityPresentation.h"
#include "battle/BattleScene.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"

using P = AbilityPresentation;

BattleAblConcentratedVolley* BattleAblConcentratedVolley::create() {
    return createAbility<BattleAblConcentratedVolley>();
}

void BattleAblConcentratedVolley::preExecute() {
    SpriteSheetManager::loadSpriteSheet(kSheet);
    P::playSound(kSound);
}

void BattleAblConcentratedVolley::postExecute() { SpriteSheetManager::unloadSpriteSheet(kSheet); }

void BattleAblConcentratedVolley::executeOnUnit(Unit* /*target*/, const RT::Hashtable& /*results*/) {
    replayDuration = kDuration;
    // Comes before the step below is made, so that a step of an earlier use no longer acts.
    ++use_;
    BattleScene* scene = P::sceneOf(this);
    if (!scene) return;
    scene->showCombatMaskWithUnit(owner);
    // Raises the effects by a third of the grid height in whole units: 50 gives 16.
    const int third = static_cast<int>(scene->getGridHeight()) / 3;
    const engine::Point at =
        P::centre(scene, owner->getX(), owner->getY()) + engine::Point(0, static_cast<float>(third));
    // The shockwave first, so the ping is drawn above it.
    engine::Sprite* wave = P::addFrameEffect(scene, "AblAnimConcentratedVolley_Shockwave1.png", {0.5f, 0.5f}, at);
    // Hidden during the 0.3 s delay, or its first frame would already stand there. Six frames of
    // 0.1 s then end it at 0.9 s.
    wave->setVisible(false);
    wave->runAction(engine::Sequence::create(engine::DelayTime::create(0.3f), engine::Show::create(),
                                             P::animate(P::frames("AblAnimConcentratedVolley_Shockwave", 1, 6)),
                                             P::removal(scene, wave)));
    engine::Sprite* ping = P::addFrameEffect(scene, "AblAnimConcentratedVolley_Ping1.png", {0.5f, 0.5f}, at);
    std::vector<std::string> names = P::frames("AblAnimConcentratedVolley_Ping", 1, 5);
    names.emplace_back(P::kBlankFrame);
    ping->runAction(engine::Sequence::create(P::animate(names), P::removal(scene, ping)));
    // At 1.0 s both effects are over, and 0.4 s of the replay's duration remain for the buffs.
    scene->runAction(engine::Sequence::create(engine::DelayTime::create(1.0f),
                                              P::step(this, use_, [this](bool live) { showBuffs(live); })));
}

void BattleAblConcentratedVolley::showBuffs(bool live) {
    BattleScene* scene = P::sceneOf(this);
    // A cut use leaves the mask and the buffs untouched here.
    if (!live || !scene) return;
    scene->replayAccumulatedBuffsWithIdentifier(148, nullptr);
    scene->hideCombatMaskWithUnits();
}
