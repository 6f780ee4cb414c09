/*
 * Plays a throw at the caster and a hit at the target, each as three staggered sprites, and then
 * changes the target's health and buffs. Control passes along timed steps: executeOnUnit starts
 * showImpact, which queues showHealthReduction and showBuffs. The steps share the held target, and
 * showBuffs must come last on every path because it lets that target go. Their timers run on the
 * scene, since each sprite is removed at the end of its own sequence.
 */
#include "battle/BattleAblPilum.h"

#include "app/SpriteSheetManager.h"
#include "battle/AbilityPresentation.h"
#include "battle/BattleScene.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"

using P = AbilityPresentation;

namespace {

// Each of the three sprites waits its turn, shows, plays and goes.
void volley(BattleScene* scene, const std::vector<engine::Sprite*>& sprites, const std::vector<std::string>& names) {
    // Sprite i waits i * 0.2 s, so three sprites start at 0, 0.2 and 0.4 s; each stays hidden
    // until then.
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        engine::Sprite* s = sprites[i];
        s->setVisible(false);
        s->runAction(engine::Sequence::create(engine::DelayTime::create(0.2f * static_cast<float>(i)),
                                              engine::Show::create(), P::animate(names), P::removal(scene, s)));
    }
}

// Puts a blank frame at both ends, so nothing is seen before the first picture or after the last:
// 10 frames become 12 names.
std::vector<std::string> framed(const std::vector<std::string>& frames) {
    std::vector<std::string> names{P::kBlankFrame};
    names.insert(names.end(), frames.begin(), frames.end());
    names.emplace_back(P::kBlankFrame);
    return names;
}

}  // namespace

BattleAblPilum* BattleAblPilum::create() { return createAbility<BattleAblPilum>(); }

void BattleAblPilum::preExecute() {
    SpriteSheetManager::loadSpriteSheet(kSheet);
    P::playSound(kThrowSound);
}

void BattleAblPilum::postExecute() { SpriteSheetManager::unloadSpriteSheet(kSheet); }

void BattleAblPilum::executeOnUnit(Unit* target, const RT::Hashtable& /*results*/) {
    target_ = nullptr;
    masked_.clear();
    replayDuration = kDuration;
    // Raised for each use; the count goes to P::step with every callback queued below.
    ++use_;
    BattleScene* scene = P::sceneOf(this);
    if (!scene || !target) return;
    scene->panCameraTo(owner->getX(), owner->getY(), 1.0f, false, 0.1f, CameraPanModeLinear);
    target_ = target;
    masked_ = {target, owner};
    scene->showCombatMaskWithUnits(masked_);

    const int gw = static_cast<int>(scene->getGridWidth()), gh = static_cast<int>(scene->getGridHeight());
    // Offsets are shares of a grid cell: at 100 by 50 the second sprite stands 20 right and 15
    // down, the third 30 right and 20 up.
    const engine::Point offsets[] = {{0, 0}, {0.2f * gw, -0.3f * gh}, {0.3f * gw, 0.4f * gh}};
    const UnitFacing facing = owner->getFacing();
    const bool mirrored = facing == UnitFacingNorthEast || facing == UnitFacingSouthEast;
    // gw / 6 divides integers: a width of 100 gives 16, or -16 when the pictures are mirrored for
    // an east-facing caster.
    const float shift = static_cast<float>(gw / 6) * (mirrored ? -1.0f : 1.0f);
    std::vector<engine::Sprite*> missiles;
    for (const engine::Point& offset : offsets) {
        const engine::Point at = P::centre(scene, owner->getX(), owner->getY()) + offset + engine::Point(shift, 0);
        engine::Sprite* s = P::addFrameEffect(scene, "pilum_launch1.png", {0.5f, 0}, at);
        s->setScale(1.2f);
        s->setFlipX(mirrored);
        missiles.push_back(s);
    }
    volley(scene, missiles, framed(P::frames("pilum_launch", 1, 10)));
    scene->runAction(engine::Sequence::create(engine::DelayTime::create(1.7f),
                                              P::step(this, use_, [this](bool live) { showImpact(live); })));
}

void BattleAblPilum::showImpact(bool live) {
    BattleScene* scene = P::sceneOf(this);
    // With nothing left to hit, the chain ends here; showBuffs(false) changes no unit and only
    // lets the target go.
    if (!live || !scene || !P::onBoard(scene, target_.get())) {
        showBuffs(false);
        return;
    }
    Unit* t = target_.get();
    scene->panCameraTo(t->getX(), t->getY(), 1.0f, false, 0.1f, CameraPanModeLinear);
    const int gw = static_cast<int>(scene->getGridWidth()), gh = static_cast<int>(scene->getGridHeight());
    // The impacts stand on their lower edge, so they start 0.8 of a cell below the centre.
    const engine::Point base = P::centre(scene, t->getX(), t->getY()) - engine::Point(0, 0.8f * gh);
    const engine::Point offsets[] = {{0, 0}, {-0.1f * gw, 0.2f * gh}, {0.2f * gw, 0.3f * gh}};
    std::vector<engine::Sprite*> impacts;
    for (const engine::Point& offset : offsets) {
        engine::Sprite* s = P::addFrameEffect(scene, "pilum_impact1.png", {0.5f, 0}, base + offset);
        s->setScale(1.2f);
        impacts.push_back(s);
    }
    volley(scene, impacts, framed(P::frames("pilum_impact", 1, 5)));
    P::playSound(kHitSound);
    // The steps fall 1.7, 2.9 and 3.1 s after the start, within the 3.2 s of kDuration; a longer
    // wait here needs a longer kDuration.
    scene->runAction(engine::Sequence::create(
        engine::DelayTime::create(1.2f), P::step(this, use_, [this](bool on) { showHealthReduction(on); }),
        engine::DelayTime::create(0.2f), P::step(this, use_, [this](bool on) { showBuffs(on); })));
}

void BattleAblPilum::showHealthReduction(bool live) {
    BattleScene* scene = P::sceneOf(this);
    // The board is asked again because 1.2 s have passed since showImpact asked.
    if (live && P::onBoard(scene, target_.get())) P::reduceHealth(target_.get(), primaryValue);
}

void BattleAblPilum::showBuffs(bool live) {
    BattleScene* scene = P::sceneOf(this);
    if (live && scene) {
        if (P::onBoard(scene, target_.get())) scene->replayAccumulatedBuffsWithIdentifier(1, target_.get());
        // Outside the board check, so the mask also goes when the target has left the board.
        scene->hideCombatMaskWithUnits();
    }
    target_ = nullptr;
    masked_.clear();
}
