// The board rebuilt from a round state and drawn on the terrain node.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "BattleSceneTestSupport.h"
#include "BattleTestSupport.h"
#include "battle/BattleUnit.h"
#include "battle/UnitAnimations.h"
#include "battle/UnitBanner.h"
#include "battle/model/RoundState.h"
#include "engine/Director.h"
#include "engine/NodeDump.h"
#include "engine/PlistCache.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"

namespace battletest {
namespace {

class RoundStateRebuild : public SceneTest {
protected:
    BattleScene* openBoard(const Table& state) {
        MatchBuilder m(8, 8);
        m.faction(1, kMe, true).faction(2, 9001, true);
        m.t.i(7, 2).h(9, state);
        return openLoaded(m.t);
    }
    static RoundState read(const Table& t) { return RoundState::read(t); }

    // What the tree does not show of the banners.
    static std::string bannerStates(BattleScene* scene) {
        std::string out;
        for (Unit* u : scene->getUnitArray()) {
            const UnitBanner* b = dynamic_cast<BattleUnit*>(u)->getBanner();
            const engine::Color3B c = b->getHealthGauge()->getColor();
            out += std::to_string(u->gameID) + (b->getUnit() == u ? " own" : " other") +
                   (b->isOrderGiven() ? " ordered" : "") + (b->getRememberedVisibility() ? " shown" : " hidden") +
                   " scale=" + std::to_string(b->getScaleFactor()) + " gauge=(" + std::to_string(c.r) + "," +
                   std::to_string(c.g) + "," + std::to_string(c.b) + ") actions=" +
                   std::to_string(b->numberOfRunningActions() + b->getHealthGauge()->numberOfRunningActions()) + "\n";
        }
        return out;
    }
};

TEST_F(RoundStateRebuild, UnitsStandOnTheirTilesAndAnEmptyStateClearsTheBoard) {
    Table swarm = unitTable(3, 11, 2, 4, 6, 2);
    Table state;
    state.h(1, formationTable({unitTable(1, 1, 1, 1, 2), unitTable(2, 1, 1, 2, 2)})).h(2, formationTable({swarm}));
    BattleScene* scene = openBoard(state);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getUnitArray().size(), 3u);
    for (Unit* u : scene->getUnitArray()) {
        EXPECT_EQ(u->getParent(), scene->getTerrainNode());
        EXPECT_EQ(u->getPosition(), scene->positionAt(u->getX(), u->getY()));
    }
    Unit* beast = scene->getUnitWithGameID(3);
    EXPECT_EQ(beast->getZOrder(), (4 + 6) * 10 + 19);
    EXPECT_EQ(marked(scene->board().getOccupancyMap(), 2),
              (std::vector<std::pair<int, int>>{{4, 6}, {4, 7}, {5, 6}, {5, 7}}));
    for (Formation* f : scene->getFormationArray()) EXPECT_EQ(f->getParent(), scene->getTerrainNode());

    scene->addGroundMarker(1, 1, GroundMarkerTypeMovement);
    engine::RefPtr<Unit> old(beast);
    scene->reloadRoundData(RoundState());
    EXPECT_TRUE(scene->getUnitArray().empty());
    EXPECT_TRUE(scene->getFormationArray().empty());
    EXPECT_EQ(scene->board().getOccupancyMap().countPositive(), 0);
    EXPECT_EQ(old->getParent(), nullptr) << "the old units leave the map";
    EXPECT_TRUE(scene->getGroundMarkers(GroundMarkerTypeMovement).empty());
}

// A unit's attachment from the round state shows on its rebuilt banner.
TEST_F(RoundStateRebuild, TheBannerShowsTheAttachmentOfTheRoundState) {
    Table carrier = unitTable(1, 1, 1, 1, 1);
    carrier.i(19, 1);
    Table state;
    state.h(1, formationTable({carrier}));
    BattleScene* scene = openBoard(state);
    ASSERT_NE(scene, nullptr);
    auto* unit = dynamic_cast<BattleUnit*>(scene->getUnitWithGameID(1));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->attachmentID, 1);
    auto* icon = dynamic_cast<engine::Sprite*>(unit->getBanner()->getTypeIcon());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getImageName(), "attachment_standard_icon.png");
}

// The new units take over the old units' banners: whatever the round did to
// a banner (order given, dimmed, hidden, bouncing, numbered, another kind or
// side, an attachment, a node put on it) is gone; the board draws as one
// rebuilt with new banners.
TEST_F(RoundStateRebuild, TakenOverBannersDrawWhatNewBannersDraw) {
    Table carrier = unitTable(1, 1, 1, 1, 1);
    carrier.i(19, 1);
    Table before;
    // One banner more than the next round needs.
    before.h(1, formationTable({carrier, unitTable(2, 1, 1, 2, 1)}))
        .h(2, formationTable({unitTable(3, 2, 2, 5, 5)}))
        .h(3, formationTable({unitTable(7, 1, 2, 7, 7)}))
        .h(4, formationTable({unitTable(8, 2, 2, 7, 5)}));
    Table after;
    after.h(1, formationTable({unitTable(4, 2, 2, 3, 3)}))
        .h(2, formationTable({unitTable(5, 1, 1, 6, 2)}))
        .h(3, formationTable({unitTable(6, 11, 1, 1, 6)}));
    BattleScene* scene = openBoard(before);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getUnitArray().size(), 5u);

    scene->reloadRoundData(RoundState{});
    scene->reloadRoundData(read(after));
    const std::string fresh = engine::dumpTree(scene);
    const std::string freshStates = bannerStates(scene);

    scene->reloadRoundData(read(before));
    std::set<UnitBanner*> old;
    int n = 0;
    for (Unit* u : scene->getUnitArray()) {
        UnitBanner* b = dynamic_cast<BattleUnit*>(u)->getBanner();
        old.insert(b);
        b->showCommandIssuedOverlay();
        b->setBannerMaskOpacity(120);
        b->setBannerToggleState(UnitBannerDisplayStateInitiative);
        b->setInitiativeLabel(-1);
        b->setTouchEnabled(true);
        b->startBannerBounce();
        u->setHealth(1);
        b->updateHealth(5);
        if (n == 0) scene->getTerrainNode()->reorderChild(b, INT_MAX - 3);
        if (n++ == 1) {
            b->setVisible(false);
            b->addChild(engine::Sprite::create("BannerIcon-White.png"), 200);
        }
        b->getTypeIcon()->setVisible(false);
    }
    harness().step();
    scene->reloadRoundData(read(after));
    EXPECT_EQ(engine::dumpTree(scene), fresh);
    EXPECT_EQ(bannerStates(scene), freshStates);
    int takenOver = 0;
    for (Unit* u : scene->getUnitArray()) takenOver += old.count(dynamic_cast<BattleUnit*>(u)->getBanner()) ? 1 : 0;
    EXPECT_EQ(takenOver, 3) << "any but the banner with a node on it";
}

TEST_F(RoundStateRebuild, HiddenEntrantsAndRefusedUnits) {
    Table late = unitTable(1, 1, 1, 1, 1);
    late.i(17, 2);
    Table later = unitTable(2, 1, 2, 6, 6);
    later.i(17, 2);
    // A pikeman cannot join a line of legionaries: it gets a formation of its own.
    Table state;
    state.h(1, formationTable({late}))
        .h(2, formationTable({later}))
        .h(3, formationTable({unitTable(3, 1, 1, 3, 3), unitTable(4, 2, 1, 4, 3)}));
    BattleScene* scene = openBoard(state);
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->getUnitWithGameID(1)->isVisible());
    EXPECT_FALSE(scene->getUnitWithGameID(2)->isVisible());
    Formation* own = scene->getUnitWithGameID(4)->getFormation();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getFormationID(), -1);
    EXPECT_EQ(own->getParent(), scene->getTerrainNode());
    EXPECT_EQ(scene->getFormationWithID(3)->getUnitCount(), 1u);
    EXPECT_TRUE(harness().logContains("gets a formation of its own"));

    // The map's pre-deploy list brings faction 2's second deployment in.
    scene->board().preDeploy = {{2, 2}};
    scene->reloadRoundData(read(state));
    EXPECT_FALSE(scene->getUnitWithGameID(1)->isVisible());
    EXPECT_TRUE(scene->getUnitWithGameID(2)->isVisible());
    EXPECT_EQ(scene->getUnitWithGameID(2)->deploymentIndex, 0);
}

TEST_F(RoundStateRebuild, OrdersDrawTheirGoalMarkersWithTheGrid) {
    Table line = formationTable({unitTable(1, 1, 1, 2, 4), unitTable(2, 1, 1, 3, 4)});
    line.i(3, FormationActionMove).i(5, 2).i(6, 2);
    Table swarm = formationTable({unitTable(3, 11, 2, 5, 5)});
    swarm.i(3, FormationActionMove).i(5, 5).i(6, 3);
    Table state;
    state.h(1, line).h(2, swarm);
    BattleScene* scene = openBoard(state);
    ASSERT_NE(scene, nullptr);
    // Two for the line, four for the swarm unit's block.
    ASSERT_EQ(scene->getGoalMarkers().size(), 6u);
    for (engine::Sprite* marker : scene->getGoalMarkers()) EXPECT_FALSE(marker->isVisible()) << "the grid is off";
    scene->getGridBatch()->setTag(1);
    scene->updateGridState();
    for (engine::Sprite* marker : scene->getGoalMarkers()) EXPECT_TRUE(marker->isVisible());
    scene->getFormationWithID(2)->action = FormationActionNone;
    scene->updateMovementGoalMarkers();
    EXPECT_EQ(scene->getGoalMarkers().size(), 2u) << "surplus markers go";
    scene->removeMovementGoalMarkers();
    EXPECT_TRUE(scene->getGoalMarkers().empty());
}

// The sample replay's round end rebuilt from the unit files kept since the
// load draws the same tree as one rebuilt after the purge, which reads them
// all again.
TEST_F(RoundStateRebuild, ARebuildFromKeptUnitFilesDrawsWhatAFreshReadDraws) {
    BattleScene* scene = openLoaded(worldMatchTable(84));
    ASSERT_NE(scene, nullptr);
    const RoundState current = scene->turns().currentRoundState;
    ASSERT_GE(current.formations.size(), 3u);
    EXPECT_GT(engine::PlistCache::sharedPlistCache()->size(), 0u) << "the load keeps the unit files";
    scene->reloadRoundData(current);
    const std::string kept = engine::dumpTree(scene);

    engine::Director::sharedDirector()->purgeCachedData();
    ASSERT_EQ(engine::PlistCache::sharedPlistCache()->size(), 0u);
    scene->reloadRoundData(current);
    EXPECT_EQ(engine::dumpTree(scene), kept);
    EXPECT_GT(engine::PlistCache::sharedPlistCache()->size(), 0u);

    // Units made while others of their kind live share those units' frames;
    // after an empty board every kind's frames are looked up afresh. Both
    // draw the same.
    scene->reloadRoundData(RoundState{});
    harness().step();
    EXPECT_EQ(UnitAnimations::liveKinds(), 0u);
    scene->reloadRoundData(current);
    EXPECT_GT(UnitAnimations::liveKinds(), 0u);
    EXPECT_EQ(engine::dumpTree(scene), kept);
}

}  // namespace
}  // namespace battletest
