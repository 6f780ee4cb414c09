// The login sequence against the scripted server: the protocol check, the
// patch stage, the account stage, the first screen per tutorial state, and
// every way a stage fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "LoginTestSupport.h"
#include "battle/BattleTutorialPhase.h"
#include "campaign/ContractsLayer.h"
#include "frontend/LoginSetUsername.h"
#include "frontend/MainMenuScene.h"
#include "lobby/MultiplayerLayer.h"
#include "net/game/OperationTable.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/OperationResponse.h"
#include "profile/BrigadeRank.h"
#include "profile/MedalData.h"
#include "profile/UnitData.h"

namespace logintest {
namespace {

// The codes stand in the order the sequence sends them, because the first test compares this list
// with the sent requests one by one. Its size is also the reply count the login waits for, so a
// change here has to go together with the literal 7 and 6 in the tests below.
const std::vector<unsigned char> kAccountCodes = {
    OpCode::RetrieveStat,           OpCode::GetContracts,        OpCode::GetAllIAPPurchased,
    OpCode::BannerRetrieve,         OpCode::BannerRetrieveItems, OpCode::MatchMakingGameListRefresh,
    OpCode::IAPGetPurchasableItems,
};

// Each test scripts the patch list itself; only the account stage is answered in advance. A test
// then changes the few answers it is about, calls start() and runs frames until the sequence
// settles or stops.
class LoginSequenceTest : public LoginTest {
protected:
    // The base class is built first, so the game is started and the login screen is on stage
    // before the scripted connection is installed.
    LoginSequenceTest() : server_(ScriptedConnection::install()) {
        // start() enters the sequence behind the login request, so the session key and user id a
        // login answer would bring are set by hand.
        SettingsManager::sharedInstance()->setZKNSessionKey("sk-2231");
        SettingsManager::sharedInstance()->setZKNUserId("4711");
        answerAccount(0);
    }

    // Every account request answers with success and a reply its parser
    // takes; the stat reply carries the tutorial state.
    void answerAccount(int tutorialState, bool campaignCompleted = false) {
        // Scripting a code again replaces its earlier answer or silence. The table-driven tests
        // rely on this to get back to seven good answers before each case.
        for (unsigned char code : kAccountCodes)
            server_.answer(
                code, 1,
                code == OpCode::RetrieveStat ? statReply(tutorialState, campaignCompleted) : accountReply(code));
    }

    // Begins at the patch list with the test screen as target and OnPatchList as callback, so
    // everything after that answer is the sequence's own doing.
    void start() { ServerLib::getInstance()->callPatchList(screen(), patchListCallback()); }
    // The scripted answers first, then the frame.
    void frame() override {
        ServerLib::getInstance()->update();
        harness().step();
    }
    // Sums over the whole test, not since the last start(). A zero in a later case of a loop
    // therefore also covers the cases before it.
    std::size_t accountRequestsSent() const {
        std::size_t n = 0;
        for (unsigned char code : kAccountCodes) n += server_.sentCount(code);
        return n;
    }

    // A reference to the installed connection, which the fixture does not own.
    ScriptedConnection& server_;
};

TEST_F(LoginSequenceTest, AProtocolAloneGoesStraightToTheAccountRequests) {
    // Kind 1 is the protocol entry and 9 is the version that passes; the mismatch test below uses
    // 10 and 8. With no catalog entry there is nothing to patch.
    server_.answer(OpCode::PatchList, 1, patchList({{1, 9}}));
    // Holding back one answer keeps the sequence from finishing, so the login scene and its
    // counters can still be examined after the other six have come in.
    server_.silence(OpCode::RetrieveStat);
    start();
    frames(3);
    // The expected count is fixed as the stage begins, not built up as replies arrive.
    EXPECT_EQ(screen()->getExpectedReplies(), 7);
    EXPECT_EQ(busyText(), text("Login", "RetrievingCommander"));
    EXPECT_TRUE(busyAnimationShown());
    frames(20);
    // Sent together: nothing waits for an answer.
    EXPECT_EQ(accountRequestsSent(), 7u);
    const std::vector<RT::OperationRequest>& sent = server_.sent();
    ASSERT_GE(sent.size(), 8u);
    // sent[0] is the patch list request, hence the offset of one and the minimum of 8 requests, 1
    // + 7, asserted above.
    for (std::size_t i = 0; i < kAccountCodes.size(); ++i) EXPECT_EQ(sent[i + 1].getOperationCode(), kAccountCodes[i]);
    EXPECT_EQ(screen()->getRepliesDone(), 6);
    EXPECT_EQ(UnitData::getDataVersion(), 0);  // no catalog loaded
    EXPECT_EQ(harness().runningScene(), loginScene());
}

TEST_F(LoginSequenceTest, OutdatedCatalogsArePatchedOneAfterAnotherAndCached) {
    // The protocol entry after the catalogs still gates them; a current
    // cache is not patched.
    writeCache<MedalData>(4);
    // Kinds 2, 5, 10 and 11 are brigade ranks, units, medals and commander traits. Medals are
    // listed at 4 and cached at 4, so they drop out, and 99 matches no catalog and is passed over.
    // That leaves three patches, the total in the progress texts.
    server_.answer(OpCode::PatchList, 1, patchList({{2, 3}, {5, 7}, {10, 4}, {11, 2}, {99, 1}, {1, 9}}));
    server_.answer(OpCode::PatchBrigadeRanks, 1, catalogReply(3));
    server_.answer(OpCode::PatchUnitList, 1, catalogReply(7));
    server_.answer(OpCode::PatchCommanderTraits, 1, catalogReply(2));
    // Without a delay a patch could be asked for and answered between two looks at the busy text,
    // and a progress step would go unrecorded.
    server_.setAnswerDelay(4);
    start();

    std::vector<std::string> progress;
    // Ends with the first account request, which marks the end of the patch stage. The limit of 80
    // frames turns a stuck stage into a failed comparison instead of an endless loop.
    for (int i = 0; i < 80 && accountRequestsSent() == 0; ++i) {
        frames(1);
        // Only changes are recorded, so the list does not depend on how many frames each text
        // stays up.
        if (progress.empty() || progress.back() != busyText()) progress.push_back(busyText());
        // The connection holds every request while a patch is awaited.
        EXPECT_LE(server_.waitingAnswers(), 1u);
    }
    const std::vector<std::string> expected = {
        text("Login", "CheckingForPatches"),
        format(text("Login", "DownloadingPatches"), 0, 3),
        format(text("Login", "DownloadingPatches"), 1, 3),
        format(text("Login", "DownloadingPatches"), 2, 3),
        text("Login", "RetrievingCommander"),
    };
    // The screen shows the login's busy text until the patch list answers.
    progress.erase(progress.begin());
    // Both sides leave out the first text, so four are compared: 0, 1 and 2 of 3, then the account
    // text. The number counts finished patches, and the third one leads straight on, so "3 of 3"
    // does not appear.
    EXPECT_EQ(progress, std::vector<std::string>(expected.begin() + 1, expected.end()));
    EXPECT_EQ(server_.sentCount(OpCode::PatchBrigadeRanks), 1u);
    EXPECT_EQ(server_.sentCount(OpCode::PatchUnitList), 1u);
    EXPECT_EQ(server_.sentCount(OpCode::PatchMedalList), 0u);
    EXPECT_EQ(server_.sentCount(OpCode::PatchCommanderTraits), 1u);
    EXPECT_EQ(MedalData::getDataVersion(), 4);  // read from its cache

    // Each patch went to its cache file.
    for (auto [catalog, version] : {std::pair{&BrigadeRank::getDataVersion, 3}, {&UnitData::getDataVersion, 7}}) {
        EXPECT_EQ(catalog(), version);
    }
    // Memory is emptied first, so the 7 read afterwards can only come from the file the patch
    // wrote.
    GameDataCatalog<UnitData>::clear();
    ASSERT_TRUE(UnitData::loadDataFromFile());
    EXPECT_EQ(UnitData::getDataVersion(), 7);
}

TEST_F(LoginSequenceTest, AProtocolMismatchStopsBeforeAnyCatalog) {
    const struct {
        int protocol;
        const char* key;
    } cases[] = {{10, "ClientUpdateNeeded"}, {8, "ServerUpdateNeeded"}};
    // The listed version is measured against 9: 10 means the client is behind, 8 means the server
    // is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A cache at version 1 gives the sequence something to load, and the list's unit entry at
        // 3 gives it something to patch. The version still being 0 afterwards shows that neither
        // was begun.
        writeCache<UnitData>(1);
        GameDataCatalog<UnitData>::clear();
        server_.answer(OpCode::PatchList, 1, patchList({{1, c.protocol}, {5, 3}}));
        start();
        frames(4);
        MessageBox* box = shownBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(boxText(box), text("Login", c.key));
        EXPECT_EQ(busyText(), "");
        EXPECT_FALSE(busyAnimationShown());
        EXPECT_EQ(UnitData::getDataVersion(), 0);  // not even loaded
        EXPECT_EQ(server_.sentCount(OpCode::PatchUnitList), 0u);
        EXPECT_EQ(accountRequestsSent(), 0u);

        // Dismissed: the login screen is usable again.
        const int enabledBefore = screen()->enabled;
        tapButton1(box);
        EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen()));
        // The same screen serves both cases and its counter keeps growing, so the check is on the
        // difference, not on a fixed value.
        EXPECT_EQ(screen()->enabled, enabledBefore + 1);
        harness().step();
    }
}

TEST_F(LoginSequenceTest, PatchListFailuresShowTheirBox) {
    const struct {
        short code;
        std::string text;
    } cases[] = {
        {-100, text("Login", "TokenInvalid")},
        {-1, text("Login", "PatchRetrieveFailed")},
        // Not a code of the patch list: the login would wait for ever.
        {7, text("Login", "PatchRetrieveFailed")},
    };
    // Only the return code differs between the cases, since the answers carry no table. Code -100
    // gets the token text, and both the known and the unknown failure get the general one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        server_.answer(OpCode::PatchList, c.code);
        start();
        frames(4);
        MessageBox* box = shownBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(boxText(box), c.text);
        EXPECT_EQ(accountRequestsSent(), 0u);
        tapButton1(box);
        harness().step();
        EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen()));
    }
}

TEST_F(LoginSequenceTest, FailingPatchesShowOneBoxAndTheStageStops) {
    // Three patches are due, in the order brigade ranks, units, medals: the first and last fail
    // and the middle one succeeds.
    server_.answer(OpCode::PatchList, 1, patchList({{1, 9}, {2, 3}, {5, 3}, {10, 2}}));
    server_.answer(OpCode::PatchBrigadeRanks, -1);
    server_.answer(OpCode::PatchUnitList, 1, catalogReply(3));
    server_.answer(OpCode::PatchMedalList, 12);  // no case of its own: a failure too
    start();
    frames(20);
    EXPECT_EQ(boxCount(), 1);
    ASSERT_NE(shownBox(), nullptr);
    // The first failure supplies the text; the later medal failure must not replace it or add a
    // second box.
    EXPECT_EQ(boxText(shownBox()), text("Login", "PatchBrigadeRankFailed"));
    EXPECT_EQ(busyText(), "");  // the progress no longer shows
    // The unit patch, which comes after the failed one, is still sent and counted. Failures are
    // not counted, so the stage stays at 1 of 3 and cannot reach the account requests.
    EXPECT_EQ(screen()->getRepliesDone(), 1);
    EXPECT_EQ(accountRequestsSent(), 0u);
    EXPECT_TRUE(screen()->isErrorShown());

    // A new login starts over and clears the flag.
    tapButton1(shownBox());
    harness().step();
    // This list holds only the protocol entry, so the second login skips the patches that failed
    // before and shows the account text at once.
    server_.answer(OpCode::PatchList, 1, patchList({{1, 9}}));
    start();
    frames(4);
    EXPECT_FALSE(screen()->isErrorShown());
    EXPECT_EQ(busyText(), text("Login", "RetrievingCommander"));
}

TEST_F(LoginSequenceTest, APatchWithoutItsTableIsAFailureNotAnEmptyCatalog) {
    writeCache<UnitData>(2);
    server_.answer(OpCode::PatchList, 1, patchList({{1, 9}, {5, 3}}));
    // The return code says success, but there is neither a table nor a version to store.
    server_.answer(OpCode::PatchUnitList, 1);
    start();
    frames(10);
    ASSERT_NE(shownBox(), nullptr);
    EXPECT_EQ(boxText(shownBox()), text("Login", "PatchUnitListFailed"));
    // The cached version 2 is still in memory, so the refused reply neither cleared the catalog
    // nor raised it to 3.
    EXPECT_EQ(UnitData::getDataVersion(), 2);
    EXPECT_EQ(accountRequestsSent(), 0u);
}

TEST_F(LoginSequenceTest, APatchThatNeverAnswersTimesOut) {
    // Both catalogs are due. The unit patch goes first and is silenced below, and the medal patch
    // is given no answer either, so each runs into its own time-out.
    server_.answer(OpCode::PatchList, 1, patchList({{1, 9}, {5, 3}, {10, 3}}));
    server_.silence(OpCode::PatchUnitList);
    start();
    frames(6);
    EXPECT_EQ(busyText(), format(text("Login", "DownloadingPatches"), 0, 2));
    // The harness clock is moved by hand, so no real time passes. The extra second puts it beyond
    // the limit rather than exactly on it.
    harness().clock().advance(ServerLib::kTimeoutSeconds + 1);
    frames(6);
    ASSERT_EQ(boxCount(), 1);
    EXPECT_EQ(boxText(shownBox()), KVGlobals::getTimeOutMessage());
    // The medal patch, held behind the unit patch, then goes out; its own 30 s
    // end with no second box.
    harness().clock().advance(ServerLib::kTimeoutSeconds + 1);
    frames(6);
    EXPECT_EQ(boxCount(), 1);
    EXPECT_EQ(accountRequestsSent(), 0u);
}

TEST_F(LoginSequenceTest, ARefusedSessionDuringTheAccountStageShowsOneBoxAndStays) {
    server_.answer(OpCode::PatchList, 1, patchList({{1, 9}}));
    // Two requests are refused and five succeed, so this covers both the merging of equal failures
    // into one box and good replies arriving around them.
    server_.answer(OpCode::GetContracts, ServerLib::kSessionRefusedReturnCode);
    server_.answer(OpCode::BannerRetrieve, ServerLib::kSessionRefusedReturnCode);
    start();
    frames(30);
    ASSERT_EQ(boxCount(), 1);
    EXPECT_EQ(boxText(shownBox()), text("Login", "TokenInvalid"));
    // A refusal also ends the logged-in state. Tests that start another login after one have to
    // set the session key and user id again.
    EXPECT_FALSE(ServerLib::getInstance()->isZKNLoggedIn());
    EXPECT_EQ(harness().runningScene(), loginScene());
    tapButton1(shownBox());
    // Forty more frames give the successful replies every chance to open the menu after the box is
    // gone; the scene must stay as it is.
    frames(40);
    EXPECT_EQ(harness().runningScene(), loginScene());
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen()));
    // The counter starts at 0 with the fixture's screen, so 1 means the text boxes came back
    // exactly once, although two requests were refused.
    EXPECT_EQ(screen()->enabled, 1);
}

TEST_F(LoginSequenceTest, AccountAnswersThatFailShowTheirTexts) {
    // An empty text marks the time-out case, whose message comes from KVGlobals instead of the
    // login table.
    const struct {
        unsigned char code;
        short returnCode;
        std::string text;
    } cases[] = {
        {OpCode::RetrieveStat, ServerLib::kTimeoutReturnCode, ""},
        {OpCode::BannerRetrieve, -1, text("Login", "BannerRetrieveError")},
        {OpCode::BannerRetrieveItems, -1, text("Login", "BannerRetrieveItemError")},
        {OpCode::MatchMakingGameListRefresh, -3, text("Multiplayer", "ErrorRetrievingMatchList")},
        {OpCode::IAPGetPurchasableItems, -1, text("Login", "GetPurchasableItemsError")},
        // Codes the account requests have no case for fail with a box, not a
        // busy layer left for ever.
        {OpCode::RetrieveStat, -1, text("Login", "RetrieveCommanderFailed")},
        {OpCode::GetContracts, 5, text("Login", "RetrieveCommanderFailed")},
        {OpCode::BannerRetrieve, 2, text("Login", "BannerRetrieveError")},
        // A success whose reply its parser refuses (here: without its table)
        // changed nothing, so it is a failure too.
        {OpCode::RetrieveStat, 1, text("Login", "RetrieveCommanderFailed")},
        {OpCode::GetContracts, 1, text("Login", "RetrieveCommanderFailed")},
        {OpCode::GetAllIAPPurchased, 1, text("Login", "RetrieveCommanderFailed")},
        {OpCode::BannerRetrieve, 1, text("Login", "BannerRetrieveError")},
        {OpCode::BannerRetrieveItems, 1, text("Login", "BannerRetrieveItemError")},
        {OpCode::MatchMakingGameListRefresh, 1, text("Multiplayer", "ErrorRetrievingMatchList")},
        {OpCode::IAPGetPurchasableItems, 1, text("Login", "GetPurchasableItemsError")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " answering " + std::to_string(c.returnCode));
        // The previous case left one request failing or silent, so all seven are scripted as good
        // again before one is changed.
        answerAccount(0);
        if (c.returnCode == ServerLib::kTimeoutReturnCode) server_.silence(c.code);
        else server_.answer(c.code, c.returnCode);
        server_.answer(OpCode::PatchList, 1, patchList({{1, 9}}));
        start();
        frames(20);
        if (c.returnCode == ServerLib::kTimeoutReturnCode) {
            harness().clock().advance(ServerLib::kTimeoutSeconds + 1);
            frames(4);
        }
        ASSERT_EQ(boxCount(), 1);
        EXPECT_EQ(boxText(shownBox()), c.text.empty() ? KVGlobals::getTimeOutMessage() : c.text);
        // The other six replies are still counted and the failed one is not. The value is 6 in
        // every case on the same screen, so the counter has to restart with each login.
        EXPECT_EQ(screen()->getRepliesDone(), 6);
        EXPECT_EQ(harness().runningScene(), loginScene());
        tapButton1(shownBox());
        harness().step();
    }
}

// For this one request -1 means that there are no purchases. It counts as the seventh reply and
// opens the menu, whereas -1 from the stat or banner requests stops the login.
TEST_F(LoginSequenceTest, NoPurchasesCountsAsArrived) {
    server_.answer(OpCode::PatchList, 1, patchList({{1, 9}}));
    server_.answer(OpCode::GetAllIAPPurchased, -1);
    start();
    frames(60);
    EXPECT_EQ(boxCount(), 0);
    EXPECT_NE(dynamic_cast<MainMenuScene*>(harness().runningScene()), nullptr);
}

// The first screen of each tutorial state the stat answer brings.
TEST_F(LoginSequenceTest, TheTutorialStateChoosesTheFirstScreen) {
    enum Screen { CommanderName, Campaign, Lobby, BattleTutorial };
    // State 300 depends on a second value: it opens the campaign at pin 113 until the campaign is
    // completed, and the lobby after that. A pin of -1 means that none is chosen.
    const struct {
        int state;
        bool campaignCompleted;
        Screen screen;
        int value;  // the pin, or the tutorial match and its request
    } cases[] = {
        {100, false, CommanderName, 0},
        {300, false, Campaign, 113},
        {300, true, Lobby, -1},
        {500, false, Campaign, -1},
        {700, false, Campaign, -1},
        {0, false, Lobby, -1},
        {1000, false, Lobby, -1},
        {200, false, BattleTutorial, OpCode::TutorialGetBattleTutorialPartOneMatch},
        {400, false, BattleTutorial, OpCode::TutorialGetBattleTutorialPartTwoMatch},
    };
    server_.answer(OpCode::PatchList, 1, patchList({{1, 9}}));
    // The two matches differ in id and in whether the map is skipped, so a mix-up of the two parts
    // would show in both checks below.
    server_.answer(OpCode::TutorialGetBattleTutorialPartOneMatch, 1, tutorialMatch(55, false));
    server_.answer(OpCode::TutorialGetBattleTutorialPartTwoMatch, 1, tutorialMatch(56, true));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // Each successful case leaves the login scene, so the next one needs a new login scene to
        // start from and to compare with.
        freshLoginScene();
        answerAccount(c.state, c.campaignCompleted);
        // Plants a pending jump to match 9. The lobby must not follow it, and only the battle
        // tutorial may clear it.
        PlayerStatLayer::sharedLayer()->setSceneTarget(SceneTargetMultiplayerMatch, 9);
        start();
        frames(60);
        engine::Scene* running = harness().runningScene();
        ASSERT_NE(running, loginScene());
        // Can be null, as not every first screen lies inside the main menu. The campaign and lobby
        // cases assert it before use, and the other two look for their layer by tag in the running
        // scene.
        auto* menu = dynamic_cast<MainMenuScene*>(running);
        switch (c.screen) {
            case CommanderName:
                EXPECT_NE(dynamic_cast<LoginSetUsername*>(running->getChildByTag(LoginSetUsername::kLayerTag)),
                          nullptr);
                break;
            case Campaign: {
                ASSERT_NE(menu, nullptr);
                auto* map = dynamic_cast<ContractsLayer*>(menu->getMainLayer());
                ASSERT_NE(map, nullptr);
                EXPECT_EQ(map->getPinId(), c.value);
                // The stat layer is shared, so it has to have moved under the menu of this case
                // rather than stay with an earlier one.
                EXPECT_EQ(PlayerStatLayer::sharedLayer()->getParent(), menu);
                EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSelectedButton(), PlayerStatLayer::PSLButtonCampaign);
                break;
            }
            case Lobby: {
                ASSERT_NE(menu, nullptr);
                auto* lobby = dynamic_cast<MultiplayerLayer*>(menu->getMainLayer());
                ASSERT_NE(lobby, nullptr);
                // -1 although the pending target names match 9: a login opens the lobby itself,
                // not a match in it.
                EXPECT_EQ(lobby->getMatchId(), -1);
                EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSelectedButton(), PlayerStatLayer::PSLButtonMultiplayer);
                break;
            }
            case BattleTutorial: {
                auto* phase =
                    dynamic_cast<BattleTutorialPhase*>(running->getChildByTag(BattleTutorialPhase::kLayerTag));
                ASSERT_NE(phase, nullptr);
                const bool partOne = c.value == OpCode::TutorialGetBattleTutorialPartOneMatch;
                // The id tells which request was answered, 55 for part one and 56 for part two.
                EXPECT_EQ(phase->getMatchId(), partOne ? 55 : 56);
                EXPECT_EQ(phase->getShowMap(), partOne);  // no 'g': the map first
                EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTarget(), SceneTargetNone);
                break;
            }
        }
        if (c.screen != BattleTutorial) {
            EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTarget(), SceneTargetMultiplayerMatch);
        }
    }
}

TEST_F(LoginSequenceTest, TutorialMatchFailuresStayOnTheLoginScreen) {
    const struct {
        short code;
        std::string text;
    } cases[] = {
        {-2, text("BattleTutorial", "ErrorGetBattleTutorialP1WrongState")},
        {-100, text("Login", "TokenInvalid")},
        {-5, text("BattleTutorial", "ErrorGetBattleTutorialP1")},
    };
    server_.answer(OpCode::PatchList, 1, patchList({{1, 9}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The -100 case refuses the session, so the credentials are set again before each login.
        SettingsManager::sharedInstance()->setZKNSessionKey("sk-2231");
        SettingsManager::sharedInstance()->setZKNUserId("4711");
        // State 200 makes the sequence ask for the part one match once all seven account replies
        // are in, so the failure comes at the very last step before the scene would change.
        answerAccount(200);
        server_.answer(OpCode::TutorialGetBattleTutorialPartOneMatch, c.code);
        start();
        frames(30);
        ASSERT_EQ(boxCount(), 1);
        EXPECT_EQ(boxText(shownBox()), c.text);
        EXPECT_EQ(harness().runningScene(), loginScene());
        tapButton1(shownBox());
        harness().step();
    }
}

// Each request the login's busy layer waits for, answered only after its
// time-out: the player gets the time-out box within the 30 s, and the late
// answer, matching no request any more, neither takes the box away nor
// moves the sequence on; dismissing the box leaves the login screen usable.
TEST_F(LoginSequenceTest, AnAnswerAfterTheTimeOutChangesNothing) {
    const struct {
        const char* request;
        unsigned char code;
        int tutorialState;
    } cases[] = {
        {"patch list", OpCode::PatchList, 0},
        {"a catalog patch", OpCode::PatchUnitList, 0},
        {"the player stats", OpCode::RetrieveStat, 0},
        {"the first tutorial match", OpCode::TutorialGetBattleTutorialPartOneMatch, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // Set back to 2 for every case, because an earlier case may have stored the patch to 3 and
        // the list would then have nothing to download.
        writeCache<UnitData>(2);
        SettingsManager::sharedInstance()->setZKNSessionKey("sk-2231");
        SettingsManager::sharedInstance()->setZKNUserId("4711");
        // The first three cases stop before a stat reply is taken, so the state is set directly
        // instead of keeping what an earlier login left.
        PlayerStatLayer::sharedLayer()->tutorialState = c.tutorialState;
        answerAccount(c.tutorialState);
        server_.answer(OpCode::PatchList, 1, patchList({{1, 9}, {5, 3}}));
        server_.answer(OpCode::PatchUnitList, 1, catalogReply(3));
        server_.answer(OpCode::TutorialGetBattleTutorialPartOneMatch, 1);
        // Has to come after the answers above, since the last instruction for a code is the one
        // that holds.
        server_.silence(c.code);
        // Requests of earlier cases stay in the list, so the search for this case's request begins
        // here.
        const std::size_t sentBefore = server_.sent().size();
        start();
        frames(30);
        // The clock has not moved yet, so thirty frames of waiting alone must not raise a box.
        ASSERT_EQ(boxCount(), 0);
        int lateId = 0;
        // Parameter 90 carries the request's id. Repeating it makes the late answer look exactly
        // like the reply to that request; an id still at 0 means the request was not found.
        for (std::size_t i = sentBefore; i < server_.sent().size(); ++i)
            if (server_.sent()[i].getOperationCode() == c.code)
                lateId = RT::ValueObject<int>(server_.sent()[i].getParameterForCode(90)).getDataCopy();
        ASSERT_NE(lateId, 0) << "the request went out";

        harness().clock().advance(ServerLib::kTimeoutSeconds + 1);
        frames(4);
        ASSERT_EQ(boxCount(), 1);
        EXPECT_EQ(boxText(shownBox()), KVGlobals::getTimeOutMessage());
        // Taken after the time-out has been handled, so whatever is sent beyond this number would
        // be the late answer's doing.
        const std::size_t sentAtTimeOut = server_.sent().size();

        // The late patch list is a valid one with a matching protocol. If it were accepted, the
        // account requests would go out and the count of sent requests would rise.
        RT::Hashtable late = c.code == OpCode::PatchList ? patchList({{1, 9}}) : RT::Hashtable();
        late.put(RT::KeyObject<RT::nByte>(90), RT::ValueObject<int>(lateId));
        // Handed directly to ServerLib, because the script keeps this code silent.
        ServerLib::getInstance()->onOperationResponse(RT::OperationResponse(c.code, 1, RT::JString(), late));
        frames(10);
        EXPECT_EQ(boxCount(), 1);
        EXPECT_EQ(harness().runningScene(), loginScene());
        EXPECT_EQ(server_.sent().size(), sentAtTimeOut) << "nothing further asked";
        tapButton1(shownBox());
        harness().step();
        EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen()));
    }
}

TEST_F(LoginSequenceTest, TheExistingAccountScreenLogsInByItself) {
    SettingsManager* settings = SettingsManager::sharedInstance();
    settings->setZKNEmail("player@example.com");
    settings->setZKNPass("secret");
    settings->setAutoLogin(true);
    server_.answer(OpCode::LoginOperation, 1, loginAnswer());
    server_.answer(OpCode::PatchList, 1, patchList({{1, 9}}));
    // Runs the real account scene in place of the fixture's test screen, so the login request has
    // to come from the scene itself.
    harness().runScene(LoginExistingAccountScene::scene());
    frames(80);
    ASSERT_EQ(server_.sentCount(OpCode::LoginOperation), 1u);
    EXPECT_EQ(server_.sentCount(OpCode::PatchList), 1u);
    EXPECT_NE(dynamic_cast<MainMenuScene*>(harness().runningScene()), nullptr);
    // The password goes through the whole login and must not turn up in the log.
    EXPECT_FALSE(harness().logContains("secret"));

    // Switched off, or without a password, it waits for the player.
    for (bool autoLogin : {false, true}) {
        settings->setAutoLogin(autoLogin);
        // Each pass takes away just one of the two conditions: first a password with the switch
        // off, then the switch on with no password.
        settings->setZKNPass(autoLogin ? "" : "secret");
        harness().runScene(LoginExistingAccountScene::scene());
        frames(5);
        // The count includes the successful login above, so staying at 1 means that neither scene
        // sent another.
        EXPECT_EQ(server_.sentCount(OpCode::LoginOperation), 1u);
    }
}

}  // namespace
}  // namespace logintest
