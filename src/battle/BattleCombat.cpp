/*
 * Plays the sounds, hit effects, overlay and screen shake that go with an exchange of blows. load
 * has to run first, since it brings in the effect sheets and fills the two sound tables that the
 * play methods look up by unit kind; unload gives the same sheets back. An effect is built on the
 * spot from a table of frame names, hung on the scene's terrain node, and removes itself when
 * done. The mask is a pair of calls that raise the fighters and put them back, and the shake is a
 * chain of short moves that runs until shakeEndTime.
 */
#include "battle/BattleCombat.h"

#include <algorithm>
#include <cmath>

#include "app/MusicManager.h"
#include "app/SpriteSheetManager.h"
#include "battle/BattleScene.h"
#include "battle/BattleSceneFlatOverlay.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/Unit.h"
#include "engine/Animation.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Platform.h"
#include "engine/Plist.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "profile/UnitData.h"

namespace {

constexpr const char* kTag = "BattleScene";
const char* const kSheets[] = {"AttackAnimChariot.plist", "AttackAnimSlashA.plist", "AttackAnimSlashB.plist",
                               "AttackAnimSpider.plist",  "AttackAnimStones.plist", "AblAnimPilum.plist"};
// Keys for the two shared slash effects. They lie above the kinds 1 to 12 that load goes through,
// so both can sit in one table.
constexpr int kSlashA = 99;
constexpr int kSlashB = 100;

// Numbers start at 1 without padding: "chariot", 7 and true give InvisibleFrame.png, then
// chariot1.png to chariot7.png, eight names in all.
std::vector<std::string> frames(const char* stem, int count, bool blankFirst = false) {
    std::vector<std::string> names;
    if (blankFirst) names.emplace_back("InvisibleFrame.png");
    for (int i = 1; i <= count; ++i) names.push_back(std::string(stem) + std::to_string(i) + ".png");
    return names;
}

// The frames of each unit kind's attack effect, 0.1 s each.
const std::map<int, std::vector<std::string>>& attackEffectFrames() {
    static const std::map<int, std::vector<std::string>> table = {
        {3, frames("atkAnimStones", 10)},      {6, frames("pilum_impact", 5)},   {10, frames("chariot", 7, true)},
        {11, frames("atkAnimSpider", 5)},      {12, frames("atkAnimSpider", 5)}, {kSlashA, frames("atkAnimSlashA", 5)},
        {kSlashB, frames("atkAnimSlashB", 5)},
    };
    return table;
}

// The table's at throws for an unknown key, so callers pass a kind already found there or a slash
// key. A frame that can't be found is left out, which shortens the animation by 0.1 s, and null
// comes back when none is left.
engine::Animation* effectAnimation(int key) {
    std::vector<engine::SpriteFrame*> list;
    for (const std::string& name : attackEffectFrames().at(key)) {
        // The blank frame comes from a sprite made under that name, not from the frame cache like
        // the others. At the head of the chariot's list it holds the effect back by one 0.1 s
        // frame.
        if (name == "InvisibleFrame.png") {
            if (engine::Sprite* blank = engine::Sprite::create(name)) list.push_back(blank->displayFrame());
            continue;
        }
        if (engine::SpriteFrame* f = engine::SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name))
            list.push_back(f);
    }
    if (list.empty()) return nullptr;
    return engine::Animation::createWithSpriteFrames(list, 0.1f, 1);
}

// getAttackSounds returns a reference, so its empty answer has to be an object that outlives the
// call.
const std::vector<std::string> kNoSounds;

}  // namespace

void BattleCombat::load() {
    attackSoundIndex = 0;
    attackingUnits.clear();
    for (const char* sheet : kSheets) SpriteSheetManager::loadSpriteSheet(sheet);
    attackSounds_.clear();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    for (int id = 1; id <= 12; ++id) {
        const char* unitString = UnitData::getUnitStringForUnitID(id);
        if (!unitString) continue;
        // Indexing creates the entry before the plist is looked for, so a kind without a file or
        // without an AttackSounds array keeps an empty list, which playUnitAttackSound takes as
        // silence.
        std::vector<std::string>& list = attackSounds_[id];
        const std::string file = std::string(unitString) + "Inf.plist";
        if (!files->isFileExist(file)) continue;
        engine::RefPtr<engine::Dictionary> dict = engine::Plist::dictionaryFromFile(file);
        auto* sounds = dict ? dynamic_cast<engine::Array*>(dict->objectForKey("AttackSounds")) : nullptr;
        if (!sounds) continue;
        for (unsigned i = 0; i < sounds->count(); ++i)
            if (auto* s = dynamic_cast<engine::String*>(sounds->objectAtIndex(i))) list.push_back(s->getString());
    }
    acknowledgeSounds_ = {
        {1, "BRFD_SFX_Nekkid_Ack.caf"}, {2, "BRFD_SFX_Painted_Ack.caf"}, {3, "BRFD_SFX_Slinger_Ack.caf"},
        {4, "BRFD_SFX_Legion_Ack.caf"}, {5, "BRFD_SFX_Aux_Ack.caf"},     {6, "BRFD_SFX_Velite_Ack.caf"},
        {7, "BRFD_SFX_Cata_Ack.caf"},   {8, "BRFD_SFX_Chief_Ack.caf"},   {9, "BRFD_SFX_Dirur_Ack.caf"},
        {10, "BRFD_SFX_Char_Ack.caf"},  {11, "BRFD_SFX_Equite_Ack.caf"}, {12, "BRFD_SFX_Legate_Ack.caf"},
    };
}

void BattleCombat::unload() {
    attackingUnits.clear();
    scene_.clearCombatPairArrays();
    for (const char* sheet : kSheets) SpriteSheetManager::unloadSpriteSheet(sheet);
}

const std::vector<std::string>& BattleCombat::getAttackSounds(int unitDataID) const {
    const auto it = attackSounds_.find(unitDataID);
    return it == attackSounds_.end() ? kNoSounds : it->second;
}

void BattleCombat::playUnitAttackSound(int unitDataID) {
    engine::platform::logf(engine::platform::LogLevel::Info, kTag, "Player Attack Sound: %d", unitDataID);
    const std::vector<std::string>& list = getAttackSounds(unitDataID);
    if (list.empty()) return;
    // One index for every kind.
    if (attackSoundIndex < 0 || attackSoundIndex >= static_cast<int>(list.size())) attackSoundIndex = 0;
    // The index moves on after each play and carries over to the next kind. If a kind with three
    // sounds leaves it at 2, a following kind with two sounds finds it past its end: it goes back
    // to 0, the first sound plays and 1 is left.
    MusicManager::sharedInstance()->playSoundEffect(list[attackSoundIndex++]);
}

void BattleCombat::playUnitAttackEffect(int unitDataID, int targetX, int targetY) {
    // A kind with its own entry uses that. The rest get slash A for polearms and slash B
    // otherwise, also when the kind has no unit data.
    const bool own = attackEffectFrames().count(unitDataID) > 0;
    int key = unitDataID;
    if (!own) {
        const UnitData* data = UnitData::getUnitDataForUnitID(unitDataID);
        key = data && data->unitClass == UnitTypePolearm ? kSlashA : kSlashB;
    }
    engine::Node* terrain = scene_.getTerrainNode();
    // This leaves before the hit sound below as well, so without a terrain node nothing is seen or
    // heard.
    if (!terrain) return;
    const engine::Point at = scene_.positionAt(targetX, targetY);
    // Each call builds its own animation and sprite. The sprite stands on its bottom centre, waits
    // hidden for the delay and is removed by the last action of its sequence, so no pointer to it
    // needs keeping.
    auto play = [&](const engine::Point& position, float delay) {
        engine::Animation* animation = effectAnimation(key);
        if (!animation) return;
        engine::Sprite* sprite = engine::Sprite::createWithSpriteFrame(animation->getFrames().front());
        if (!sprite) return;
        sprite->setAnchorPoint({0.5f, 0});
        sprite->setVisible(false);
        sprite->setPosition(position);
        terrain->addChild(sprite, INT_MAX - 3);
        sprite->runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::Show::create(),
                                                   engine::Animate::create(animation), engine::RemoveSelf::create()));
    };
    // Slashes and kind 6 land three times, spread over the tile. With a tile 100 wide and 50 high
    // the offsets from its position are (0, -10), (-20, 5) and (15, -5), starting at 0, 0.15 and
    // 0.3 s; with all five frames found the last one ends at about 0.8 s.
    if (!own || unitDataID == 6) {
        const float w = scene_.getGridWidth(), h = scene_.getGridHeight();
        const engine::Point first = at - engine::Point(0, 0.2f * h);
        play(first, 0.0f);
        play(first + engine::Point(-0.2f * w, 0.3f * h), 0.15f);
        play(first + engine::Point(0.15f * w, 0.1f * h), 0.3f);
    } else {
        play(at, 0.0f);
    }
    if (unitDataID == 3) {
        static const char* const kHits[] = {"BRFD_SFX_Slinger_Attack-Hit_01.caf", "BRFD_SFX_Slinger_Attack-Hit_02.caf",
                                            "BRFD_SFX_Slinger_Attack-Hit_03.caf"};
        MusicManager::sharedInstance()->playSoundEffect(kHits[engine::platform::randomU32() % 3]);
    }
}

void BattleCombat::playUnitAcknowledgeSound(int unitDataID) {
    engine::platform::logf(engine::platform::LogLevel::Info, kTag, "Player Acknowledge Sound: %d", unitDataID);
    const auto it = acknowledgeSounds_.find(unitDataID);
    if (it != acknowledgeSounds_.end()) MusicManager::sharedInstance()->playSoundEffect(it->second);
}

void BattleCombat::playUnitHitSound(int unitDataID) {
    engine::platform::logf(engine::platform::LogLevel::Info, kTag, "Player Hit Sound: %d", unitDataID);
}

// --- the combat mask ---

void BattleCombat::showCombatMaskWithUnits(const std::vector<Unit*>& units) {
    // All banners are hidden before the fighters' are shown; the other way round this loop would
    // hide theirs again.
    for (Unit* u : scene_.getUnitArray())
        if (auto* bu = dynamic_cast<BattleUnit*>(u); bu && bu->getBanner()) bu->getBanner()->setVisibleReal(false);
    for (Unit* u : units) {
        auto* bu = dynamic_cast<BattleUnit*>(u);
        if (!bu) continue;
        if (UnitBanner* banner = bu->getBanner()) {
            banner->setVisibleReal(true);
            if (banner->getParent()) banner->getParent()->reorderChild(banner, INT_MAX - 3);
        }
        // Two below the banner's z order, so where both share a parent the banner draws over its
        // unit.
        if (bu->getParent()) bu->getParent()->reorderChild(bu, INT_MAX - 5);
    }
    if (scene_.getFlatOverlay()) scene_.getFlatOverlay()->setVisible(true);
}

void BattleCombat::hideCombatMaskWithUnits() {
    for (Unit* u : scene_.getUnitArray()) {
        auto* bu = dynamic_cast<BattleUnit*>(u);
        // The dead are passed over: their banner keeps its visibility, and neither it nor the unit
        // gets its usual z order back.
        if (!bu || bu->getHealth() <= 0) continue;
        if (UnitBanner* banner = bu->getBanner()) {
            if (banner->getParent()) banner->getParent()->reorderChild(banner, BattleScene::kUnitBannerZ);
            // A brigade still to enter (one a trigger brings in later) keeps its banner hidden with it.
            banner->setVisibleReal(bu->deploymentIndex == 0);
        }
        if (bu->getParent()) bu->getParent()->reorderChild(bu, bu->getIntendedZOrder());
    }
    if (scene_.getFlatOverlay()) scene_.getFlatOverlay()->setVisible(false);
}

// --- the shake ---

void BattleCombat::shakeScene(float seconds) {
    const double now = engine::Director::sharedDirector()->getRunningTime();
    // Past the end time a new chain of steps starts. Before it only the end moves, and never to an
    // earlier time: with 0.5 s left, a request for 0.2 s changes nothing and one for 1 s leaves 1
    // s. A second chain would pull at the same scene position.
    if (now > shakeEndTime) {
        shakeEndTime = now + seconds;
        nextShake();
    } else {
        shakeEndTime = std::max(shakeEndTime, now + seconds);
    }
}

void BattleCombat::nextShake() {
    const double now = engine::Director::sharedDirector()->getRunningTime();
    // The step length varies at random: a random01 of 0.5 gives 0.5 / 30 + 0.02, about 0.037 s.
    const float d = static_cast<float>(engine::platform::random01() / 30.0 + 0.02);
    if (now + d > shakeEndTime) {
        // The next step would overrun the end, so the time left goes into the move back to (0, 0)
        // and no further step is queued. The 0.01 s stands in when the end has already passed,
        // which keeps the duration above zero.
        const float rest = shakeEndTime > now ? static_cast<float>(shakeEndTime - now) : 0.01f;
        scene_.runAction(engine::MoveTo::create(rest, {0, 0}));
        return;
    }
    constexpr double kDegrees = 3.14159265358979323846 / 180.0;
    const double r1 = engine::platform::randomU32() % 360, r2 = engine::platform::randomU32() % 360;
    // The casts cut towards zero, so the scene lands on whole points, at most 5 sideways and 3 up
    // or down. With r1 = 30 and r2 = 60, 2.5 and 1.5 become (2, 1).
    const engine::Point to(static_cast<float>(static_cast<int>(5 * std::sin(r1 * kDegrees))),
                           static_cast<float>(static_cast<int>(3 * std::cos(r2 * kDegrees))));
    scene_.runAction(engine::Sequence::create(engine::MoveTo::create(d, to), engine::DelayTime::create(0.01f),
                                              engine::CallFunc::create([this] { nextShake(); })));
}
