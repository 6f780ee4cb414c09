/*
 * Shows the caster's anger first and then a reaction over each unit of the result table that is
 * still on the board. executeOnUnit collects the units, showAnimation draws over them, showDamage
 * lets them go, and showBuffs replays the buff changes and hides the mask. The units are held
 * between these steps because the second animation starts only after the first has ended.
 */
#include "battle/BattleAblPunish.h"

#include "app/SpriteSheetManager.h"
#include "battle/AbilityPresentation.h"
#include "battle/BattleScene.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"

using P = AbilityPresentation;

BattleAblPunish* BattleAblPunish::create() { return createAbility<BattleAblPunish>(); }

void BattleAblPunish::preExecute() {
    SpriteSheetManager::loadSpriteSheet(kSheet);
    P::playSound(kSound);
}

void BattleAblPunish::postExecute() { SpriteSheetManager::unloadSpriteSheet(kSheet); }

void BattleAblPunish::executeOnUnit(Unit* /*target*/, const RT::Hashtable& results) {
    replayDuration = kDuration;
    ++use_;
    // Emptied before the scene is checked, so units of an earlier use never mix with those of this
    // one.
    kept_.clear();
    BattleScene* scene = P::sceneOf(this);
    std::vector<Unit*> masked;
    for (const auto& [unit, value] : P::resultUnits(scene, results)) {
        // kept_ holds a reference for the later steps; masked is a plain list needed only for the
        // call below.
        kept_.push_back(unit);
        masked.push_back(unit.get());
    }
    if (!scene) return;
    scene->showCombatMaskWithUnits(masked);
    engine::Sprite* mad =
        P::addFrameEffect(scene, "AblAnimPunish_Mad1.png", {0.5f, 0}, P::centre(scene, owner->getX(), owner->getY()));
    mad->setScale(1.4f);
    std::vector<std::string> names{P::kBlankFrame};
    // The five anger frames play twice; with a blank at each end that makes 12 names.
    for (int i = 0; i < 2; ++i) {
        const auto once = P::frames("AblAnimPunish_Mad", 1, 5);
        names.insert(names.end(), once.begin(), once.end());
    }
    names.emplace_back(P::kBlankFrame);
    mad->runAction(engine::Sequence::create(P::animate(names), engine::DelayTime::create(0.2f),
                                            P::step(this, use_, [this](bool live) { showAnimation(live); }),
                                            P::removal(scene, mad)));
}

void BattleAblPunish::showAnimation(bool live) {
    BattleScene* scene = P::sceneOf(this);
    // A cut use draws nothing and queues no timers, so the units must be let go here.
    if (!live || !scene) {
        showDamage(false);
        return;
    }
    std::vector<std::string> names = P::frames("AblAnimPunish_Exclamation", 1, 5);
    // Frame 5 stands three times in a row, which holds the exclamation before the blank and the
    // sweat. The list comes to 13 names and is built once for all units.
    names.insert(names.end(), {"AblAnimPunish_Exclamation5.png", "AblAnimPunish_Exclamation5.png", P::kBlankFrame});
    const auto sweat = P::frames("AblAnimPunish_Sweat", 1, 4);
    names.insert(names.end(), sweat.begin(), sweat.end());
    names.emplace_back(P::kBlankFrame);
    for (const auto& unit : kept_) {
        // A unit may have left the board while the anger played.
        if (!P::onBoard(scene, unit.get())) continue;
        engine::Sprite* s = P::addFrameEffect(scene, "AblAnimPunish_Mad1.png", {0.5f, 0},
                                              P::bottomCorner(scene, unit->getX(), unit->getY()));
        s->setScale(2.5f);
        s->runAction(engine::Sequence::create(P::animate(names), P::removal(scene, s)));
    }
    // Timed on the scene, not on a unit's sprite, so the steps also come when no unit is left to
    // draw over: damage at 0.8 s, buffs at 1.2 s.
    scene->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.8f), P::step(this, use_, [this](bool on) { showDamage(on); }),
        engine::DelayTime::create(0.4f), P::step(this, use_, [this](bool on) { showBuffs(on); })));
}

// live is ignored because the units must be let go either way; showBuffs, which follows, does not
// need them.
void BattleAblPunish::showDamage(bool /*live*/) { kept_.clear(); }

void BattleAblPunish::showBuffs(bool live) {
    BattleScene* scene = P::sceneOf(this);
    if (!live || !scene) return;
    scene->replayAccumulatedBuffsWithIdentifier(150, nullptr);
    scene->replayAccumulatedBuffsWithIdentifier(1, nullptr);
    scene->hideCombatMaskWithUnits();
}
