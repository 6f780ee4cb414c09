/*
 * Building blocks for showing abilities in battle: frame animations, effect sprites, their
 * removal, and guarded steps. An effect is hung on the scene's terrain node, runs its actions and
 * ends with removal(). A step remembers the ability's use counter and the replay generation when
 * it is built and compares them when it runs, so it can tell whether the use or the replay it
 * belongs to is over. centre() and bottomCorner() need a scene; many of the others accept null.
 */
#include "battle/AbilityPresentation.h"

#include <algorithm>
#include <cstdio>

#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/ReplaySequencer.h"
#include "battle/model/Ability.h"
#include "battle/model/BattleTable.h"
#include "battle/model/Unit.h"
#include "engine/Animation.h"
#include "engine/EaseActions.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"

// Null if there is no ability or if its owner is not a BattleUnit, as with a plain model Unit.
BattleScene* AbilityPresentation::sceneOf(const Ability* ability) {
    auto* unit = ability ? dynamic_cast<BattleUnit*>(ability->owner) : nullptr;
    return unit ? unit->getScene() : nullptr;
}

// Both ends are included: stem "Hit", 8 to 10 with width 2 gives Hit08.png, Hit09.png and
// Hit10.png. The width is a minimum, so 100 keeps its three digits; last below first gives an
// empty list.
std::vector<std::string> AbilityPresentation::frames(const std::string& stem, int first, int last, int width) {
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%0*d", width, n);
        names.push_back(stem + digits + ".png");
    }
    return names;
}

engine::FiniteTimeAction* AbilityPresentation::animate(const std::vector<std::string>& names, float delay) {
    engine::Animation* animation = engine::Animation::create();
    animation->setDelayPerUnit(delay);
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::sharedSpriteFrameCache();
    for (const std::string& name : names) {
        // The blank frame is loaded from its file, not looked up in the cache. Names the cache
        // doesn't know are left out, which shortens the animation by one delay each.
        if (name == kBlankFrame) animation->addSpriteFrameWithFileName(name);
        else if (engine::SpriteFrame* frame = cache->spriteFrameByName(name)) animation->addSpriteFrame(frame);
    }
    // With no frame found, a wait of the full length takes the animation's place, so what follows
    // in a sequence keeps its timing: 8 names at 0.1 give 0.8 seconds.
    if (animation->getFrames().empty()) return engine::DelayTime::create(delay * static_cast<float>(names.size()));
    return engine::Animate::create(animation);
}

namespace {

engine::Sprite* place(BattleScene* scene, engine::Sprite* sprite, const engine::Point& anchor,
                      const engine::Point& position) {
    // An empty sprite replaces a missing image, so callers can set properties and run actions
    // without a check. Without a terrain node the sprite is returned unattached.
    if (!sprite) sprite = engine::Sprite::create();
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(position);
    if (scene && scene->getTerrainNode())
        scene->getTerrainNode()->addChild(sprite, AbilityPresentation::kEffectZ, AbilityPresentation::kEffectTag);
    return sprite;
}

}  // namespace

engine::Sprite* AbilityPresentation::addFrameEffect(BattleScene* scene, const std::string& frame,
                                                    const engine::Point& anchor, const engine::Point& position) {
    engine::SpriteFrame* f = engine::SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frame);
    return place(scene, f ? engine::Sprite::createWithSpriteFrame(f) : nullptr, anchor, position);
}

engine::Sprite* AbilityPresentation::addImageEffect(BattleScene* scene, const std::string& image,
                                                    const engine::Point& anchor, const engine::Point& position) {
    return place(scene, engine::Sprite::create(image), anchor, position);
}

// Belongs at the end of the sprite's own sequence, as in showRisingIcons(); an action placed after
// it would come too late to be seen.
engine::FiniteTimeAction* AbilityPresentation::removal(BattleScene* scene, engine::Sprite* sprite) {
    return engine::CallFuncND::create(scene, engine::callfuncND_selector(&BattleScene::removeChildCallback), sprite);
}

engine::Point AbilityPresentation::centre(const BattleScene* scene, int x, int y) {
    return scene->positionCenterAt(x, y);
}

engine::Point AbilityPresentation::bottomCorner(const BattleScene* scene, int x, int y) {
    // Whole numbers throughout: a grid height of 75.5 counts as 75, and its half as 37.
    const int half = static_cast<int>(scene->getGridHeight()) / 2;
    return scene->positionCenterAt(x, y) - engine::Point(0, static_cast<float>(half));
}

// Pairs each unit with its number from the results, in table order. Keys that are not integers and
// ids the scene has no unit for are skipped. The RefPtr keeps a unit alive for the caller even if
// it leaves the board meanwhile.
std::vector<std::pair<engine::RefPtr<Unit>, int>> AbilityPresentation::resultUnits(const BattleScene* scene,
                                                                                   const RT::Hashtable& results) {
    std::vector<std::pair<engine::RefPtr<Unit>, int>> units;
    for (unsigned i = 0; i < results.size(); ++i) {
        int id = 0;
        if (!BattleTable::intKeyOf(results.getKeyAt(i), id)) continue;
        Unit* unit = scene ? scene->getUnitWithGameID(id) : nullptr;
        if (!unit) continue;
        units.emplace_back(unit, BattleTable::intAt(results, id));
    }
    return units;
}

// Looks for this very object, not for a unit with the same game id.
bool AbilityPresentation::onBoard(const BattleScene* scene, const Unit* unit) {
    if (!scene || !unit) return false;
    const auto& units = scene->getUnitArray();
    return std::find(units.begin(), units.end(), unit) != units.end();
}

// Without a replay the answer is 0 each time, so isCut() sees no change of generation.
int AbilityPresentation::replayGeneration(const BattleScene* scene) {
    const ReplaySequencer* replay = scene ? scene->getReplay() : nullptr;
    return replay ? replay->generation() : 0;
}

// Cut if the scene is missing, the replay was told to stop, or another generation has begun: a
// step built in generation 3 is cut once the replay is at 4. The scene check must come first, as
// the rest reads from it.
bool AbilityPresentation::isCut(const BattleScene* scene, int generation) {
    return !scene || scene->replay().stopReplay || replayGeneration(scene) != generation;
}

// use must be a field of the ability, not a local, because it is read again when the action runs.
// Built at use 2 and run when the field says 3, the step does nothing. If the use still matches
// but the replay was cut, the body is called all the same, with live false, and decides itself
// what to leave out.
engine::FiniteTimeAction* AbilityPresentation::step(Ability* ability, const int& use,
                                                    std::function<void(bool live)> body) {
    BattleScene* scene = sceneOf(ability);
    const int generation = replayGeneration(scene);
    // The action keeps both references, so the ability with its counter, and the owner, last until
    // the action is gone.
    engine::RefPtr<Ability> held(ability);
    engine::RefPtr<Unit> owner(ability ? ability->owner : nullptr);
    const int* counter = &use;  // a field of the held ability
    return engine::CallFunc::create([scene, generation, held, owner, counter, mine = use, body = std::move(body)] {
        if (*counter != mine) return;
        body(!isCut(scene, generation));
    });
}

void AbilityPresentation::reduceHealth(Unit* unit, int amount) {
    if (auto* u = dynamic_cast<BattleUnit*>(unit)) u->reduceHealth(amount, FloatingTextAnimNone);
    else if (unit) unit->reduceHealth(amount);
}

void AbilityPresentation::playSound(const std::string& name) { MusicManager::sharedInstance()->playSoundEffect(name); }

engine::Sprite* AbilityPresentation::spriteOf(Unit* unit) {
    auto* u = dynamic_cast<BattleUnit*>(unit);
    return u ? u->getSprite() : nullptr;
}

bool AbilityPresentation::useLowResUnits() { return SettingsManager::sharedInstance()->shouldDeviceUseLowResUnits(); }

void AbilityPresentation::showRisingIcons(BattleScene* scene, Unit* unit) {
    if (!scene || !unit) return;
    const float gh = static_cast<float>(static_cast<int>(scene->getGridHeight()));
    // Starts a third of a cell below the centre and rises one full cell: with a height of 90, from
    // 30 below to 60 above.
    const engine::Point at = centre(scene, unit->getX(), unit->getY()) - engine::Point(0, gh / 3.0f);
    // Makes a new action on each call, since one action object can't drive several sprites at
    // once.
    auto rise = [gh] { return engine::EaseExponentialOut::create(engine::MoveBy::create(1.4f, {0, gh})); };
    // The fainter two first, so the first is drawn above them.
    for (int i = 1; i <= 2; ++i) {
        engine::Sprite* icon = addImageEffect(scene, "AblAnimInspire.png", {0.5f, 0.5f}, at);
        icon->setScale(1.5f);
        icon->setOpacity(120);
        // The delays of 0.1 and 0.2 seconds make these two trail the first icon; they are removed
        // as soon as their rise ends, after 1.5 and 1.6 seconds.
        icon->runAction(engine::Sequence::create(engine::DelayTime::create(0.1f * static_cast<float>(i)), rise(),
                                                 removal(scene, icon)));
    }
    engine::Sprite* first = addImageEffect(scene, "AblAnimInspire.png", {0.5f, 0.5f}, at);
    first->setScale(1.5f);
    // Stays longest: 1.4 seconds of rise, 0.6 of rest and 0.4 of fading make 2.4 before removal.
    first->runAction(engine::Sequence::create(rise(), engine::DelayTime::create(0.6f), engine::FadeOut::create(0.4f),
                                              removal(scene, first)));
}
