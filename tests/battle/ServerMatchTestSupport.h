#pragma once

// Matches opened as a person would against the development server in this
// process: signed in through ServerLib, the get-match reply pushed as the
// lobby does, the turn cycle stepped on the harness's manual clock with every
// loop bounded in frames.
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <memory>
#include "BattleSceneTestSupport.h"
#include "app/SettingsManager.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BrigadeSelectionLayer.h"
#include "battle/model/CommandID.h"
#include "battle/model/OrdersTable.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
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

class ServerMatchTest : public SceneTest {
protected:
    ServerMatchTest() : SceneTest(false) {}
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
        harness().runScene(engine::Scene::create());  // the lobby below the battle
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
    bool until(const std::function<bool()>& done, int maxFrames = 60 * 60) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    void signIn() {
        ServerLib* lib = ServerLib::getInstance();
        int n = opener_->answers;
        lib->callRegisterOperationWithCommanderName("", "marshal@example.com", "iron-and-marrow", opener_,
                                                    engine::callfuncO_selector(&Opener::onAnswer));
        ASSERT_TRUE(until([&] { return opener_->answers > n; }));
        n = opener_->answers;
        lib->callLoginOperation("marshal@example.com", "iron-and-marrow", opener_, engine::callfuncO_selector(&Opener::onAnswer));
        ASSERT_TRUE(until([&] { return opener_->answers > n; }));
        n = opener_->answers;
        lib->callRetrieveStat(opener_, engine::callfuncO_selector(&Opener::onStats));
        ASSERT_TRUE(until([&] { return opener_->answers > n; }));
        ASSERT_EQ(opener_->returnCode, 1);
        ASSERT_EQ(PlayerStatLayer::sharedLayer()->getPlayerID(), devserver::MatchOperations::playerIdOf(user()));
    }
    std::string user() { return SettingsManager::sharedInstance()->ZKNUserId(); }
    devserver::MatchOperations& matches() { return *service_.matches(); }

    BattleScene* openMatch(int matchId) {
        const int n = opener_->answers;
        ServerLib::getInstance()->callMatchGet(matchId, opener_, engine::callfuncO_selector(&Opener::onMatch));
        if (!until([&] { return opener_->answers > n; }) || opener_->returnCode != 1) {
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

    // The command phase ready for orders: the rows in and their menus on.
    static bool commandPhaseReady(BattleScene* scene) {
        return scene->getBattleScenePhase() == BattleScenePhaseCommand && !scene->camera().inputLocked &&
               scene->areHUDButtonsShown() && scene->getTopRow()->getNumberOfRunningActions() == 0;
    }

    void tapNode(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const engine::Rect box = node->getBoundingBox();
        const engine::Point centre(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
        harness().tap(node->getParent()->convertToWorldSpace(centre));
        frame();
    }
    MessageBox* messageBox() {
        engine::Scene* running = harness().runningScene();
        if (!running) return nullptr;
        for (engine::Node* child : running->getChildren())
            if (auto* box = dynamic_cast<MessageBox*>(child)) return box;
        return nullptr;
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
        ASSERT_TRUE(scene->isSubmitEnabled());
        tapNode(scene->getSubmitButton());
        ASSERT_NE(messageBox(), nullptr) << "the prompt";
        tapNode(messageBox()->getButton2());
        EXPECT_EQ(messageBox(), nullptr);
    }

    FakeJavaBackend java_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
    Opener* opener_ = nullptr;
};

}  // namespace battletest
