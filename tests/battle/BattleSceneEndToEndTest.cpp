// A match from the development server, opened as a person would: signed in,
// the match fetched through ServerLib, the battle scene pushed from the
// reply, loaded behind its overlay and curtain, then panned and zoomed with
// the fingers. Both in this process, on the harness's manual clock; every
// loop is bounded in frames. Snapshots go to the build tree.
#include <gtest/gtest.h>

#include "ServerMatchTestSupport.h"
#include "app/SettingsManager.h"
#include "battle/BattleUnit.h"
#include "battle/Doodad.h"
#include "battle/UnitBanner.h"
#include "engine/Director.h"
#include "engine/SpriteBatchNode.h"
#include "net/game/ServerLib.h"

namespace battletest {
namespace {

class EndToEnd : public ServerMatchTest {
protected:
    engine::Point screenOfTile(BattleScene* scene, int x, int y) {
        return scene->getTerrainNode()->convertToWorldSpace(scene->positionCenterAt(x, y));
    }
};

TEST_F(EndToEnd, AMatchFromTheServerLoadsPansAndZooms) {
    SettingsManager::sharedInstance()->SetDefaultGridDisplay(1);
    signIn();
    BattleScene* scene = openMatch(80);
    ASSERT_NE(scene, nullptr);

    // The curtain half-way: the overlay gone, the squares going.
    harness().advance(0.17);
    EXPECT_EQ(scene->getChildByTag(BattleScene::kLoadingOverlayTag), nullptr);
    snapshot("battle-curtain-half-way");
    until([&] { return scene->getCurtainSquares().empty(); });
    ASSERT_TRUE(scene->getCurtainSquares().empty());

    // The units stand on their tiles, drawn on the terrain node.
    ASSERT_EQ(scene->getUnitArray().size(), 8u);
    for (Unit* u : scene->getUnitArray()) {
        EXPECT_EQ(u->getParent(), scene->getTerrainNode());
        EXPECT_EQ(u->getPosition(), scene->positionAt(u->getX(), u->getY())) << u->gameID;
        EXPECT_EQ(u->getZOrder(), u->getIntendedZOrder());
        // Each with its banner above it, in its faction's colour.
        auto* unit = dynamic_cast<BattleUnit*>(u);
        ASSERT_NE(unit, nullptr) << u->gameID;
        ASSERT_NE(unit->getBanner(), nullptr) << u->gameID;
        EXPECT_EQ(unit->getBanner()->getParent(), scene->getTerrainNode());
        EXPECT_EQ(unit->getBanner()->getPosition(), u->getPosition());
    }
    EXPECT_TRUE(scene->getGridBatch()->isVisible());
    harness().step();
    snapshot("battle-board-at-rest-with-grid");

    // A tap picks the tile under the finger.
    harness().tap(screenOfTile(scene, 3, 5));
    EXPECT_EQ(scene->getLastTappedTile(), engine::Point(3, 5));

    // A long drag pans and stops at the map's edge.
    engine::Node* terrain = scene->getTerrainNode();
    const engine::Point before = terrain->getPosition();
    harness().drag({500, 400}, {560, 400}, 4);
    EXPECT_NE(terrain->getPosition(), before);
    harness().drag({100, 400}, {1000, 400}, 6);
    const engine::Point atLimit = terrain->getPosition();
    harness().drag({100, 400}, {1000, 400}, 6);
    EXPECT_EQ(terrain->getPosition(), atLimit) << "the view stays on the map";
    EXPECT_EQ(scene->getTerrainPosAdjustedForLimits(atLimit), atLimit);

    // Two fingers pinch the map smaller, down to the least zoom.
    const float zoom = terrain->getScale();
    const int a = harness().touchDown({300, 384});
    const int b = harness().touchDown({724, 384});
    for (int i = 1; i <= 8; ++i) {
        harness().touchMove(a, {300.0f + 20 * i, 384});
        harness().touchMove(b, {724.0f - 20 * i, 384});
        harness().step();
    }
    harness().touchUp(a, {460, 384});
    harness().touchUp(b, {564, 384});
    EXPECT_LT(terrain->getScale(), zoom);
    EXPECT_EQ(terrain->getScale(), BattleScene::kMinZoom);
    EXPECT_EQ(scene->getLastTappedTile(), engine::Point(3, 5)) << "a pinch picks no tile";

    // Zoomed out: the tree at (6, 1) hides the swarm unit's tile (5, 0).
    Doodad* tree = nullptr;
    for (Doodad* d : scene->getDoodads())
        if (d->tileX == 6 && d->tileY == 1) tree = d;
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->getSprite(), nullptr);
    EXPECT_EQ(tree->getSprite()->getOpacity(), Doodad::kTranslucentOpacity);
    harness().step();
    snapshot("battle-zoomed-out-translucent-doodad");
}

TEST_F(EndToEnd, TheUnseenRoundOpensOnThePreviousStateWithItsDeploymentAreas) {
    signIn();
    BattleScene* scene = openMatch(81);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getRoundNum(), 0);
    EXPECT_EQ(scene->getUnitWithGameID(1)->getY(), 6);
    EXPECT_EQ(scene->getUnitWithGameID(2)->getY(), 1);
    ASSERT_EQ(scene->board().getDeploymentAreas().size(), 3u);
    for (const DeploymentArea& area : scene->board().getDeploymentAreas()) {
        ASSERT_NE(area.marker, nullptr) << area.areaId;
        EXPECT_TRUE(area.marker->isVisible());
    }
    const Faction* me = scene->getOwnerFaction();
    ASSERT_NE(me, nullptr);
    // Area 3 (x 6 to 9, y 0 to 7) marks the tiles on the map only.
    EXPECT_EQ(scene->getDeploymentMapArray().get(7, 0), me->factionId);
    EXPECT_EQ(scene->getDeploymentMapArray().get(7, 7), me->factionId);
}

}  // namespace
}  // namespace battletest
