// A match from the development server, opened as a person would: signed in,
// the match fetched through ServerLib, the battle scene pushed from the
// reply, loaded behind its overlay and curtain, then panned and zoomed with
// the fingers. Both in this process, on the harness's manual clock; every
// loop is bounded in frames and in real time. Snapshots go to the build tree.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "BattleSceneTestSupport.h"
#include "app/SettingsManager.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleUnit.h"
#include "battle/Doodad.h"
#include "battle/UnitBanner.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "devserver/ops/MatchOperations.h"
#include "engine/Director.h"
#include "engine/SpriteBatchNode.h"
#include "net/game/ServerLib.h"

namespace battletest {
namespace {

constexpr int kServerType = 2;

// Pushes the battle from the get-match answer, as the lobby will.
class Opener : public engine::Ref {
public:
    int returnCode = 0;
    int answers = 0;
    void onAnswer(engine::Ref* object) {
        auto* op = static_cast<SentOperation*>(object);
        ++answers;
        returnCode = op->returnCode;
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

class EndToEnd : public SceneTest {
protected:
    EndToEnd() : SceneTest(false) {}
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
        // A scene below the battle, as the lobby would be.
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
        ASSERT_EQ(opener_->returnCode, 1);
        n = opener_->answers;
        lib->callLoginOperation("marshal@example.com", "iron-and-marrow", opener_, engine::callfuncO_selector(&Opener::onAnswer));
        ASSERT_TRUE(answered(n));
        ASSERT_EQ(opener_->returnCode, 1);
        n = opener_->answers;
        lib->callRetrieveStat(opener_, engine::callfuncO_selector(&Opener::onStats));
        ASSERT_TRUE(answered(n));
        ASSERT_EQ(opener_->returnCode, 1);
        ASSERT_EQ(PlayerStatLayer::sharedLayer()->getPlayerID(),
                  devserver::MatchOperations::playerIdOf(SettingsManager::sharedInstance()->ZKNUserId()));
    }

    // The battle of that match, pushed and through its loading steps.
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
            return scene && scene->hasLoadedOnce();
        });
        if (!scene) ADD_FAILURE() << "no battle\n" << harness().dump();
        return scene;
    }

    engine::Point screenOfTile(BattleScene* scene, int x, int y) {
        return scene->getTerrainNode()->convertToWorldSpace(scene->positionCenterAt(x, y));
    }

    FakeJavaBackend java_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
    Opener* opener_ = nullptr;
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
    ASSERT_EQ(scene->getDeploymentAreas().size(), 3u);
    for (const DeploymentArea& area : scene->getDeploymentAreas()) {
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
