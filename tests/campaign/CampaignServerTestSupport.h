#pragma once

// The campaign's screens against the development server on loopback with the
// sample world, on the harness's manual clock: a new account logged in
// through the real login screen. Every wait is bounded in frames and real
// time; pictures are checked against golden/.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "GoldenPicture.h"
#include "ContractsTestSupport.h"
#include "LocalGameServer.h"
#include "LoginThroughScreen.h"
#include "frontend/LoginExistingAccountScene.h"
#include "ui/ExtendedEditBox.h"
#include "profile/CatalogFiles.h"

#ifndef CAMPAIGN_WORLD_DIR
#error "CAMPAIGN_WORLD_DIR names the sample world"
#endif

namespace contractstest {

class CampaignServerTest : public ContractsTest {
protected:
    static constexpr int kMaxFrames = 60 * 120;
    static constexpr const char* kPassword = "maps-and-pins";

    explicit CampaignServerTest(bool draw = false) : ContractsTest(draw) {
        java_.defineCipher();
        char pattern[] = "/tmp/vosk-campaign-XXXXXX";
        if (::mkdtemp(pattern)) folder_ = pattern;
        const std::string folder = folder_;
        CatalogFiles::setCacheFolderProvider([folder] { return folder; });
        java_.define(javanames::kGameActivity, "initProductInfoWithID", "([Ljava/lang/String;[Ljava/lang/String;)V");
        java_.define(javanames::kGameActivity, "startInitialQueryOfIAP", "()V");
    }
    ~CampaignServerTest() override {
        ServerLib::purgeInstance();
        local_.stop();
        CatalogFiles::setCacheFolderProvider(nullptr);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    void SetUp() override {
        ServerLib::purgeInstance();
        std::string error;
        ASSERT_TRUE(local_.start(CAMPAIGN_WORLD_DIR, error)) << error;
        ASSERT_TRUE(ServerLib::getInstance()->replaceServerAddress(LoginExistingAccountScene::kLiveServerType,
                                                                   local_.address()));
    }
    devserver::ContractOperations& contracts() { return *local_.service().contracts(); }

    void liveFrame() {
        frame();
        local_.poll();
    }
    bool until(const std::function<bool()>& done) {
        for (int i = 0; i < kMaxFrames; ++i) {
            if (done()) return true;
            liveFrame();
        }
        return done();
    }
    void settle(int n = 40) {
        for (int i = 0; i < n; ++i) liveFrame();
    }
    void pass(double seconds) {
        harness_.advance(seconds);
        settle(4);
    }
    // Checks the running scene against golden/<name>.png.
    void snapshot(const std::string& name) {
        EXPECT_TRUE(testsupport::GoldenPicture(CAMPAIGN_GOLDEN_DIR, CAMPAIGN_SNAPSHOT_DIR).check(harness_, name));
    }
    // A new account in that tutorial state, logged in; its first screen up.
    MainMenuScene* logIn(const std::string& commander, int tutorialState = 0, bool campaignCompleted = false) {
        const std::string email = commander + "@example.com";
        EXPECT_EQ(local_.service().accounts().registerWithEmail(email, kPassword, commander), 1);
        userId_ = local_.service().accounts().userIdOfCommander(commander);
        local_.service().players()->setTutorialState(userId_, tutorialState);
        if (campaignCompleted) contracts().setCampaignCompleted(userId_);
        MainMenuScene* scene = testsupport::logInThroughScreen(
            harness_, email, kPassword, [this](const std::function<bool()>& done) { return until(done); },
            [this] { liveFrame(); });
        EXPECT_NE(scene, nullptr) << harness_.dump();
        settle();
        return scene;
    }

    std::string folder_;
    std::string userId_;
    LocalGameServer local_;
};

}  // namespace contractstest
