/*
 * Signs a player in and opens a match through the real client calls, so that a test starts with a
 * loaded battle scene. Requests report to one Opener, which counts the answers; signIn and
 * openMatch note the count, send, and step frames until it has grown. A test calls signIn first,
 * then openMatch, and goes on with the scene it returns. The remaining helpers read the scene's
 * state or tap its nodes as a player would.
 */
#pragma once

// Matches opened as a person would against the development server in this
// process: signed in through ServerLib, the get-match reply pushed as the
// lobby does, the turn cycle stepped on the harness's manual clock with every
// loop bounded in frames.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include "BattleSceneTestSupport.h"
#include "app/SettingsManager.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BrigadeSelectionLayer.h"
#include "battle/model/CommandID.h"
#include "battle/model/OrdersTable.h"
#include "devserver/ops/MatchOperations.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "net/game/ServerLib.h"
#include "profile/Division.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"

namespace battletest {

// Used both to start the server and to choose the client's server type; the two must agree for the
// calls to arrive.
constexpr int kServerType = 2;

// Waiting goes by the count and not by the return code, because two answers in a row may carry the
// same code. Only the last code is kept.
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
    // The scene is pushed only for code 1, so after a refused request the lobby scene is still the
    // running one.
    void onMatch(engine::Ref* object) {
        onAnswer(object);
        auto* op = static_cast<SentOperation*>(object);
        if (op->returnCode == 1) engine::Director::sharedDirector()->pushScene(BattleScene::scene(op));
    }
};

class ServerMatchTest : public SceneTest {
protected:
    ServerMatchTest() : SceneTest(false) {}
    // The player id is set to 0 first because the stat layer is shared between tests; signIn's
    // last check could otherwise pass on an id left from an earlier one.
    void SetUp() override {
        java_.defineCipher();
        PlayerStatLayer::sharedLayer()->setPlayerID(0);
        ASSERT_TRUE(startServer(BATTLE_WORLD_DIR, kServerType));
        SettingsManager::sharedInstance()->setServerType(kServerType);
        opener_ = new Opener();
        harness().runScene(engine::Scene::create());  // the lobby below the battle
    }
    // The server is stopped before the test gives up its reference to the object that receives the
    // answers. The pointer is null when SetUp ended before creating it.
    void TearDown() override {
        stopServer();
        if (opener_) opener_->release();
    }

    // Each call waits for the one before it, since the login needs the account and the stats need
    // the login. A failed ASSERT leaves only this method, and the test that called it goes on.
    void signIn() {
        ServerLib* lib = ServerLib::getInstance();
        int n = opener_->answers;
        lib->callRegisterOperationWithCommanderName("", "marshal@example.com", "iron-and-marrow", opener_,
                                                    engine::callfuncO_selector(&Opener::onAnswer));
        ASSERT_TRUE(until([&] { return opener_->answers > n; }));
        n = opener_->answers;
        lib->callLoginOperation("marshal@example.com", "iron-and-marrow", opener_,
                                engine::callfuncO_selector(&Opener::onAnswer));
        ASSERT_TRUE(until([&] { return opener_->answers > n; }));
        n = opener_->answers;
        lib->callRetrieveStat(opener_, engine::callfuncO_selector(&Opener::onStats));
        ASSERT_TRUE(until([&] { return opener_->answers > n; }));
        ASSERT_EQ(opener_->returnCode, 1);
        // The id the client took from the stats must equal the one the server derives from the
        // user id.
        ASSERT_EQ(PlayerStatLayer::sharedLayer()->getPlayerID(), devserver::MatchOperations::playerIdOf(user()));
    }
    std::string user() { return SettingsManager::sharedInstance()->ZKNUserId(); }
    devserver::MatchOperations& matches() { return *local_.service().matches(); }

    // There are two waits, one for the answer and one for the scene to finish loading. Null is
    // returned with a failure already recorded, so a caller has to check before using the scene.
    BattleScene* openMatch(int matchId) {
        const int n = opener_->answers;
        ServerLib::getInstance()->callMatchGet(matchId, opener_, engine::callfuncO_selector(&Opener::onMatch));
        if (!until([&] { return opener_->answers > n; }) || opener_->returnCode != 1) {
            ADD_FAILURE() << "no match " << matchId;
            return nullptr;
        }
        BattleScene* scene = nullptr;
        // The scene is looked up again in each frame because the pushed one need not be running
        // yet.
        until([&] {
            engine::Scene* running = harness().runningScene();
            scene = running ? dynamic_cast<BattleScene*>(running->getChildByTag(BattleScene::kLayerTag)) : nullptr;
            return scene && scene->hasLoadedOnce();
        });
        if (!scene) ADD_FAILURE() << "no battle\n" << harness().dump();
        return scene;
    }

    // The command phase ready for orders: the rows in and their menus on.
    static bool commandPhaseReady(BattleScene* scene) {
        return scene->getBattleScenePhase() == BattleScenePhaseCommand && !scene->camera().inputLocked &&
               scene->areHUDButtonsShown() && scene->getTopRow()->getNumberOfRunningActions() == 0;
    }

    // On the node's spot, shown or not: the suites also tap where a button
    // is yet to come.
    void tapNode(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        // The frame after the tap lets its effect happen before the caller looks.
        harness().tap(centre(node));
        frame();
    }
    BrigadeSelectionLayer* picker() {
        engine::Scene* running = harness().runningScene();
        if (!running) return nullptr;
        for (engine::Node* child : running->getChildren())
            if (auto* layer = dynamic_cast<BrigadeSelectionLayer*>(child)) return layer;
        return nullptr;
    }
    static bool busy(BattleScene* scene) { return KVGlobals::isBusyLayerOfFirstSceneParentVisible(scene); }

    // Submit, then the prompt's Yes.
    void submit(BattleScene* scene) {
        // The prompt must be gone after the tap on Yes, which is its second button.
        ASSERT_TRUE(scene->isSubmitEnabled());
        tapNode(scene->getSubmitButton());
        ASSERT_NE(messageBox(), nullptr) << "the prompt";
        tapNode(messageBox()->getButton2());
        EXPECT_EQ(messageBox(), nullptr);
    }

    FakeJavaBackend java_;
    // Holds the reference from new, which TearDown releases.
    Opener* opener_ = nullptr;
};

}  // namespace battletest
