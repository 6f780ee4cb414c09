// Orders given as a person would, on matches of the development server:
// signed in, the match fetched and pushed, then banners, radial buttons and
// tiles tapped with the finger on the harness's manual clock. Snapshots of
// the menu's states go to the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "ServerMatchTestSupport.h"
#include "app/SettingsManager.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "devserver/ops/MatchOperations.h"
#include "engine/Director.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "net/game/ServerLib.h"
#include "ui/MenuWithPriority.h"

namespace battletest {
namespace {

class OrdersEndToEnd : public ServerMatchTest {
protected:
    // The battle of that match, loaded, its curtain gone, its banners taking
    // touches as at the start of a command phase.
    BattleScene* openMatch(int matchId) {
        BattleScene* scene = ServerMatchTest::openMatch(matchId);
        if (!scene) return nullptr;
        if (!until([&] { return scene->getCurtainSquares().empty(); })) {
            ADD_FAILURE() << "the curtain stays\n" << harness().dump();
            return nullptr;
        }
        // Orders are taken once the turn cycle has reached the command phase
        // (a match on an unseen round replays it first).
        if (!until([&] { return commandPhaseReady(scene); })) {
            ADD_FAILURE() << "no command phase\n" << harness().dump();
            return nullptr;
        }
        return scene;
    }

    engine::Point screenOfTile(BattleScene* scene, int x, int y) {
        return scene->getTerrainNode()->convertToWorldSpace(scene->positionCenterAt(x, y));
    }
    engine::Point screenOfBanner(BattleScene* scene, Unit* u) {
        return scene->getTerrainNode()->convertToWorldSpace(dynamic_cast<BattleUnit*>(u)->getBanner()->getCentre());
    }
    engine::Point screenOfItem(engine::Node* item) {
        return item->getParent()->convertToWorldSpace(item->getPosition());
    }
};

TEST_F(OrdersEndToEnd, AMoveIsOrderedWithTheMenuAndTwoTapsOnItsTile) {
    signIn();
    BattleScene* scene = openMatch(77);
    ASSERT_NE(scene, nullptr);
    Unit* unit = scene->getUnitWithGameID(1);
    Unit* enemy = scene->getUnitWithGameID(2);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(enemy, nullptr);
    Formation* formation = unit->getFormation();

    // The figure itself picks nothing: only banners choose units.
    engine::Sprite* figure = dynamic_cast<BattleUnit*>(unit)->getSprite();
    ASSERT_NE(figure, nullptr);
    harness().tap(
        figure->convertToWorldSpace({figure->getContentSize().width / 2, figure->getContentSize().height / 2}));
    harness().step();
    EXPECT_EQ(scene->getSelectedUnit(), nullptr);
    EXPECT_FALSE(scene->getRadialMenu()->isVisible());

    // The banner opens the radial menu over its unit; the camera centres on it.
    harness().tap(screenOfBanner(scene, unit));
    ASSERT_EQ(scene->getSelectedUnit(), unit);
    EXPECT_EQ(unit->menuState, BattleScene::UnitMenuStateBase);
    EXPECT_TRUE(scene->getRadialMenu()->isVisible());
    harness().advance(0.5);
    snapshot("orders-radial-menu-base");

    // Seek shows the enemy's banner; the close item goes back.
    harness().tap(screenOfItem(scene->getRadialButton(0)));
    ASSERT_EQ(unit->menuState, BattleScene::UnitMenuStateSeek);
    harness().advance(0.5);
    snapshot("orders-seek");
    harness().tap(screenOfItem(scene->getRadialCloseItem()));
    ASSERT_EQ(unit->menuState, BattleScene::UnitMenuStateBase);
    harness().advance(0.5);

    // Move: the reachable tiles and the enemy's zone of control.
    harness().tap(screenOfItem(scene->getRadialButton(1)));
    ASSERT_EQ(unit->menuState, BattleScene::UnitMenuStateMove);
    EXPECT_FALSE(scene->getGroundMarkers(GroundMarkerTypeMovement).empty());
    harness().advance(0.5);
    snapshot("orders-move-markers-with-zone-of-control");

    // The reachable tile farthest from the unit, tapped twice.
    int tx = -1, ty = -1, best = 0;
    for (const engine::Sprite* marker : scene->getGroundMarkers(GroundMarkerTypeMovement)) {
        const int x = marker->getTag() / scene->getMapHeight(), y = marker->getTag() % scene->getMapHeight();
        const int d = std::abs(x - unit->getX()) + std::abs(y - unit->getY());
        if (d > best) best = d, tx = x, ty = y;
    }
    ASSERT_GT(best, 0);
    harness().tap(screenOfTile(scene, tx, ty));
    EXPECT_NE(scene->getGroundMarker(tx, ty, GroundMarkerTypeConfirmMovement), nullptr);
    EXPECT_EQ(formation->action, FormationActionNone);
    snapshot("orders-confirm-markers");
    harness().tap(screenOfTile(scene, tx, ty));
    EXPECT_EQ(formation->action, FormationActionMove);
    EXPECT_EQ(formation->order, FormationOrderStandGround);
    EXPECT_EQ(formation->x, tx);
    EXPECT_EQ(formation->y, ty);
    const auto& ordered = scene->board().getOrderedFormations();
    EXPECT_NE(std::find(ordered.begin(), ordered.end(), formation), ordered.end());
    EXPECT_EQ(scene->getSelectedUnit(), nullptr);
    EXPECT_FALSE(scene->getRadialMenu()->isVisible());
    EXPECT_TRUE(dynamic_cast<BattleUnit*>(unit)->getBanner()->isOrderGiven());
    EXPECT_EQ(unit->getDestinationX(), tx);
    EXPECT_EQ(unit->getDestinationY(), ty);
    harness().advance(1.0);

    // The enemy's unit only shows information, with its reach.
    harness().tap(screenOfBanner(scene, enemy));
    ASSERT_EQ(scene->getSelectedUnit(), enemy);
    EXPECT_EQ(enemy->menuState, BattleScene::UnitMenuStateInformation);
    EXPECT_FALSE(scene->getRadialButton(1)->isVisible());
    EXPECT_TRUE(scene->getRadialCodexItem()->isVisible());
    harness().advance(0.5);
    snapshot("orders-information-extended-radius");
}

TEST_F(OrdersEndToEnd, BeforeTheSecondBrigadeIsDeployedOnesOwnUnitOnlyShowsInformation) {
    signIn();
    BattleScene* scene = openMatch(81);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getMatchStatus(), 3);
    ASSERT_FALSE(scene->getHasDeployedSecondBrigade());
    Unit* own = nullptr;
    for (Unit* u : scene->getUnitArray())
        if (u->getFaction() == scene->getOwnerFaction() && u->getHealth() > 0) own = u;
    ASSERT_NE(own, nullptr);
    harness().tap(screenOfBanner(scene, own));
    ASSERT_EQ(scene->getSelectedUnit(), own);
    EXPECT_EQ(own->menuState, BattleScene::UnitMenuStateInformation);
    for (int tag = 0; tag < 4; ++tag) EXPECT_FALSE(scene->getRadialButton(tag)->isVisible()) << tag;
    EXPECT_TRUE(scene->getRadialCodexItem()->isVisible());
    EXPECT_TRUE(scene->getRadialCloseItem()->isVisible());
    harness().advance(0.5);
    harness().tap(screenOfItem(scene->getRadialCloseItem()));
    EXPECT_EQ(scene->getSelectedUnit(), nullptr);
    EXPECT_TRUE(scene->board().getOrderedFormations().empty());
}

}  // namespace
}  // namespace battletest
