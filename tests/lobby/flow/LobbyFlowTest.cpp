// The lobby as a player uses it against the development server in this
// process: log in onto the lobby, challenge Rival (who accepts on the
// second-player connection), open the match in the battle and come back;
// friends added and removed; a random challenge; a request declined and one
// retracted. Harness with its manual clock; every loop is bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "OtherPlayer.h"
#include "ScreenDriver.h"
#include "app/JavaNames.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleScene.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/TransitionScene.h"
#include "engine/testing/Harness.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/LoginSplashScene.h"
#include "frontend/MainMenuScene.h"
#include "lobby/MultiplayerAddFriendLayer.h"
#include "lobby/MultiplayerChallengeTypeLayer.h"
#include "lobby/MultiplayerLayer.h"
#include "lobby/MultiplayerSelectDivisionLayer.h"
#include "lobby/MultiplayerSelectFriendLayer.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"
#include "ui/Tab.h"

namespace lobbyflowtest {
namespace {

// 5400 frames, ninety seconds at sixty frames a second. ScreenDriver takes it as its limit, so a
// wait that never comes true ends in a failed check and not in a hang.
constexpr int kMaxFrames = 60 * 90;
constexpr const char* kEmail = "player@example.com";
constexpr const char* kPassword = "iron-and-salt";

// Expected box texts come from the same localization table the game reads, so the tests hold no
// wording of their own.
std::string text(const char* key) { return Localization()("Multiplayer", key, nullptr); }

// Googletest builds a new fixture for each test, but the game keeps its state in process-wide
// singletons. The constructor therefore starts the game, and the destructor resets that state for
// the next test.
class LobbyFlowTest : public ::testing::Test, protected testsupport::ScreenDriver {
protected:
    LobbyFlowTest() : ScreenDriver(onAssets(LOBBY_ASSETS_DIR), kMaxFrames) {
        // The Java side is defined before the game starts up, so that its methods are there for
        // any call made from then on. Calls are recorded, which is how a test counts the rating
        // alerts.
        java_.defineCipher();
        java_.define(javanames::kGameActivity, "showRatingAlert", "()V");
        java_.define(javanames::kGameActivity, "reportGooglePlayAchievement", "(Ljava/lang/String;)V");
        java_.define(javanames::kGameActivity, "reportGooglePlayIncrementalAchievement", "(Ljava/lang/String;I)V");
        makeScratchFolder("vosk-lobby");
        startUpTheGame();
        comparePicturesWith(LOBBY_GOLDEN_DIR, LOBBY_SNAPSHOT_DIR);
    }
    // This body runs before the members and the ScreenDriver base are destroyed, so the reset
    // happens while the Java backend and the harness still exist.
    ~LobbyFlowTest() override { resetProcessStateForTests(); }

    // The server starts here and not in the constructor because fatal assertions work only in
    // functions that return void.
    void SetUp() override {
        ASSERT_TRUE(startServer(LOBBY_WORLD_DIR));
        // The account is made directly in the server's service, without the client. Its name,
        // Marshal, is the one Rival later looks for to find the challenge.
        ASSERT_EQ(local_.service().accounts().registerWithEmail(kEmail, kPassword, "Marshal"), 1);
        local_.service().players()->setTutorialState(0);
    }
    void TearDown() override {
        // Rival's connection goes first, as it is a client of the server stopped next.
        rival_.reset();
        stopServer();
    }

    // Requests of that operation the client logged since the log was last
    // cleared, each as its logged text.
    std::vector<std::string> sent(int operation) const {
        std::vector<std::string> out;
        // The words on both sides of the number make the match exact: a search for 4 finds neither
        // 43 nor 44.
        const std::string head = "operation " + std::to_string(operation) + " request";
        for (const auto& line : harness_.log())
            if (line.text.find("send " + head) != std::string::npos) out.push_back(line.text);
        return out;
    }

    // Logs in from the splash and waits for the lobby with nothing over it.
    MultiplayerLayer* logInOnTheLobby() {
        // A step that finds no screen or button gives null at once, and the tests check for it and
        // print the harness dump.
        harness_.runScene(LoginSplashScene::scene());
        LoginSplashScene* splash = waitForScreen<LoginSplashScene>();
        if (!splash) return nullptr;
        engine::Node* login = splashButton(splash, false);
        if (!login) return nullptr;
        tap(login);
        auto* screen = waitForScreen<LoginExistingAccountScene>();
        if (!screen) return nullptr;
        // The screen has only just appeared. A second on the clock and a frame let its entry end
        // before the boxes are typed in.
        harness_.advance(1.0);
        harness_.step();
        harness_.typeText(screen->getEmailBox(), kEmail);
        // The last argument submits the text after typing, so no confirm button is tapped here.
        harness_.typeText(screen->getPasswordBox(), kPassword, true);
        MultiplayerLayer* lobby = nullptr;
        // The lobby is looked up afresh on each pass. While a transition is the running scene the
        // first cast fails and `lobby` is null again, so the wait ends only with the main menu
        // itself running and nothing busy.
        until([&] {
            auto* menu = dynamic_cast<MainMenuScene*>(harness_.runningScene());
            lobby = menu ? dynamic_cast<MultiplayerLayer*>(menu->getMainLayer()) : nullptr;
            return lobby && !busy();
        });
        frames(60);
        return lobby;
    }
    // The layer has to exist, be visible and have no request under way before it counts as open.
    // It is read from the lobby again after the extra frames, so the result is null if it has gone
    // or never came.
    MultiplayerSelectFriendLayer* waitForOpponentChoice(MultiplayerLayer* lobby) {
        until([&] { return lobby->getSelectFriendLayer() && lobby->getSelectFriendLayer()->isVisible() && !busy(); });
        frames(30);
        return lobby->getSelectFriendLayer();
    }
    // Taps Yes on the two-button box shown now.
    void confirm() {
        MessageBox* box = shownBox();
        ASSERT_NE(box, nullptr) << harness_.dump();
        tap(box->getButton2());
    }
    // Tabs fill their own lists of matches and buttons, so what was read from the lobby before a
    // switch has to be looked up again after it.
    void showTab(MultiplayerLayer* lobby, GamesFilter tab) {
        harness_.tap(centre(lobby->getTab(tab)->getCenterNode()));
        frames(10);
        ASSERT_EQ(lobby->getCurrentTab(), tab);
    }
    // The button of the shown match with that request id, from the list.
    engine::Node* buttonOf(MultiplayerLayer* lobby, engine::Array* list, int requestId) {
        // The button lists run parallel to the shown matches: the index of the match is the index
        // of its button. Rows can't be used this way, as a looking row shifts them by one. Null
        // means the request is not on this tab.
        const auto& shown = lobby->getShownMatches();
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].requestId == requestId) return static_cast<engine::Node*>(list->objectAtIndex(i));
        return nullptr;
    }
    // The pointer leads into the lobby's own list and holds only until that list is filled again.
    // Copy what is needed before a refresh or a change of tab.
    const MatchSummary* shownWith(MultiplayerLayer* lobby, const std::string& opponent, int status) {
        for (const MatchSummary& m : lobby->getShownMatches())
            if (m.opponentName == opponent && m.status == status) return &m;
        return nullptr;
    }
    // This searches the player's whole list and not the current tab, so a match is still found
    // when a new status has moved it to another tab.
    const MatchSummary* playerMatch(int requestId) {
        for (const MatchSummary& m : PlayerStatLayer::sharedLayer()->matchSummaries)
            if (m.requestId == requestId) return &m;
        return nullptr;
    }
    void logInRival() {
        // The callback runs a frame of the game, so the client goes on being stepped in this same
        // thread while Rival's connection waits for its answers.
        rival_ = std::make_unique<devservertest::OtherPlayer>(local_.port(), [this] { frame(); });
        ASSERT_TRUE(rival_->logIn("rival@example.com", "rivalpass"));
    }

    FakeJavaBackend java_;
    std::unique_ptr<devservertest::OtherPlayer> rival_;
};

TEST_F(LobbyFlowTest, AChallengeToRivalIsAcceptedViewedInTheBattleAndReturnedFrom) {
    MultiplayerLayer* lobby = logInOnTheLobby();
    ASSERT_NE(lobby, nullptr) << harness_.dump();
    snapshot("tab-in-progress");

    harness_.tap(centre(lobby->getChallengeButton()));
    frames(20);
    MultiplayerChallengeTypeLayer* popup = lobby->getChallengeTypeLayer();
    ASSERT_NE(popup, nullptr) << harness_.dump() << centre(lobby->getChallengeButton()).x << ","
                              << centre(lobby->getChallengeButton()).y;
    snapshot("challenge-type-popup");
    // Typing with submit is enough to go on to the opponent choice. The popup is gone after that,
    // and `popup` must not be used any more.
    ASSERT_TRUE(harness_.typeText(popup->getNameBox(), "Rival", true));
    MultiplayerSelectFriendLayer* choice = waitForOpponentChoice(lobby);
    ASSERT_NE(choice, nullptr) << harness_.dump();
    EXPECT_EQ(choice->getMode(), OpponentTypeNamed);
    EXPECT_EQ(choice->getName(), "Rival");
    EXPECT_EQ(lobby->getChallengeTypeLayer(), nullptr);
    // OK stays disabled until a division is picked, which the next tap does.
    EXPECT_FALSE(choice->getOKItem()->isEnabled());
    snapshot("opponent-named");

    // An icon's place is not its division: the icon at 1 stands for division 7, and the one at 0
    // for division 3 in the random challenge. The request must carry the division.
    harness_.tap(centre(choice->getPicker()->getIcons().at(1)));
    EXPECT_EQ(choice->getSelectedDivision(), 7);
    ASSERT_TRUE(choice->getOKItem()->isEnabled());
    // Cleared just before OK, so the count of operation 37 below covers this challenge alone and
    // would show one sent twice.
    harness_.clearLog();
    harness_.tap(centre(choice->getOKItem()));
    confirm();
    ASSERT_TRUE(until([&] { return lobby->getSelectFriendLayer() == nullptr && !busy(); })) << harness_.dump();
    const std::vector<std::string> challenges = sent(37);
    ASSERT_EQ(challenges.size(), 1u);
    // The comma after the 7 is part of the match, so a division such as 70 would not pass.
    EXPECT_NE(challenges[0].find("{102=Rival, 103=7,"), std::string::npos) << challenges[0];

    showTab(lobby, GamesFilterWaiting);
    const MatchSummary* waiting = shownWith(lobby, "Rival", MatchStatusSentRequestWaiting);
    ASSERT_NE(waiting, nullptr);
    // The id is copied because the refresh below fills the list again. It later proves that the
    // running match is this same request and not a new one.
    const int request = waiting->requestId;
    snapshot("tab-waiting");

    logInRival();
    ASSERT_EQ(rival_->accept(rival_->requestIdOf("Marshal", 2), 3), 1);
    // Rival accepted on another connection. The test brings the change to the lobby with the
    // refresh button and does not count on it arriving by itself.
    harness_.tap(centre(lobby->getRefreshButton()));
    ASSERT_TRUE(until([&] { return !busy(); }));
    showTab(lobby, GamesFilterInProgress);
    const MatchSummary* running = shownWith(lobby, "Rival", MatchStatusTurnMy);
    ASSERT_NE(running, nullptr) << harness_.dump();
    EXPECT_EQ(running->requestId, request);

    engine::Node* view = buttonOf(lobby, lobby->getViewButtons(), request);
    ASSERT_NE(view, nullptr);
    harness_.tap(centre(view));
    ASSERT_NE(shownBox(), nullptr);
    EXPECT_EQ(boxText(shownBox()), Localization::format(text("EnterBattlePrompt"), std::string("Rival")));
    confirm();
    ASSERT_TRUE(until([&] { return harness_.runningScene()->getChildByTag(BattleScene::kLayerTag) != nullptr; }))
        << harness_.dump();
    // The battle is pushed on top of the main menu, which stays alive beneath it. That is why
    // `lobby` may still be used after the return.
    EXPECT_TRUE(lobby->isBattlePushed());
    engine::Scene* battle = harness_.runningScene();
    frames(30);

    // The battle's exit: the match is over and the battle pops itself.
    SettingsManager::sharedInstance()->setNumMatchExited(4);
    engine::NotificationCenter::getInstance()->postNotification("MatchConcluded");
    // The log and the Java calls are emptied right before the exit, so the counts below hold only
    // what leaving the battle causes.
    harness_.clearLog();
    java_.clearCalls();
    static_cast<BattleScene*>(battle->getChildByTag(BattleScene::kLayerTag))->returnToMainMenuScene(nullptr);
    ASSERT_TRUE(until([&] { return dynamic_cast<MainMenuScene*>(harness_.runningScene()) && !busy(); }))
        << harness_.dump();
    EXPECT_FALSE(lobby->isBattlePushed());
    // The count was set to 4, so this exit makes it 5, and at 5 the rating alert is shown, once.
    EXPECT_EQ(SettingsManager::sharedInstance()->getNumMatchExited(), 5);
    EXPECT_EQ(sent(57).size(), 1u);
    EXPECT_EQ(sent(14).size(), 1u);
    int prompts = 0;
    // The comparison adds 1 for each matching call and 0 for the others.
    for (const auto& call : java_.calls()) prompts += call.name == "showRatingAlert";
    EXPECT_EQ(prompts, 1);
}

TEST_F(LobbyFlowTest, AccountFriendsAreAddedByATrimmedNameAndRemovedAfterTheirPrompt) {
    MultiplayerLayer* lobby = logInOnTheLobby();
    ASSERT_NE(lobby, nullptr) << harness_.dump();
    harness_.tap(centre(lobby->getChallengeButton()));
    frames(20);
    ASSERT_NE(lobby->getChallengeTypeLayer(), nullptr);
    harness_.tap(centre(lobby->getChallengeTypeLayer()->getFriendsButton()));
    MultiplayerSelectFriendLayer* choice = waitForOpponentChoice(lobby);
    ASSERT_NE(choice, nullptr) << harness_.dump();
    ASSERT_EQ(choice->getMode(), OpponentTypeAccountFriends);
    // Alder, and the entry with mistyped fields as an empty name, sorted first.
    ASSERT_EQ(choice->getFriends().size(), 2u);
    EXPECT_EQ(choice->getFriends()[0].name, "");
    EXPECT_EQ(choice->getFriends()[1].name, "Alder");
    snapshot("opponent-account-friends");

    harness_.tap(centre(choice->getAddFriendItem()));
    frames(20);
    MultiplayerAddFriendLayer* add = choice->getAddFriendLayer();
    ASSERT_NE(add, nullptr);
    snapshot("add-friend-popup");
    harness_.clearLog();
    // The name ends in a space and is not submitted, so the Add button can be checked before it is
    // tapped.
    ASSERT_TRUE(harness_.typeText(add->getNameBox(), "Rival "));
    EXPECT_TRUE(add->isAddEnabled());
    harness_.tap(centre(add->getAddButton()));
    ASSERT_TRUE(until([&] { return !busy() && choice->getAddFriendLayer() == nullptr; })) << harness_.dump();
    const std::vector<std::string> adds = sent(43);
    ASSERT_EQ(adds.size(), 1u);
    // The comma straight after the name shows that the space was cut off before sending.
    EXPECT_NE(adds[0].find("{102=Rival,"), std::string::npos) << adds[0];
    EXPECT_EQ(sent(44).size(), 1u);
    ASSERT_EQ(choice->getFriends().size(), 3u);
    // The list stays sorted by name: the empty one, Alder, then Rival. Alder is therefore still at
    // 1 when its remove button is taken.
    EXPECT_EQ(choice->getFriends()[2].name, "Rival");

    // Alder's remove button: account friends each have one, in list order.
    ASSERT_EQ(choice->getRemoveButtons()->count(), 3u);
    harness_.tap(centre(static_cast<engine::Node*>(choice->getRemoveButtons()->objectAtIndex(1))));
    ASSERT_NE(shownBox(), nullptr);
    // The prompt names the friend, so it also proves that the button at 1 belongs to Alder.
    EXPECT_EQ(boxText(shownBox()), Localization::format(text("RemoveFriendPrompt"), std::string("Alder")));
    confirm();
    ASSERT_TRUE(until([&] { return !busy() && choice->getFriends().size() == 2u; })) << harness_.dump();
    EXPECT_EQ(sent(45).size(), 1u);
    for (const MultiplayerFriend& f : choice->getFriends()) EXPECT_NE(f.name, "Alder");
}

TEST_F(LobbyFlowTest, ARandomChallengeShowsTheLookingRowAndASecondOneIsRefusedAtOnce) {
    MultiplayerLayer* lobby = logInOnTheLobby();
    ASSERT_NE(lobby, nullptr) << harness_.dump();
    harness_.tap(centre(lobby->getRandomButton()));
    MultiplayerSelectFriendLayer* choice = waitForOpponentChoice(lobby);
    ASSERT_NE(choice, nullptr) << harness_.dump();
    EXPECT_EQ(choice->getMode(), OpponentTypeRandom);
    snapshot("opponent-random");
    harness_.tap(centre(choice->getPicker()->getIcons().at(0)));
    EXPECT_EQ(choice->getSelectedDivision(), 3);
    harness_.clearLog();
    harness_.tap(centre(choice->getOKItem()));
    confirm();
    ASSERT_TRUE(until([&] { return lobby->getSelectFriendLayer() == nullptr && !busy(); })) << harness_.dump();
    ASSERT_EQ(sent(37).size(), 1u);
    // A random challenge uses the same operation as a named one, with the name left empty.
    EXPECT_NE(sent(37)[0].find("{102=, 103=3,"), std::string::npos) << sent(37)[0];
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->randomChallengesInProgress, 1);
    // No tab was tapped: the lobby is still on the tab it opened with, and that is where the
    // looking row appears.
    ASSERT_EQ(lobby->getCurrentTab(), GamesFilterInProgress);
    ASSERT_FALSE(lobby->getRows().empty());
    // The looking row comes first and has no buttons, so row 1 is match 0.
    EXPECT_EQ(lobby->getRows().size(), lobby->getShownMatches().size() + 1);
    snapshot("looking-row");

    harness_.clearLog();
    harness_.tap(centre(lobby->getRandomButton()));
    // Five frames are enough, as the refusal comes from the client without asking the server. The
    // choice layer must not open.
    frames(5);
    ASSERT_NE(shownBox(), nullptr);
    EXPECT_EQ(boxText(shownBox()), text("RandomOpponentInProgress"));
    EXPECT_EQ(lobby->getSelectFriendLayer(), nullptr);
    // These further frames give a wrongly sent request time to reach the log before the check that
    // there is none.
    frames(30);
    EXPECT_TRUE(sent(37).empty());
}

TEST_F(LobbyFlowTest, AReceivedRequestIsDeclinedAndTheRunOutOneRetracted) {
    MultiplayerLayer* lobby = logInOnTheLobby();
    ASSERT_NE(lobby, nullptr) << harness_.dump();
    // Zero stands for no pending request found. If there are several, the last one shown is used.
    int pending = 0;
    for (const MatchSummary& m : lobby->getShownMatches())
        if (m.status == MatchStatusMyRequestPending) pending = m.requestId;
    ASSERT_NE(pending, 0);

    // Accepting opens the opponent choice in its accept mode; cancel it.
    harness_.tap(centre(buttonOf(lobby, lobby->getAcceptButtons(), pending)));
    MultiplayerSelectFriendLayer* choice = waitForOpponentChoice(lobby);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->getMode(), OpponentTypeAccept);
    EXPECT_EQ(choice->getRequestId(), pending);
    snapshot("opponent-accept");
    // Cancelling must leave the request as it was, since the same one is declined next.
    harness_.tap(centre(choice->getCancelItem()));
    ASSERT_TRUE(until([&] { return lobby->getSelectFriendLayer() == nullptr; }));
    frames(30);

    harness_.tap(centre(buttonOf(lobby, lobby->getDeclineButtons(), pending)));
    confirm();
    // The summary is looked up anew on each pass, because an answer from the server may replace
    // the list. A declined request ends in status 9, and the retracted one below in 11.
    ASSERT_TRUE(until([&] { return !busy() && playerMatch(pending) && playerMatch(pending)->status == 9; }))
        << harness_.dump();

    showTab(lobby, GamesFilterWaiting);
    // Request 520 is not made by this test: it has to be in the world the server loads, and shown
    // on the waiting tab.
    engine::Node* retract = buttonOf(lobby, lobby->getRetractButtons(), 520);
    ASSERT_NE(retract, nullptr) << harness_.dump();
    harness_.tap(centre(retract));
    ASSERT_NE(shownBox(), nullptr);
    confirm();
    ASSERT_TRUE(until([&] { return !busy() && playerMatch(520) && playerMatch(520)->status == 11; }))
        << harness_.dump();
    showTab(lobby, GamesFilterCompleted);
    snapshot("tab-completed");
}

TEST_F(LobbyFlowTest, AMatchFetchedDuringTheEntryTransitionOpensWhenItEnds) {
    MultiplayerLayer* first = logInOnTheLobby();
    ASSERT_NE(first, nullptr) << harness_.dump();
    // As the launch options open a match: a new main menu on the lobby with
    // the match to open, entering under a slow fade.
    MainMenuScene* menu = MainMenuScene::create();
    // The argument is the match to open. The lobby is put into the menu before the scene change,
    // so it enters together with the menu under the fade.
    MultiplayerLayer* lobby = MultiplayerLayer::create(77);
    menu->transitionToMainLayer(lobby);
    // Three seconds leave time for the match to be fetched while the fade still runs. The old menu
    // is replaced, so `first` is not used after this.
    engine::Director::sharedDirector()->replaceScene(engine::TransitionFade::create(3.0f, menu));
    // The fetched battle is held back here: it exists, but nothing is pushed while the transition
    // is the running scene.
    ASSERT_TRUE(until([&] { return lobby->getKeptBattle() != nullptr; })) << harness_.dump();
    EXPECT_TRUE(dynamic_cast<engine::TransitionScene*>(harness_.runningScene()));
    EXPECT_FALSE(lobby->isBattlePushed());
    // The id is already back at -1 while the battle is kept, so the request to open match 77 is
    // used up and can't open it a second time.
    EXPECT_EQ(lobby->getMatchId(), -1);
    ASSERT_TRUE(until([&] { return harness_.runningScene()->getChildByTag(BattleScene::kLayerTag) != nullptr; }))
        << harness_.dump();
    EXPECT_TRUE(lobby->isBattlePushed());
    // Once the battle has been pushed the lobby lets go of it, so it is held in one of the two
    // states at a time.
    EXPECT_EQ(lobby->getKeptBattle(), nullptr);
    EXPECT_EQ(static_cast<BattleScene*>(harness_.runningScene()->getChildByTag(BattleScene::kLayerTag))->getMatchID(),
              77);
}

TEST_F(LobbyFlowTest, ALobbyPutInDuringTheSceneTransitionOpensTheMatchWhenItEnds) {
    MultiplayerLayer* first = logInOnTheLobby();
    ASSERT_NE(first, nullptr) << harness_.dump();
    MainMenuScene* menu = MainMenuScene::create();
    engine::Director::sharedDirector()->replaceScene(engine::TransitionFade::create(3.0f, menu));
    frames(10);
    // Ten frames into a three second fade the transition must still be running, or the test would
    // not cover a lobby that arrives in the middle of it.
    ASSERT_TRUE(dynamic_cast<engine::TransitionScene*>(harness_.runningScene()));
    // Put in while the scene still fades in.
    MultiplayerLayer* lobby = MultiplayerLayer::create(77);
    // Unlike in the test before, the menu is already entering when it gets this lobby. The battle
    // must still be kept first and opened only when the fade is over.
    menu->transitionToMainLayer(lobby);
    ASSERT_TRUE(until([&] { return lobby->getKeptBattle() != nullptr; })) << harness_.dump();
    ASSERT_TRUE(until([&] { return harness_.runningScene()->getChildByTag(BattleScene::kLayerTag) != nullptr; }))
        << harness_.dump();
    EXPECT_TRUE(lobby->isBattlePushed());
    EXPECT_EQ(lobby->getKeptBattle(), nullptr);
}

}  // namespace
}  // namespace lobbyflowtest
