#pragma once

// The campaign's screens against the development server on loopback with the
// sample world, on the harness's manual clock: a new account logged in
// through the real login screen. Every wait is bounded in frames; pictures
// are checked against golden/.
#include <functional>
#include <string>

#include "ContractsTestSupport.h"
#include "frontend/LoginExistingAccountScene.h"

#ifndef CAMPAIGN_WORLD_DIR
#error "CAMPAIGN_WORLD_DIR names the sample world"
#endif

namespace contractstest {

class CampaignServerTest : public ContractsTest {
protected:
    static constexpr int kMaxFrames = 60 * 120;
    static constexpr const char* kPassword = "maps-and-pins";

    explicit CampaignServerTest(bool draw = false) : ContractsTest(draw, kMaxFrames) {
        java_.defineCipher();
        makeScratchFolder("vosk-campaign");
        cacheCatalogsInScratchFolder();
        java_.define(javanames::kGameActivity, "initProductInfoWithID", "([Ljava/lang/String;[Ljava/lang/String;)V");
        java_.define(javanames::kGameActivity, "startInitialQueryOfIAP", "()V");
        comparePicturesWith(CAMPAIGN_GOLDEN_DIR, CAMPAIGN_SNAPSHOT_DIR);
    }
    void SetUp() override {
        ServerLib::purgeInstance();
        ASSERT_TRUE(startServer(CAMPAIGN_WORLD_DIR));
    }
    void TearDown() override { stopServer(); }
    devserver::ContractOperations& contracts() { return *local_.service().contracts(); }

    void pass(double seconds) {
        harness_.advance(seconds);
        settle(4);
    }
    // A new account in that tutorial state, logged in; its first screen up.
    MainMenuScene* logIn(const std::string& commander, int tutorialState = 0, bool campaignCompleted = false) {
        const std::string email = commander + "@example.com";
        EXPECT_EQ(local_.service().accounts().registerWithEmail(email, kPassword, commander), 1);
        userId_ = local_.service().accounts().userIdOfCommander(commander);
        local_.service().players()->setTutorialState(userId_, tutorialState);
        if (campaignCompleted) contracts().setCampaignCompleted(userId_);
        MainMenuScene* scene = ScreenDriver::logIn(email, kPassword);
        EXPECT_NE(scene, nullptr) << harness_.dump();
        settle();
        return scene;
    }

    std::string userId_;
};

}  // namespace contractstest
