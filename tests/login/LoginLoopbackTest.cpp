// The login sequence end to end: the existing-account screen logs in by
// itself against the development server with the sample world, both in this
// process on 127.0.0.1 and on the harness's manual clock. Every loop is
// bounded in frames.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "LoginTestSupport.h"
#include "battle/BattleTutorialPhase.h"
#include "campaign/ContractsLayer.h"
#include "frontend/LoginSetUsername.h"
#include "frontend/MainMenuScene.h"
#include "lobby/MultiplayerLayer.h"
#include "profile/AbilityData.h"
#include "profile/AdvisorsData.h"
#include "profile/AttachmentData.h"
#include "profile/BrigadeData.h"
#include "profile/BrigadeRank.h"
#include "profile/DivisionUnlockData.h"
#include "profile/IAPProduct.h"
#include "profile/MedalData.h"
#include "profile/PlayerLevelData.h"
#include "profile/TraitsData.h"
#include "profile/UnitData.h"

#ifndef LOGIN_WORLD_DIR
#error "LOGIN_WORLD_DIR names the development server's sample world"
#endif

namespace logintest {
namespace {

// 5400 frames, the limit the fixture gets for its waits. A login that hangs then fails the test
// instead of blocking the run.
constexpr int kMaxFrames = 60 * 90;
constexpr const char* kEmail = "commander@example.com";
constexpr const char* kPassword = "marrow-and-iron";

// The eleven catalogs' data versions as the client holds them.
std::vector<int> heldVersions() {
    // The order is fixed so that two results can be compared slot by slot. A catalog added here
    // also belongs in loadAllFromCache(), or its version will not come back after a reset.
    return {BrigadeRank::getDataVersion(),        IAPProduct::getDataVersion(),      BrigadeData::getDataVersion(),
            UnitData::getDataVersion(),           AbilityData::getDataVersion(),     AttachmentData::getDataVersion(),
            DivisionUnlockData::getDataVersion(), PlayerLevelData::getDataVersion(), MedalData::getDataVersion(),
            TraitsData::getDataVersion(),         AdvisorsData::getDataVersion()};
}
// Reads the catalogs back from their cache files. It proves something only after
// resetCatalogsInMemory(); otherwise the versions could be left over from the login.
void loadAllFromCache() {
    BrigadeRank::loadDataFromFile();
    IAPProduct::loadDataFromFile();
    BrigadeData::loadDataFromFile();
    UnitData::loadDataFromFile();
    AbilityData::loadDataFromFile();
    AttachmentData::loadDataFromFile();
    DivisionUnlockData::loadDataFromFile();
    PlayerLevelData::loadDataFromFile();
    MedalData::loadDataFromFile();
    TraitsData::loadDataFromFile();
    AdvisorsData::loadDataFromFile();
}

class LoginLoopbackTest : public LoginTest {
protected:
    LoginLoopbackTest() : LoginTest(kMaxFrames) {}
    void SetUp() override {
        // The server must run before the account can be registered on it, and the settings must
        // hold the same email and password. A fatal failure here skips the test body.
        ASSERT_TRUE(startServer(LOGIN_WORLD_DIR));
        ASSERT_EQ(local_.service().accounts().registerWithEmail(kEmail, kPassword, ""), 1);
        SettingsManager* settings = SettingsManager::sharedInstance();
        settings->setZKNEmail(kEmail);
        settings->setZKNPass(kPassword);
        // No test types or taps anything on the login screen, so this setting is what starts the
        // login.
        settings->setAutoLogin(true);
    }
    // The framework calls this even when SetUp() or the test stopped at a failed assertion, so the
    // server does not outlive its test.
    void TearDown() override { stopServer(); }

    // Logs in from a new existing-account screen and waits for the scene
    // that replaces it; null when none came.
    engine::Scene* logIn() {
        harness().runScene(LoginExistingAccountScene::scene());
        engine::Scene* login = harness().runningScene();
        // The fade has ended when the new scene runs on its own.
        const bool left = until([&] {
            engine::Scene* running = harness().runningScene();
            // A transition counts as a running scene of its own, so a scene other than the login
            // one is not enough. The stack must also be back to one scene.
            return running != login && !dynamic_cast<engine::TransitionScene*>(running) &&
                   harness().director().getSceneStackSize() == 1;
        });
        return left ? harness().runningScene() : nullptr;
    }
    // Counts matching log lines since the start of the test, not of the latest login. Tests that
    // log in twice therefore compare differences.
    int sentCount(int code) { return harness().logCount("send operation " + std::to_string(code) + " request"); }
};

TEST_F(LoginLoopbackTest, ALoginPatchesTheCatalogsLoadsTheAccountAndOpensTheFirstScreen) {
    // Cleared first, so the 300 expected after the login can only have come from the server.
    PlayerStatLayer::sharedLayer()->tutorialState = 0;
    engine::Scene* first = logIn();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sentCount(OpCode::LoginOperation), 1);
    EXPECT_EQ(sentCount(OpCode::PatchList), 1);
    const int patches = sentCount(OpCode::PatchBrigadeRanks) + sentCount(OpCode::PatchIapList) +
                        sentCount(OpCode::PatchBrigadeList) + sentCount(OpCode::PatchUnitList) +
                        sentCount(OpCode::PatchAbilityList) + sentCount(OpCode::PatchAttachmentList) +
                        sentCount(OpCode::PatchDivisionPrice) + sentCount(OpCode::PatchPlayerLvl) +
                        sentCount(OpCode::PatchMedalList) + sentCount(OpCode::PatchCommanderTraits) +
                        sentCount(OpCode::PatchAdvisors);
    EXPECT_EQ(patches, 11);  // an empty cache: every catalog
    // These must each go out at least once; a repeat is allowed, unlike the login and the patch
    // list above.
    for (int code : {OpCode::RetrieveStat, OpCode::GetContracts, OpCode::GetAllIAPPurchased, OpCode::BannerRetrieve,
                     OpCode::BannerRetrieveItems, OpCode::MatchMakingGameListRefresh, OpCode::IAPGetPurchasableItems})
        EXPECT_GE(sentCount(code), 1) << code;
    EXPECT_FALSE(harness().logContains(kPassword));
    // Each connection agreed on a key before its first request.
    EXPECT_GE(local_.transport().stats().keyExchanges, 1);
    // Equal counts mean no session was opened without its key exchange.
    EXPECT_EQ(local_.transport().stats().keyExchanges, local_.transport().stats().sessionsOpened);

    // Every catalog is cached at the server's version.
    const std::vector<int> patched = heldVersions();
    // Without this check, catalogs that were never loaded could compare equal further down and
    // hide a failed patch.
    for (int v : patched) EXPECT_GT(v, 0);
    // Empties the memory, so the versions read next can come only from the files the login wrote.
    resetCatalogsInMemory();
    loadAllFromCache();
    EXPECT_EQ(heldVersions(), patched);

    // The world's player is in the campaign tutorial.
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->tutorialState, 300);
    EXPECT_FALSE(PlayerStatLayer::sharedLayer()->getCommanderName().empty());
    auto* menu = dynamic_cast<MainMenuScene*>(first);
    ASSERT_NE(menu, nullptr);
    auto* map = dynamic_cast<ContractsLayer*>(menu->getMainLayer());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getPinId(), LoginSequence::kCampaignTutorialPin);

    // A second login finds its cache current and sends no patch; a corrupt
    // cache file is fetched again.
    const int unitPatches = sentCount(OpCode::PatchUnitList);
    const int medalPatches = sentCount(OpCode::PatchMedalList);
    // Only the unit file is damaged. The medal file stays intact and shows that a good cache is
    // not fetched again. The reset below makes the second login read both from disk.
    writeWhole(cacheFolder() + "/UnitData.dat", "1\n9999\nnot a count\n");
    resetCatalogsInMemory();
    ASSERT_NE(logIn(), nullptr);
    EXPECT_EQ(sentCount(OpCode::PatchMedalList), medalPatches);
    EXPECT_EQ(sentCount(OpCode::PatchUnitList), unitPatches + 1);
    // Loading once more shows that the fetched unit catalog also replaced the damaged file, and
    // not just the data in memory.
    resetCatalogsInMemory();
    loadAllFromCache();
    EXPECT_EQ(heldVersions(), patched);
}

TEST_F(LoginLoopbackTest, EachTutorialStateOpensItsFirstScreen) {
    const int states[] = {100, 200, 300, 0};
    for (int state : states) {
        SCOPED_TRACE(state);
        // Set on the server's side before logging in; the client has to learn it through the
        // login, which the comparison below confirms.
        local_.service().players()->setTutorialState(state);
        engine::Scene* first = logIn();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(PlayerStatLayer::sharedLayer()->tutorialState, state);
        // Null when the first scene is not the main menu. Only the states 300 and 0 need it; 100
        // and 200 look for a tagged layer directly on the scene.
        auto* menu = dynamic_cast<MainMenuScene*>(first);
        switch (state) {
            case 100:
                // The cast passes a null child on as null, so a missing layer and one of the wrong
                // type both fail here.
                EXPECT_NE(dynamic_cast<LoginSetUsername*>(first->getChildByTag(LoginSetUsername::kLayerTag)), nullptr);
                break;
            case 200:
                EXPECT_NE(dynamic_cast<BattleTutorialPhase*>(first->getChildByTag(BattleTutorialPhase::kLayerTag)),
                          nullptr);
                break;
            case 300: {
                ASSERT_NE(menu, nullptr);
                auto* map = dynamic_cast<ContractsLayer*>(menu->getMainLayer());
                ASSERT_NE(map, nullptr);
                EXPECT_EQ(map->getPinId(), LoginSequence::kCampaignTutorialPin);
                break;
            }
            default:
                // State 0, the last in the list, ends up here: no tutorial step is open, and the
                // menu shows the multiplayer layer.
                ASSERT_NE(menu, nullptr);
                EXPECT_NE(dynamic_cast<MultiplayerLayer*>(menu->getMainLayer()), nullptr);
                break;
        }
    }
}

}  // namespace
}  // namespace logintest
