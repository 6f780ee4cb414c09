// The sample flows as a player goes through them against the development
// server in this process, with the sample world and the sample asset pack:
// the login screen, the campaign map and a contract's result, the store, the
// codex, the options, the banner editor, the lobby and a match in the battle,
// and the army screens as vosk-host --open puts them on.
// No screen may ask for a picture the pack lacks: each step fails on a
// missing file, a missing sprite frame or a sprite without its texture, and
// on the contract result's "not found" text. Snapshots go to the build tree.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>

#include "ScreenDriver.h"
#include "ScreenOpener.h"
#include "app/JavaNames.h"
#include "app/SettingsManager.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleScene.h"
#include "campaign/CodexMenuLayer.h"
#include "campaign/ContractResultLayer.h"
#include "campaign/ContractsLayer.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/TransitionScene.h"
#include "engine/UserDefault.h"
#include "engine/testing/Harness.h"
#include "frontend/CompanyStandardLayer.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/MainMenuScene.h"
#include "frontend/OptionsMenuLayer.h"
#include "frontend/StoreLayer.h"
#include "lobby/MultiplayerLayer.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/Bubble.h"
#include "ui/MessageBox.h"
#include "ui/Tab.h"

namespace {

constexpr int kMaxFrames = 60 * 120;
constexpr const char* kEmail = "wanderer@example.com";
constexpr const char* kPassword = "every-screen-once";

bool has(const std::string& text, const char* piece) { return text.find(piece) != std::string::npos; }

class SampleFlowsTest : public ::testing::Test, protected testsupport::ScreenDriver {
protected:
    SampleFlowsTest() : ScreenDriver(onAssets(FRONTEND_ASSETS_DIR), kMaxFrames) {
        java_.defineCipher();
        java_.define(javanames::kGameActivity, "showRatingAlert", "()V");
        java_.define(javanames::kGameActivity, "reportGooglePlayAchievement", "(Ljava/lang/String;)V");
        java_.define(javanames::kGameActivity, "reportGooglePlayIncrementalAchievement", "(Ljava/lang/String;I)V");
        java_.define(javanames::kGameActivity, "initProductInfoWithID", "([Ljava/lang/String;[Ljava/lang/String;)V");
        java_.define(javanames::kGameActivity, "startInitialQueryOfIAP", "()V");
        engine::UserDefault::getInstance()->setFolder(makeScratchFolder("vosk-flows"));
        startUpTheGame();
        comparePicturesWith(FRONTEND_GOLDEN_DIR, FRONTEND_SNAPSHOT_DIR);
    }
    ~SampleFlowsTest() override { resetProcessStateForTests(); }

    void SetUp() override {
        ASSERT_TRUE(startServer(FRONTEND_WORLD_DIR));
        ASSERT_EQ(local_.service().accounts().registerWithEmail(kEmail, kPassword, "Wanderer"), 1);
        // Past the tutorials, so the sidebar takes taps.
        local_.service().players()->setTutorialState(800);
    }
    void TearDown() override { stopServer(); }

    // The screen the sidebar button puts on, once the swap has run (and,
    // when asked, no request is pending).
    template <class Screen>
    Screen* openFromSidebar(MainMenuScene* scene, int button, bool settled = true) {
        engine::Node* node = engine::testing::Harness::findByTag(PlayerStatLayer::sharedLayer(), button);
        if (!node) return nullptr;
        tap(node);
        Screen* screen = nullptr;
        until(
            [&] { return (screen = dynamic_cast<Screen*>(scene->getMainLayer())) != nullptr && !(settled && busy()); });
        frames(30);
        return screen;
    }

    // What the step asked for and the pack lacks: log lines and what the
    // running scene shows.
    std::string missingPictures() const {
        std::string found;
        for (const auto& line : harness_.log()) {
            const std::string& t = line.text;
            if ((has(t, "missing file") && has(t, ".png")) || has(t, "no sprite frame named") ||
                has(t, "has no texture") || (has(t, "cannot load") && has(t, ".png")))
                found += line.tag + ": " + t + "\n";
        }
        std::istringstream tree(harness_.dump());
        for (std::string node; std::getline(tree, node);)
            if (has(node, "not found") || (has(node, "image=") && has(node, "\" missing"))) found += node + "\n";
        return found;
    }
    // Fails the step on a missing picture or a frame unlike its golden one,
    // and starts the next step's log.
    void step(const std::string& name) {
        EXPECT_EQ(missingPictures(), "") << "on the step " << name;
        snapshot("flow-" + name);
        harness_.clearLog();
    }
    MainMenuScene* logIn() {
        SettingsManager::sharedInstance()->setAutoLogin(true);
        MainMenuScene* scene = ScreenDriver::logIn(kEmail, kPassword);
        if (scene) until([&] { return mainMenu() != nullptr && !busy(); });
        frames(60);
        return mainMenu();
    }

    FakeJavaBackend java_;
};

TEST_F(SampleFlowsTest, TheMainMenuScreensShowOnlyPicturesOfThePack) {
    MainMenuScene* scene = logIn();
    ASSERT_NE(scene, nullptr) << harness_.dump();
    step("main-menu");

    auto* map = openFromSidebar<ContractsLayer>(scene, PlayerStatLayer::PSLButtonCampaign);
    ASSERT_NE(map, nullptr) << harness_.dump();
    step("campaign-map");
    ASSERT_NE(map->pinWithId(108), nullptr);
    harness_.tap(centre(map->pinWithId(108)));
    ASSERT_TRUE(until([&] { return map->getBubble() && map->getBubble()->getTag() == 108; }));
    frames(40);
    step("contract-bubble");
    engine::Node* accept = harness_.find({ContractsLayer::kAcceptMenuTag, ContractsLayer::kAcceptItemTag}, map);
    ASSERT_NE(accept, nullptr);
    harness_.tap(centre(accept));
    auto panel = [&] {
        return dynamic_cast<ContractResultLayer*>(map->getChildByTag(ContractsLayer::kResultPanelTag));
    };
    ASSERT_TRUE(until([&] { return panel() && panel()->isVisible() && !busy(); })) << harness_.dump();
    frames(40);
    EXPECT_FALSE(panel()->isPictureMissing());
    step("contract-result");

    auto* codex = openFromSidebar<CodexMenuLayer>(scene, PlayerStatLayer::PSLButtonCodex);
    ASSERT_NE(codex, nullptr) << harness_.dump();
    step("codex");

    auto* options = openFromSidebar<OptionsMenuLayer>(scene, PlayerStatLayer::PSLButtonOptions);
    ASSERT_NE(options, nullptr) << harness_.dump();
    for (const auto& [tab, name] :
         {std::pair{OptionsMenuLayer::Gameplay, "options-gameplay"},
          std::pair{OptionsMenuLayer::Audio, "options-audio"}, std::pair{OptionsMenuLayer::Account, "options-account"},
          std::pair{OptionsMenuLayer::Credits, "options-credits"}}) {
        harness_.tap(centre(options->getTab(tab)->getCenterNode()));
        frames(20);
        step(name);
    }

    auto* banner = openFromSidebar<CompanyStandardLayer>(scene, PlayerStatLayer::PSLButtonCompanyBanner);
    ASSERT_NE(banner, nullptr) << harness_.dump();
    step("banner-editor");

    // Last: the store asks the device's store for its prices, and its busy
    // layer may stay over the sidebar.
    ASSERT_NE(openFromSidebar<StoreLayer>(scene, PlayerStatLayer::PSLButtonStore, false), nullptr) << harness_.dump();
    step("store");
}

TEST_F(SampleFlowsTest, TheLobbyAndAMatchInTheBattleShowOnlyPicturesOfThePack) {
    MainMenuScene* scene = logIn();
    ASSERT_NE(scene, nullptr) << harness_.dump();
    auto* lobby = openFromSidebar<MultiplayerLayer>(scene, PlayerStatLayer::PSLButtonMultiplayer);
    ASSERT_NE(lobby, nullptr) << harness_.dump();
    step("lobby");
    for (const auto& [tab, name] :
         {std::pair{GamesFilterWaiting, "lobby-waiting"}, std::pair{GamesFilterCompleted, "lobby-completed"},
          std::pair{GamesFilterInProgress, "lobby-in-progress"}}) {
        harness_.tap(centre(lobby->getTab(tab)->getCenterNode()));
        frames(20);
        step(name);
    }

    ASSERT_GT(lobby->getViewButtons()->count(), 0u) << harness_.dump();
    harness_.tap(centre(static_cast<engine::Node*>(lobby->getViewButtons()->objectAtIndex(0))));
    frames(5);
    ASSERT_NE(shownBox(), nullptr) << harness_.dump();
    harness_.tap(centre(shownBox()->getButton2()));
    ASSERT_TRUE(until([&] { return harness_.runningScene()->getChildByTag(BattleScene::kLayerTag) != nullptr; }))
        << harness_.dump();
    auto* battle = static_cast<BattleScene*>(harness_.runningScene()->getChildByTag(BattleScene::kLayerTag));
    until([&] { return !busy(); });
    frames(240);
    ASSERT_EQ(harness_.runningScene()->getChildByTag(BattleScene::kLayerTag), battle);
    step("battle");
}

TEST_F(SampleFlowsTest, TheArmyScreensShowOnlyPicturesOfThePack) {
    MainMenuScene* scene = logIn();
    ASSERT_NE(scene, nullptr) << harness_.dump();
    step("army-main-menu");
    for (const char* name : {"divisions", "pickers:108", "pickers:107", "article", "brigade:3:203", "recruiting"}) {
        ScreenOpener opener;
        ASSERT_TRUE(opener.parse(name)) << name;
        ASSERT_TRUE(until([&] { return opener.step(); })) << name;
        until([&] { return !busy(); });
        frames(60);
        std::string file = name;
        for (char& c : file)
            if (c == ':') c = '-';
        step("army-" + file);
    }
}

}  // namespace
