// Units and formations on screen: sprites and animations from the unit
// files, attacks, moves, health texts and the text queue, wheels and ribbons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BattleScreenTestSupport.h"
#include "app/SpriteSheetManager.h"
#include "battle/model/RoundState.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/ProgressTimer.h"
#include "engine/RecordingRenderer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"

namespace battletest {
namespace {

// Records when its strikes sound and hit.
class ProbeUnit : public BattleUnit {
public:
    // Has the shape makeUnit() expects of a factory, so a test can pass it in to get a ProbeUnit.
    // A unit whose init fails is deleted here because it has not been handed to the autorelease
    // pool yet.
    static BattleUnit* make(BattleScene* scene, int kind, Faction* faction) {
        auto* u = new ProbeUnit();
        if (!u->init(scene, kind, faction)) {
            delete u;
            return nullptr;
        }
        return engine::autoreleased(u);
    }
    // Neither override calls the base class, so a probe's strikes leave only their times and no
    // sound or effect.
    void playAttackSound() override { sounds.push_back(now()); }
    void playAttackEffect() override { effects.push_back(now()); }
    // Times are only compared as differences from a start read in the same test, so the clock's
    // absolute value does not matter.
    static double now() { return engine::Director::sharedDirector()->getRunningTime(); }
    std::vector<double> sounds;
    std::vector<double> effects;
};

class BattleUnitTest : public BattleScreenTest {};

TEST_F(BattleUnitTest, CreationFromTheUnitFile) {
    BattleUnit* u = makeUnit(kInfantry, 1, 2, 3);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getUnitString(), "Legionary");
    EXPECT_EQ(u->deathSound, "LegionaryDeath.wav");
    EXPECT_EQ(u->getSpriteSheets(), std::vector<std::string>{"LegionaryUnits.plist"});
    // Sheets are counted by use: one unit, one use. The end of this test relies on the count to
    // tell when a sheet may go.
    EXPECT_EQ(SpriteSheetManager::useCount("LegionaryUnits.plist"), 1);
    EXPECT_EQ(u->readyFrameCount(), 8u);
    EXPECT_EQ(u->getSprite()->getZOrder(), 10);
    EXPECT_EQ(u->getSprite()->getImageName(), "Legionary-Idle-NE-1.png");
    EXPECT_EQ(u->getShadow()->getImageName(), "UnitShadow.png");
    EXPECT_EQ(u->getShadow()->getZOrder(), 5);
    EXPECT_EQ(u->getShadow()->getOpacity(), 170);
    EXPECT_EQ(u->getPosition(), scene().positionAt(2, 3));
    // Drawing order is ten times x plus y: (2 + 3) * 10 = 50, so units further along either axis
    // get a higher order.
    EXPECT_EQ(u->getZOrder(), 50);
    EXPECT_EQ(u->getBanner()->getParent(), scene().getTerrainNode());
    EXPECT_EQ(u->getBanner()->getZOrder(), UnitBanner::kZOrder);
    EXPECT_NE(u->getSprite()->getActionByTag(BattleUnit::kAnimationTag), nullptr);

    // Another kind keeps the default death sound; the swarm stands a tile lower.
    BattleUnit* swarm = makeUnit(kSwarm, 2, 2, 5);
    EXPECT_EQ(swarm->deathSound, "Deathcry.wav");
    const std::string swarmSheet = swarm->getSpriteSheets().at(0);
    EXPECT_NE(swarmSheet, "LegionaryUnits.plist");
    EXPECT_EQ(SpriteSheetManager::useCount(swarmSheet), 1);
    EXPECT_EQ(swarm->getShadow()->getImageName(), "SwarmShadow.png");
    const float tile = static_cast<float>(scene().getGridHeight());
    EXPECT_EQ(swarm->getShadow()->getPosition(), engine::Point(0, -tile));
    EXPECT_EQ(swarm->getSprite()->getPosition(), engine::Point(0, -tile));
    EXPECT_EQ(swarm->getZOrder(), u->getZOrder() + 20 + 19);  // two tiles further, plus 19

    // The sheet goes with its last unit.
    swarm->removeFromMap();
    // The unit leaves both the map and the board before the step, and the sheet count is read only
    // after that step.
    scene().board().removeUnit(swarm);
    harness().step();
    EXPECT_EQ(SpriteSheetManager::useCount(swarmSheet), 0);
    // The infantry unit is still there, so removing the swarm must not touch its sheet.
    EXPECT_EQ(SpriteSheetManager::useCount("LegionaryUnits.plist"), 1);
}

TEST_F(BattleUnitTest, KindsThatCannotBeMadeAnswerNull) {
    const struct {
        int kind;
        const char* logged;
    } cases[] = {
        {kNotInCatalog, "not in the unit catalog"},
        {kNoUnitString, "has no unit string"},
        {kPathString, "no bare file name"},
        {kNoUnitFile, "GhostInf.plist is missing"},
    };
    for (const auto& c : cases) {
        // The log is emptied for each kind so that a message from an earlier case cannot satisfy
        // this one.
        harness().clearLog();
        EXPECT_EQ(BattleUnit::create(&scene(), c.kind, faction(1)), nullptr) << c.kind;
        EXPECT_TRUE(harness().logContains(c.logged)) << c.kind << "\n" << harness().logText();
    }

    // The rebuild skips them and marks no tile for them.
    RoundState state;
    RoundStateFormation f;
    f.formationID = 4;
    RoundStateUnit good;
    good.unitDataID = kInfantry;
    good.factionID = 1;
    good.x = 1;
    good.y = 1;
    good.maxHealth = good.health = 10;
    good.gameID = 11;
    // The bad unit copies the good one and differs in kind, tile and ID, so the missing unit file
    // is what keeps it out.
    RoundStateUnit bad = good;
    bad.unitDataID = kNoUnitFile;
    bad.x = 5;
    bad.gameID = 12;
    // The bad unit comes first, so a rebuild that gave up at the first failure would lose the good
    // one too.
    f.units = {bad, good};
    state.formations = {f};
    scene().reloadRoundData(state);
    ASSERT_EQ(scene().getUnitArray().size(), 1u);
    EXPECT_EQ(scene().factionIDAt(1, 1), 1);
    // A faction ID of 0 means the tile is held by nobody.
    EXPECT_EQ(scene().factionIDAt(5, 1), 0);
    auto* rebuilt = dynamic_cast<BattleUnit*>(scene().getUnitArray().front());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->getParent(), scene().getTerrainNode());
    // Units from a round reload end up not quiet, unlike those of makeUnit(), which the health
    // tests below have to switch over by hand.
    EXPECT_FALSE(rebuilt->quiet);
}

TEST_F(BattleUnitTest, GenericBannermenWearTheirNation) {
    const struct {
        int nation;
        const char* unitString;
    } cases[] = {{1, "UntQrvBannermen"}, {2, "UntDrmBannermen"}, {3, "UntPlwBannermen"}, {4, "UntGenBannermen"}};
    for (const auto& c : cases) {
        Faction f;
        f.factionId = 5;
        f.nation = c.nation;
        BattleUnit* u = BattleUnit::create(&scene(), kBannermen, &f);
        // Only the Palwyn file is in the test assets besides the generic one.
        if (c.nation == 3 || c.nation == 4) {
            ASSERT_NE(u, nullptr) << c.nation;
            EXPECT_EQ(u->getUnitString(), c.unitString);
        } else {
            // The nation's own name is chosen before the file is looked up, and a missing file
            // gives null instead of falling back to the generic bannermen.
            EXPECT_EQ(u, nullptr) << c.nation;
            EXPECT_TRUE(harness().logContains(std::string(c.unitString) + "Inf.plist is missing"));
        }
    }
    // Without a faction the unit is neutral: no swap.
    BattleUnit* neutral = BattleUnit::create(&scene(), kBannermen, nullptr);
    ASSERT_NE(neutral, nullptr);
    EXPECT_EQ(neutral->getUnitString(), "UntGenBannermen");
}

TEST_F(BattleUnitTest, FacingMirrorsAndSwapsAnimations) {
    BattleUnit* u = makeUnit(kInfantry, 1, 2, 2);
    engine::Sprite* sprite = u->getSprite();
    for (const auto& [facing, mirrored] :
         {std::pair{UnitFacingNorthEast, false}, std::pair{UnitFacingNorthWest, true},
          std::pair{UnitFacingSouthWest, true}, std::pair{UnitFacingSouthEast, false}}) {
        u->setFacingWithAnim(facing, UnitAnimWalk);
        // The two west facings are mirrored and the two east ones are not.
        EXPECT_EQ(sprite->isFlipX(), mirrored) << facing;
        EXPECT_EQ(u->getFacing(), facing);
        EXPECT_EQ(u->getCurrentAnim(), UnitAnimWalk);
    }
    // The same animation again is not restarted.
    engine::Action* walking = sprite->getActionByTag(BattleUnit::kAnimationTag);
    harness().step(3);
    u->setFacingWithAnim(UnitFacingSouthEast, UnitAnimWalk);
    EXPECT_EQ(sprite->getActionByTag(BattleUnit::kAnimationTag), walking);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
    // Enough frames pass for the animation to set an image of its own, so the name shows which
    // frame set is really running.
    harness().step(7);
    EXPECT_EQ(sprite->getImageName().rfind("Legionary-Walk-SE-", 0), 0u) << sprite->getImageName();

    // Facing only: no mirroring, no animation.
    u->setFacingOnly(UnitFacingNorthWest);
    EXPECT_FALSE(sprite->isFlipX());
    // The walk for the old facing goes on, because setFacingOnly() changes just the stored facing.
    EXPECT_EQ(sprite->getActionByTag(BattleUnit::kAnimationTag), walking);

    // Without ready frames the facing and mirroring change and the running animation stays.
    BattleUnit* bare = makeUnit(kNoReadyFrames, 1, 4, 4);
    ASSERT_NE(bare, nullptr);
    engine::Action* idle = bare->getSprite()->getActionByTag(BattleUnit::kAnimationTag);
    ASSERT_NE(idle, nullptr);
    bare->setFacingWithAnim(UnitFacingSouthWest, UnitAnimReady);
    // Mirroring is applied even though no animation could be started, so the old idle frames are
    // shown flipped.
    EXPECT_TRUE(bare->getSprite()->isFlipX());
    EXPECT_EQ(bare->getSprite()->getActionByTag(BattleUnit::kAnimationTag), idle);
    // An idle facing without frames stops the animation that ran.
    bare->setFacingWithAnim(UnitFacingSouthWest, UnitAnimIdle);
    EXPECT_EQ(bare->getSprite()->getActionByTag(BattleUnit::kAnimationTag), nullptr);
}

// Units of a kind share the frames looked up for the first, each running
// its own action on them; the shared set goes with the last unit, and a
// sheet loaded anew in between is not shown from the old frames.
TEST_F(BattleUnitTest, UnitsOfAKindShareTheirFrames) {
    // Unwraps the endless repeat to reach the animation inside it. Two units share their frames
    // when this gives the same pointer for both. The repeat is used unchecked, so call it only on
    // units whose looping animation is running.
    auto animationOf = [](BattleUnit* u) {
        auto* animate = dynamic_cast<engine::Animate*>(
            dynamic_cast<engine::RepeatForever*>(u->getSprite()->getActionByTag(BattleUnit::kAnimationTag))
                ->getInnerAction());
        return animate ? animate->getAnimation() : nullptr;
    };
    // Counted against a starting value instead of zero, so kinds already alive do not disturb the
    // test.
    const std::size_t kindsBefore = UnitAnimations::liveKinds();
    BattleUnit* first = makeUnit(kInfantry, 1, 2, 2);
    BattleUnit* second = makeUnit(kInfantry, 2, 4, 4);
    ASSERT_NE(animationOf(first), nullptr);
    EXPECT_EQ(animationOf(second), animationOf(first));
    // The frames are shared but the actions must differ: one action drives one sprite, and the
    // walk given to the second unit below must leave the first one idle.
    EXPECT_NE(second->getSprite()->getActionByTag(BattleUnit::kAnimationTag),
              first->getSprite()->getActionByTag(BattleUnit::kAnimationTag));
    // Two units of one kind add one shared set, not two.
    EXPECT_EQ(UnitAnimations::liveKinds(), kindsBefore + 1);
    second->setFacingWithAnim(UnitFacingSouthEast, UnitAnimWalk);
    harness().step(7);
    EXPECT_EQ(second->getSprite()->getImageName().rfind("Legionary-Walk-SE-", 0), 0u);
    EXPECT_EQ(first->getSprite()->getImageName().rfind("Legionary-Idle-NE-", 0), 0u);

    auto* frames = engine::SpriteFrameCache::sharedSpriteFrameCache();
    // Only the address is kept and compared, so it does not matter whether the old frame outlives
    // the reload.
    const engine::SpriteFrame* before = frames->spriteFrameByName("Legionary-Idle-NE-1.png");
    // Removing and adding the same sheet puts new frame objects under the old names, which is how
    // the third unit can be told to use new ones.
    frames->removeSpriteFramesFromFile("LegionaryUnits.plist");
    frames->addSpriteFramesWithFile("LegionaryUnits.plist");
    ASSERT_NE(frames->spriteFrameByName("Legionary-Idle-NE-1.png"), before);
    BattleUnit* third = makeUnit(kInfantry, 1, 6, 6);
    ASSERT_NE(animationOf(third), nullptr);
    // The first unit keeps running on the old set while the third gets one built from the reloaded
    // sheet.
    EXPECT_NE(animationOf(third), animationOf(first));
    EXPECT_EQ(animationOf(third)->getFrames().front(), frames->spriteFrameByName("Legionary-Idle-NE-1.png"));

    // All three must go, since the first two hold the old set and the third holds the new one; a
    // single unit left behind would keep the count above its start.
    for (BattleUnit* u : {first, second, third}) {
        u->removeFromMap();
        scene().board().removeUnit(u);
    }
    harness().step();
    EXPECT_EQ(UnitAnimations::liveKinds(), kindsBefore);
}

TEST_F(BattleUnitTest, AttackFitsItsStrikesIntoTheDuration) {
    // The cast is valid because ProbeUnit::make is passed as the factory.
    auto* u = static_cast<ProbeUnit*>(makeUnit(kInfantry, 1, 2, 2, UnitFacingNorthWest, 10, 10, ProbeUnit::make));
    const double start = ProbeUnit::now();
    // Three strikes of 0.8 s fill 2.4 s of the 2.5 s, and the remaining 0.1 s is spent waiting
    // before the first.
    u->playAttackAnimation(2.5f, 1, 2);  // c = 0.8 s: three strikes after 0.1 s
    EXPECT_EQ(u->attackTargetX, 1);
    EXPECT_EQ(u->attackTargetY, 2);
    EXPECT_TRUE(u->getSprite()->isFlipX());
    // Runs just past the 2.5 s, so that the return to idle checked below has happened as well.
    harness().advance(2.6);
    ASSERT_EQ(u->sounds.size(), 3u);
    ASSERT_EQ(u->effects.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Sounds are due at 0.1, 0.9 and 1.7 s. The tolerance of 0.02 s allows for strikes landing
        // on whole frames.
        EXPECT_NEAR(u->sounds[i] - start, 0.1 + 0.8 * i, 0.02) << i;
        EXPECT_NEAR(u->effects[i] - start, 0.1 + 0.8 * i + 0.32, 0.02) << i;  // 0.4 c into a melee strike
    }
    EXPECT_EQ(u->getCurrentAnim(), UnitAnimIdle);
    EXPECT_NE(u->getSprite()->getActionByTag(BattleUnit::kAnimationTag), nullptr);

    // A ranged unit's effect comes at 0.8 c.
    u->range = 3;
    u->sounds.clear();
    u->effects.clear();
    const double ranged = ProbeUnit::now();
    // A duration of 0.8 s holds exactly one strike with no wait before it: the sound comes at 0
    // and the effect at 0.8 * 0.8 = 0.64 s.
    u->playAttackAnimation(0.8f, 1, 2);
    harness().advance(0.9);
    ASSERT_EQ(u->effects.size(), 1u);
    EXPECT_NEAR(u->effects[0] - ranged, 0.64, 0.02);
    EXPECT_NEAR(u->sounds[0] - ranged, 0.0, 0.02);

    // No ready frames: no strike, idle again after the duration.
    auto* bare =
        static_cast<ProbeUnit*>(makeUnit(kNoReadyFrames, 1, 5, 5, UnitFacingNorthEast, 10, 10, ProbeUnit::make));
    // The walk is started first so that the check at half time can tell an untouched animation
    // from an attack or an early idle.
    bare->setFacingWithAnim(UnitFacingNorthEast, UnitAnimWalk);
    bare->playAttackAnimation(1.0f, 5, 4);
    harness().advance(0.5);
    EXPECT_EQ(bare->getCurrentAnim(), UnitAnimWalk);
    // This brings the time to 1.1 s, past the attack's 1.0 s.
    harness().advance(0.6);
    EXPECT_TRUE(bare->sounds.empty());
    EXPECT_EQ(bare->getCurrentAnim(), UnitAnimIdle);
}

TEST_F(BattleUnitTest, MoveUpdatesTilesDrawingOrderAndCamera) {
    BattleFormation* single = makeFormation(kInfantry, 1, {{2, 2}}, UnitFacingNorthEast);
    auto* u = static_cast<BattleUnit*>(single->getAnchor());
    engine::Node* terrain = scene().getTerrainNode();
    // With a scale other than 1 the camera checks can tell a shift in terrain units from one in
    // screen units.
    terrain->setScale(2.0f);
    const engine::Point camera = terrain->getPosition();
    const engine::Point d = scene().positionAt(5, 2) - scene().positionAt(2, 2);
    u->moveUnit(5, 2, CameraMoveModeFollow, 0.5f, UnitAnimWalk);
    EXPECT_EQ(u->getFacing(), UnitFacingSouthEast);  // a single unit turns to its target
    EXPECT_EQ(u->getCurrentAnim(), UnitAnimWalk);
    // Tiles change hands as soon as the move is ordered, while the sprite is still on its way, so
    // rules that ask for a tile's owner see the target at once.
    EXPECT_EQ(scene().factionIDAt(2, 2), 0);
    EXPECT_EQ(scene().factionIDAt(5, 2), 1);
    // The order still belongs to the old tile, (2 + 2) * 10 = 40, and becomes (5 + 2) * 10 = 70 on
    // arrival.
    EXPECT_EQ(u->getZOrder(), 40);  // until it arrives
    harness().advance(0.55);
    EXPECT_EQ(u->getPosition(), scene().positionAt(5, 2));
    // The banner is a child of the terrain and not of the unit, so it has to be moved along
    // separately.
    EXPECT_EQ(u->getBanner()->getPosition(), scene().positionAt(5, 2));
    EXPECT_EQ(u->getZOrder(), 70);
    // Following shifts the terrain against the movement, multiplied by its scale of 2, which keeps
    // the unit at the same place on screen.
    EXPECT_EQ(terrain->getPosition(), camera - d * 2.0f);

    // Half a camera follow.
    const engine::Point before = terrain->getPosition();
    const engine::Point back = scene().positionAt(5, 3) - scene().positionAt(5, 2);
    // A duration of 0 finishes within the next step. Half of the scale of 2 leaves a camera shift
    // of one times the distance.
    u->moveUnit(5, 3, CameraMoveModeHalf, 0, UnitAnimIdle);
    harness().step();
    EXPECT_EQ(terrain->getPosition(), before - back * 1.0f);

    // Off the map nothing moves.
    u->removeFromMap();
    u->moveUnit(6, 6, CameraMoveModeStay, 0.1f, UnitAnimWalk);
    // The unit keeps its last tile, (5, 3), after leaving the map, and the refused move does not
    // overwrite it.
    EXPECT_EQ(u->getX(), 5);
    EXPECT_EQ(u->getY(), 3);
}

TEST_F(BattleUnitTest, LinesDoNotTurnAndSwarmsMoveTheirBlock) {
    BattleFormation* line = makeFormation(kInfantry, 1, {{3, 4}, {4, 4}, {5, 4}}, UnitFacingNorthEast);
    // The target is the anchor's tile: going from (3, 4) to (3, 2) carries all three units two
    // rows along y with their spacing kept.
    line->moveFormation(3, 2, CameraMoveModeStay, 0.3f, UnitAnimWalk);
    for (Unit* u : line->getUnits()) {
        EXPECT_EQ(u->getFacing(), UnitFacingNorthEast);
        EXPECT_EQ(u->getY(), 2);
        EXPECT_EQ(scene().factionIDAt(u->getX(), 2), 1);
        EXPECT_EQ(scene().factionIDAt(u->getX(), 4), 0);
    }
    // A step along the line: each unit takes its neighbour's old tile.
    line->moveFormation(4, 2, CameraMoveModeStay, 0.3f, UnitAnimWalk);
    // Tiles 4 and 5 are both left and entered in this move. A unit that freed its old tile after
    // the neighbour had claimed it would wipe out that claim and the tile would read 0.
    for (int x : {3, 4, 5, 6}) EXPECT_EQ(scene().factionIDAt(x, 2), x == 3 ? 0 : 1) << x;

    BattleFormation* swarm = makeFormation(kSwarm, 2, {{0, 5}}, UnitFacingSouthEast);
    swarm->moveFormation(1, 6, CameraMoveModeStay, 0.2f, UnitAnimWalk);
    for (int x = 0; x < 3; ++x)
        for (int y = 5; y < 8; ++y) {
            // The scan covers tiles around the old and the new position. Those in column 0 or row
            // 5 must be free again, while the overlap, such as (1, 6), has to stay marked although
            // the old block was cleared.
            const bool inNewBlock = x >= 1 && y >= 6;
            EXPECT_EQ(scene().factionIDAt(x, y), inNewBlock ? 2 : 0) << x << "," << y;
        }
    harness().advance(0.3);
    EXPECT_EQ(swarm->getAnchor()->getZOrder(), (1 + 6) * 10 + 19);
}

TEST_F(BattleUnitTest, HealthChangesOfOneFrameShowOneText) {
    BattleUnit* u = makeUnit(kInfantry, 1, 3, 3, UnitFacingNorthEast, 40, 40);
    // makeUnit() leaves units quiet, so text and gauge animation have to be switched on first.
    u->quiet = false;
    u->reduceHealth(5, FloatingTextAnimTypeAdvantage);
    u->reduceHealth(7, FloatingTextAnimHeavyHit);
    EXPECT_FLOAT_EQ(u->getHealth(), 28);
    // Sounds are not merged: two hits in the same frame play two hit sounds and two health sounds,
    // while the text below shows their sum, 5 + 7 = 12.
    EXPECT_EQ(harness().audio().countCalls("playEffect BRFD_SFX_Hit_0"), 2u);
    EXPECT_EQ(harness().audio().countCalls("playEffect BRFD_SFX_Health_Down.ogg"), 2u);
    harness().step(3);
    EXPECT_EQ(floatingTexts(), std::vector<std::string>{"-12"});
    harness().advance(0.5);
    // 28 of 40 is 70 percent, read after half a second because the gauge of a unit that is not
    // quiet moves there gradually.
    EXPECT_NEAR(u->getBanner()->getHealthGauge()->getPercentage(), 70, 0.01);
    snapshot("unit_hit_minus_12");

    // A heal and an equal hit in one frame show "0"; healing is capped.
    harness().advance(1.5);
    u->reduceHealth(-6, FloatingTextAnimNone);
    u->reduceHealth(6, FloatingTextAnimHeavyHit);
    harness().step(3);
    EXPECT_EQ(floatingTexts(), std::vector<std::string>{"0"});
    harness().advance(1.5);
    // Health is back at 28 after the heal and the hit of 6. Healing 100 stops at the maximum of
    // 40, yet the text shows the full amount asked for and not the 12 gained.
    u->reduceHealth(-100, FloatingTextAnimNone);
    EXPECT_FLOAT_EQ(u->getHealth(), 40);
    // One sound for the heal of 6 and one for this heal.
    EXPECT_EQ(harness().audio().countCalls("playEffect BRFD_SFX_Health_Up.ogg"), 2u);
    harness().step(3);
    EXPECT_EQ(floatingTexts(), std::vector<std::string>{"+100"});

    // Quiet: the gauge jumps and no text shows.
    harness().advance(1.5);
    BattleUnit* quiet = makeUnit(kInfantry, 2, 5, 5, UnitFacingNorthEast, 10, 10);
    quiet->reduceHealth(4, FloatingTextAnimNone);
    // 6 of 10 is 60 percent, and it is read without a step in between: a quiet gauge must already
    // be there when the call returns.
    EXPECT_NEAR(quiet->getBanner()->getHealthGauge()->getPercentage(), 60, 0.01);
    harness().step(3);
    EXPECT_TRUE(floatingTexts().empty());
}

TEST_F(BattleUnitTest, DeadUnitsTintAndAreNotHealed) {
    BattleUnit* u = makeUnit(kInfantry, 2, 3, 4, UnitFacingSouthWest, 10, 10);
    makeUnit(kInfantry, 1, 4, 4);
    u->quiet = false;
    // Damage over time can kill as well: 10 - 12 leaves -2.
    u->reduceDoTHealth(12, FloatingTextAnimNone);
    EXPECT_FLOAT_EQ(u->getHealth(), -2);  // no lower bound
    // The tint and the shake both take time, so their end state is checked after 1.1 s.
    harness().advance(1.1);
    EXPECT_EQ(u->getSprite()->getColor(), (engine::Color3B{128, 0, 0}));
    EXPECT_EQ(u->getPosition(), scene().positionAt(3, 4));  // the shake comes back
    snapshot("unit_dead_tinted");
    harness().advance(1.0);
    // The refusal is reported as false. Had the heal gone through, health would have become 3 and
    // the unit would be alive again.
    EXPECT_FALSE(u->reduceHealth(-5, FloatingTextAnimNone));
    EXPECT_FLOAT_EQ(u->getHealth(), -2);
    u->reduceDoTHealth(3, FloatingTextAnimNone);  // nothing for the dead
    EXPECT_FLOAT_EQ(u->getHealth(), -2);
}

TEST_F(BattleUnitTest, QueuedTextsKeepTheirGapOnTheUnscaledClock) {
    BattleUnit* u = makeUnit(kInfantry, 1, 3, 3);
    // At triple speed, a gap measured on game time would be over after a third of the wait, and
    // the check after 0.3 s would already find a text gone.
    harness().director().setTimeScale(3.0f);
    for (const char* t : {"one", "two", "three"}) u->addFloatingTextMessage(t, {255, 255, 255}, FloatingTextAnimNone);
    EXPECT_EQ(u->getNumPendingFloatingTextMessage(), 3);
    // The first text leaves the queue without waiting; the gap applies only to those behind it.
    harness().step(2);
    EXPECT_EQ(u->getNumPendingFloatingTextMessage(), 2);
    harness().advance(0.3);
    EXPECT_EQ(u->getNumPendingFloatingTextMessage(), 2);
    // 0.45 s after the first text the second one has gone, so the gap lies between 0.3 and 0.45 s.
    harness().advance(0.15);
    EXPECT_EQ(u->getNumPendingFloatingTextMessage(), 1);
    harness().advance(0.45);
    EXPECT_EQ(u->getNumPendingFloatingTextMessage(), 0);
    harness().director().setTimeScale(1.0f);

    // Off the map a text is dropped; leaving the map empties the queue.
    u->addFloatingTextMessage("late", {255, 255, 255}, FloatingTextAnimNone);
    u->addFloatingTextMessage("later", {255, 255, 255}, FloatingTextAnimNone);
    // No step has run since the two texts were added, so both are still waiting and the removal
    // has to clear them.
    u->removeFromMap();
    EXPECT_EQ(u->getNumPendingFloatingTextMessage(), 0);
    u->addFloatingTextMessage("gone", {255, 255, 255}, FloatingTextAnimNone);
    EXPECT_EQ(u->getNumPendingFloatingTextMessage(), 0);
}

TEST_F(BattleUnitTest, WheelPivotsOnTheUnitOfThatSide) {
    // A line along x facing north-east wheels towards south-east: the unit at
    // the larger x pivots, the others swing forward.
    BattleFormation* line = makeFormation(kInfantry, 1, {{2, 4}, {3, 4}, {4, 4}}, UnitFacingNorthEast);
    ASSERT_TRUE(line->canWheelTowards(UnitFacingSouthEast, false));
    const engine::Point camera = scene().getTerrainNode()->getPosition();
    line->wheelFormation(UnitFacingSouthEast);
    // The tiles are sorted before comparing, so the test depends on where units stand and not on
    // their order within the formation.
    std::vector<std::pair<int, int>> tiles;
    for (Unit* u : line->getUnits()) {
        tiles.emplace_back(u->getX(), u->getY());
        EXPECT_EQ(u->getFacing(), UnitFacingSouthEast);
    }
    std::sort(tiles.begin(), tiles.end());
    // The pivot keeps (4, 4), the middle unit goes from (3, 4) to (4, 3) and the outer one from
    // (2, 4) to (4, 2), which turns the row along x into one along y.
    EXPECT_EQ(tiles, (std::vector<std::pair<int, int>>{{4, 2}, {4, 3}, {4, 4}}));
    for (int x : {2, 3}) EXPECT_EQ(scene().factionIDAt(x, 4), 0);
    std::vector<std::pair<int, int>> marked = scene().markedTiles(GroundMarkerTypeMovement);
    std::sort(marked.begin(), marked.end());
    // Old and new tiles are marked, and also (3, 3), which the outer unit crosses on the diagonal
    // from (2, 4) to (4, 2).
    EXPECT_EQ(marked, (std::vector<std::pair<int, int>>{{2, 4}, {3, 3}, {3, 4}, {4, 2}, {4, 3}, {4, 4}}));
    harness().advance(0.45);
    // Facing and tiles change as soon as the wheel is ordered, but the walk is still running at
    // this point.
    for (Unit* u : line->getUnits()) EXPECT_EQ(u->getCurrentAnim(), UnitAnimWalk);
    harness().advance(0.4);
    // The camera followed the second unit from (3, 4) to (4, 3).
    const engine::Point d = scene().positionAt(4, 3) - scene().positionAt(3, 4);
    const engine::Point moved = scene().getTerrainNode()->getPosition();
    // The terrain has its default scale here, so the shift equals the distance itself, with the
    // opposite sign.
    EXPECT_NEAR(moved.x, camera.x - d.x, 0.01);
    EXPECT_NEAR(moved.y, camera.y - d.y, 0.01);
}

TEST_F(BattleUnitTest, BannersShrinkInLinesAndRibbonsJoinThem) {
    BattleFormation* line = makeFormation(kInfantry, 1, {{2, 4}, {3, 4}, {4, 4}});
    // The smaller scale applies to units standing in a line; the end of this test shows it going
    // back to 1 once each unit is alone.
    for (Unit* u : line->getUnits()) EXPECT_FLOAT_EQ(static_cast<BattleUnit*>(u)->getBanner()->getScaleFactor(), 0.8f);
    auto& recorder = harness().startRecording();
    harness().step();
    // Filters the recorded commands down to filled polygons, which are the ribbon shapes. It
    // copies them, so a result stays usable after the next step records again.
    auto polygons = [&] {
        std::vector<engine::DrawCommand> out;
        for (const auto& c : recorder.commands())
            if (c.kind == engine::DrawCommand::Kind::SolidPolygon) out.push_back(c);
        return out;
    };
    auto drawn = polygons();
    ASSERT_EQ(drawn.size(), 4u);  // two pairs, black then the faction colour
    EXPECT_EQ(drawn[0].color, (engine::Color4B{0, 0, 0, 255}));
    EXPECT_EQ(drawn[2].color, (engine::Color4B{200, 40, 40, 255}));
    // The flag is picked up by the next drawn frame. Dimming lowers the colour values, 200 to 78,
    // and leaves the alpha at 255.
    scene().banners().dimRibbons = true;
    harness().step();
    drawn = polygons();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[3].color, (engine::Color4B{78, 16, 16, 255}));
    // A hidden banner takes the ribbon away.
    static_cast<BattleUnit*>(line->getUnits()[1])->getBanner()->setVisibleReal(false);
    harness().step();
    EXPECT_TRUE(polygons().empty());
    harness().stopRecording();

    // The middle unit leaves: the third stands alone in a new formation.
    Unit* middle = line->getUnits()[1];
    Unit* third = line->getUnits()[2];
    line->removeUnit(middle);
    EXPECT_EQ(line->getUnitCount(), 1u);
    ASSERT_NE(third->getFormation(), nullptr);
    // The split-off formation was not sent by the server, so it carries -1 in place of an ID. It
    // must still be attached to the terrain like the others.
    EXPECT_EQ(third->getFormation()->getFormationID(), -1);
    EXPECT_EQ(third->getFormation()->getParent(), scene().getTerrainNode());
    for (Unit* u : {line->getAnchor(), middle, third})
        EXPECT_FLOAT_EQ(static_cast<BattleUnit*>(u)->getBanner()->getScaleFactor(), 1.0f);
}

}  // namespace
}  // namespace battletest
