#pragma once

// The battle screen headless in the engine harness: a match table (one of the
// development server's sample matches, or one written in the test) handed to
// BattleScene::scene as a get-match reply would, then loaded frame by frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ScreenDriver.h"
#include "TableBuilder.h"
#include "WorldUnitCatalog.h"
#include "app/SettingsManager.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleScene.h"
#include "battle/BattleAbilityFamily.h"
#include "battle/TriggerFamily.h"
#include "battle/model/AbilityFamily.h"
#include "battle/model/Formation.h"
#include "battle/model/Unit.h"
#include "devserver/world/WorldMatches.h"
#include "engine/Scene.h"
#include "engine/Director.h"
#include "engine/MenuItem.h"
#include "engine/testing/Harness.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "profile/GameDataCatalog.h"
#include "profile/UnitData.h"
#include "profile/sidebar/PlayerStatLayer.h"

namespace battletest {

inline constexpr int kMe = 42;

using sampleworld::installWorldUnitCatalog;

// The match table of a sample match as the server builds it for player kMe.
inline RT::Hashtable worldMatchTable(int matchId) {
    WorldMatches world;
    std::string error;
    EXPECT_TRUE(world.load(std::string(BATTLE_WORLD_DIR) + "/matches", &error)) << error;
    const WorldMatches::Match* m = world.match(matchId);
    EXPECT_NE(m, nullptr) << matchId;
    return m ? WorldMatches::build(m->table, kMe) : RT::Hashtable();
}

class SceneTest : public ::testing::Test, protected testsupport::ScreenDriver {
protected:
    explicit SceneTest(bool paint = false, engine::Size design = {1024, 768}) : ScreenDriver(options(paint, design)) {
        PlayerStatLayer::sharedLayer()->setPlayerID(kMe);
        installWorldUnitCatalog();
        AbilityFamily::registerAll();
        BattleAbilityFamily::registerAll();
        TriggerFamily::registerAll();
        comparePicturesWith(BATTLE_GOLDEN_DIR, BATTLE_SNAPSHOT_DIR);
    }
    ~SceneTest() override { resetProcessStateForTests(); }
    static engine::testing::HarnessOptions options(bool paint, engine::Size design) {
        engine::testing::HarnessOptions o;
        o.designSize = design;
        o.assetRoots = {BATTLE_ASSETS_DIR};
        o.softwareRenderer = paint;
        return o;
    }

    // The screen of a get-match reply whose parameter 103 is the table; run,
    // one frame passed.
    BattleScene* open(const RT::Hashtable& matchTable) {
        RT::Hashtable parameters;
        parameters.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::Hashtable>(matchTable));
        return openReply(parameters);
    }
    BattleScene* openReply(const RT::Hashtable& parameters) {
        engine::Scene* scene = sceneOfReply(parameters);
        harness_.runScene(scene);
        return dynamic_cast<BattleScene*>(scene->getChildByTag(BattleScene::kLayerTag));
    }
    // The same screen pushed over the running scene (the lobby below the
    // battle), nothing stepped.
    BattleScene* pushBattle(const RT::Hashtable& matchTable) {
        RT::Hashtable parameters;
        parameters.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::Hashtable>(matchTable));
        engine::Scene* scene = sceneOfReply(parameters);
        engine::Director::sharedDirector()->pushScene(scene);
        auto* battle = dynamic_cast<BattleScene*>(scene->getChildByTag(BattleScene::kLayerTag));
        EXPECT_NE(battle, nullptr);
        return battle;
    }
    static engine::Scene* sceneOfReply(const RT::Hashtable& parameters) {
        auto* op = new SentOperation(1, 50, nullptr, nullptr);
        op->parameters = &parameters;
        engine::Scene* scene = BattleScene::scene(op);
        op->parameters = nullptr;
        op->release();
        return scene;
    }
    // Frames until the first load has ended and the curtain is gone.
    void load(BattleScene* scene) {
        for (int i = 0; i < 120 && !(scene->hasLoadedOnce() && scene->getCurtainSquares().empty()); ++i)
            harness_.step();
        ASSERT_TRUE(scene->hasLoadedOnce());
        ASSERT_TRUE(scene->getCurtainSquares().empty());
    }
    BattleScene* openLoaded(const RT::Hashtable& matchTable) {
        BattleScene* scene = open(matchTable);
        if (scene) load(scene);
        return scene;
    }
};

// The battle screen over a lobby scene with the start-up's hooks and the
// scripted game server, signed in (a session key and a user id) unless said.
// A frame hands over the scripted answers first, then runs.
class ScriptedBattleTest : public SceneTest {
protected:
    explicit ScriptedBattleTest(bool paint = false, engine::Size design = {1024, 768}, bool signedIn = true)
        : SceneTest(paint, design), server_(ScriptedConnection::install()) {
        java_.defineCipher();
        StartupHooks::install();
        if (signedIn) {
            SettingsManager::sharedInstance()->setZKNSessionKey("sk-2231");
            SettingsManager::sharedInstance()->setZKNUserId("42");
        }
        harness().runScene(engine::Scene::create());  // the lobby below the battle
        setFrameCap(60 * 30);
    }
    void frame() override {
        ServerLib::getInstance()->update();
        harness().step();
    }
    void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
    void tapAt(const engine::Point& p) {
        harness().tap(p);
        frames(1);
    }
    // Selects the unit, taps Move and the tile twice.
    void orderMove(BattleScene* scene, int gameID, int x, int y) {
        tapAt(banner(scene, gameID));
        seconds(0.5f);
        tapAt(item(scene->getRadialButton(1)));
        seconds(0.5f);
        tapAt(tile(scene, x, y));
        tapAt(tile(scene, x, y));
        seconds(1.5f);
    }

    FakeJavaBackend java_;
    ScriptedConnection& server_;
};

// A match table written in the test: its map, factions and round states.
struct MatchBuilder {
    Table t;
    MatchBuilder(int width, int height, const std::string& map = "TestMap") {
        t.s(1, map).i(2, width).i(3, height).i(8, 5).i(10, 3).i(21, 1);
    }
    MatchBuilder& faction(int id, int player, bool seen, float hardened = 0) {
        Table f;
        f.s(1, "Side" + std::to_string(id))
            .i(2, player)
            .b(3, seen)
            .i(5, 10 * id)
            .i(6, 20)
            .i(7, 30)
            .i(9, 1)
            .f(10, hardened);
        factions.h(id, f);
        t.h(6, factions);
        return *this;
    }
    Table factions;
};

// A unit table of the round state.
inline Table unitTable(int gameID, int kind, int faction, int x, int y, int facing = 0) {
    Table u;
    u.i(1, kind)
        .i(2, x)
        .i(3, y)
        .f(4, 10)
        .i(5, faction)
        .i(6, facing)
        .i(10, 3)
        .i(11, 4)
        .i(12, 5)
        .f(13, 10)
        .i(14, 1)
        .i(18, gameID);
    return u;
}

inline Table formationTable(std::initializer_list<Table> units) {
    Table units2;
    int k = 1;
    for (const Table& u : units) units2.h(k++, u);
    Table f;
    f.h(2, units2).i(3, 0).i(4, 0).i(5, -1).i(6, -1).i(7, 0);
    return f;
}

}  // namespace battletest
