// Orders given as a person would, on matches of the development server:
// signed in, the match fetched and pushed, then banners, radial buttons and
// tiles tapped with the finger on the harness's manual clock. Snapshots of
// the menu's states go to the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <memory>

#include "BattleSceneTestSupport.h"
#include "app/SettingsManager.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "devserver/ops/MatchOperations.h"
#include "engine/Director.h"
#include "engine/MenuItem.h"
#include "net/game/ServerLib.h"
#include "ui/MenuWithPriority.h"

namespace battletest {
namespace {

constexpr int kServerType = 2;

class Opener : public engine::Ref {
public:
    int returnCode = 0;
    int answers = 0;
    void onAnswer(engine::Ref* object) {
        ++answers;
        returnCode = static_cast<SentOperation*>(object)->returnCode;
    }
    void onStats(engine::Ref* object) {
        onAnswer(object);
        PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(object);
    }
    void onMatch(engine::Ref* object) {
        onAnswer(object);
        auto* op = static_cast<SentOperation*>(object);
        if (op->returnCode == 1) engine::Director::sharedDirector()->pushScene(BattleScene::scene(op));
    }
};

class OrdersEndToEnd : public SceneTest {
protected:
    OrdersEndToEnd() : SceneTest(false) {}
    void SetUp() override {
        java_.defineCipher();
        PlayerStatLayer::sharedLayer()->setPlayerID(0);
        devserver::GameServerOptions options;
        options.db = ":memory:";
        options.world = BATTLE_WORLD_DIR;
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        devserver::DevServerOptions transport;
        transport.port = 0;
        server_ = std::make_unique<devserver::DevServer>(service_.operations(), transport);
        ASSERT_TRUE(server_->start());
        ASSERT_TRUE(ServerLib::getInstance()->replaceServerAddress(kServerType, "127.0.0.1:" + std::to_string(server_->port())));
        SettingsManager::sharedInstance()->setServerType(kServerType);
        opener_ = new Opener();
        harness().runScene(engine::Scene::create());
    }
    void TearDown() override {
        ServerLib::purgeInstance();
        if (server_) server_->stop();
        if (opener_) opener_->release();
    }

    void frame() {
        harness().step();
        ServerLib::getInstance()->update();
        server_->poll();
    }
    bool until(const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 60 * 60 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20); ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    bool answered(int before) {
        return until([&] { return opener_->answers > before; });
    }
    void signIn() {
        ServerLib* lib = ServerLib::getInstance();
        int n = opener_->answers;
        lib->callRegisterOperationWithCommanderName("", "marshal@example.com", "iron-and-marrow", opener_,
                                                    engine::callfuncO_selector(&Opener::onAnswer));
        ASSERT_TRUE(answered(n));
        n = opener_->answers;
        lib->callLoginOperation("marshal@example.com", "iron-and-marrow", opener_, engine::callfuncO_selector(&Opener::onAnswer));
        ASSERT_TRUE(answered(n));
        ASSERT_EQ(opener_->returnCode, 1);
        n = opener_->answers;
        lib->callRetrieveStat(opener_, engine::callfuncO_selector(&Opener::onStats));
        ASSERT_TRUE(answered(n));
        ASSERT_EQ(opener_->returnCode, 1);
    }
    // The battle of that match, loaded, its curtain gone, its banners taking
    // touches as at the start of a command phase.
    BattleScene* openMatch(int matchId) {
        const int n = opener_->answers;
        ServerLib::getInstance()->callMatchGet(matchId, opener_, engine::callfuncO_selector(&Opener::onMatch));
        if (!answered(n) || opener_->returnCode != 1) {
            ADD_FAILURE() << "no match " << matchId;
            return nullptr;
        }
        BattleScene* scene = nullptr;
        until([&] {
            engine::Scene* running = harness().runningScene();
            scene = running ? dynamic_cast<BattleScene*>(running->getChildByTag(BattleScene::kLayerTag)) : nullptr;
            return scene && scene->hasLoadedOnce() && scene->getCurtainSquares().empty();
        });
        if (!scene) {
            ADD_FAILURE() << "no battle\n" << harness().dump();
            return nullptr;
        }
        // Orders are taken once the turn cycle has reached the command phase
        // (a match on an unseen round replays it first).
        if (!until([&] {
                return scene->getBattleScenePhase() == BattleScenePhaseCommand && !scene->inputLocked &&
                       scene->areHUDButtonsShown() && scene->getTopRow()->getNumberOfRunningActions() == 0;
            })) {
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

    FakeJavaBackend java_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
    Opener* opener_ = nullptr;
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
    const auto& ordered = scene->getOrderedFormations();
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
    EXPECT_TRUE(scene->getOrderedFormations().empty());
}

}  // namespace
}  // namespace battletest
