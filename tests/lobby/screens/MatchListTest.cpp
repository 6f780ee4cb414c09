// The match list against the scripted operation layer: tabs, rows and their
// buttons, the prompts, the replies' routing and the silent refresh.
#include "LobbyTestSupport.h"
#include "TextContrast.h"

#include <algorithm>
#include <map>

#include "engine/Containers.h"
#include "engine/NotificationCenter.h"
#include "lobby/MultiplayerChallengeTypeLayer.h"
#include "ui/TouchCaptureLayerColor.h"
#include "lobby/MultiplayerLayer.h"
#include "ui/Tab.h"

namespace lobbytest {
namespace {

class MatchListTest : public LobbyTest {
protected:
    // The matches and the pending count go into the shared PlayerStatLayer before the layer is
    // created, since create() is not handed them. The helpers below read lobby_, so a test calls
    // this first.
    MultiplayerLayer* showLobby(const std::vector<MatchSummary>& matches, int randomPending = 0) {
        PlayerStatLayer::sharedLayer()->matchSummaries = matches;
        PlayerStatLayer::sharedLayer()->randomChallengesInProgress = randomPending;
        lobby_ = MultiplayerLayer::create(-1);
        scene_->addChild(lobby_);
        harness_.step();
        return lobby_;
    }
    engine::Node* button(engine::Array* list, std::size_t index) {
        // The cast is unchecked, so the list must hold nodes and the index must come from
        // matchIndex or be known to be in range.
        return static_cast<engine::Node*>(list->objectAtIndex(index));
    }
    // An id that is not shown gives the size of the list, one past the last index: with three
    // matches shown a missing id returns 3. Callers that cannot be sure of the id compare with the
    // size before indexing.
    std::size_t matchIndex(int requestId) const {
        const auto& shown = lobby_->getShownMatches();
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].requestId == requestId) return i;
        return shown.size();
    }
    // Taps the button of the shown match with that request id.
    void tapRowButton(engine::Array* list, int requestId) {
        // The button lists run parallel to the shown matches, not to the rows, which may have the
        // looking row in addition. A failed ASSERT here returns from this helper only; the calling
        // test goes on.
        const std::size_t index = matchIndex(requestId);
        ASSERT_LT(index, lobby_->getShownMatches().size());
        auto* node = button(list, index);
        ASSERT_TRUE(node && node->isRunning()) << harness_.dump();
        tapButton(node);
    }
    MultiplayerLayer* lobby_ = nullptr;
};

TEST(MatchListTabs, EachStatusHasOneTabAndUnknownOnesAreCompleted) {
    // The range reaches below zero and past the statuses used elsewhere in these tests. Summing
    // the three answers counts the tabs that keep a status: 0 would be a match that disappears
    // from the lobby, 2 one that is listed twice.
    for (int status = -2; status <= 15; ++status) {
        const int tabs = MultiplayerLayer::tabKeepsStatus(GamesFilterInProgress, status) +
                         MultiplayerLayer::tabKeepsStatus(GamesFilterWaiting, status) +
                         MultiplayerLayer::tabKeepsStatus(GamesFilterCompleted, status);
        EXPECT_EQ(tabs, 1) << status;
    }
    EXPECT_TRUE(MultiplayerLayer::tabKeepsStatus(GamesFilterInProgress, 2));
    EXPECT_TRUE(MultiplayerLayer::tabKeepsStatus(GamesFilterInProgress, 3));
    EXPECT_TRUE(MultiplayerLayer::tabKeepsStatus(GamesFilterWaiting, 1));
    EXPECT_TRUE(MultiplayerLayer::tabKeepsStatus(GamesFilterWaiting, 4));
    for (int status : {0, 5, 13, 14, -1}) EXPECT_TRUE(MultiplayerLayer::tabKeepsStatus(GamesFilterCompleted, status));
}

TEST(MatchListTabs, InProgressIsOldestFirstTheOthersNewestFirst) {
    // age, countdown, request id
    const std::vector<MatchSummary> all = {match(1, 3, 10, 5), match(2, 2, 30, 5), match(3, 3, 10, 2),
                                           match(4, 2, 10, 2), match(5, 4, 10, 5), match(6, 1, 30, 5),
                                           match(7, 4, 10, 9), match(8, 1, 10, 9)};
    auto ids = [](const std::vector<MatchSummary>& list) {
        std::vector<int> out;
        for (const auto& m : list) out.push_back(m.requestId);
        return out;
    };
    // Statuses 2 and 3 leave matches 1 to 4. Match 2 leads with age 30; the others are all of age
    // 10 and go by the smaller countdown, so 3 and 4 with 2 stand before 1 with 5. Matches 3 and 4
    // tie on both values and come out in input order.
    EXPECT_EQ(ids(MultiplayerLayer::matchesOfTab(all, GamesFilterInProgress)), (std::vector<int>{2, 3, 4, 1}));
    // This is the in-progress rule read backwards, ties included: that rule would give 6, 5, 7, 8
    // for these four, and the waiting tab shows 8, 7, 5, 6.
    EXPECT_EQ(ids(MultiplayerLayer::matchesOfTab(all, GamesFilterWaiting)), (std::vector<int>{8, 7, 5, 6}));
}

TEST_F(MatchListTest, TheLookingRowComesFirstAndTheButtonsFollowTheMatchRows) {
    showLobby({match(11, 2, 20), match(12, 3, 10, 0, 77), match(13, 2, 5)}, 1);
    // Four rows stand against three shown matches because the looking row counts as a row but has
    // no match. The button lists hold an entry for each match, even where that button is not on
    // stage, which keeps their indices aligned.
    ASSERT_EQ(lobby_->getRows().size(), 4u);
    ASSERT_EQ(lobby_->getShownMatches().size(), 3u);
    EXPECT_EQ(lobby_->getAcceptButtons()->count(), 3u);
    EXPECT_EQ(lobby_->getViewButtons()->count(), 3u);
    EXPECT_EQ(lobby_->getChildByTag(MultiplayerLayer::kNoMatchesTag), nullptr);
    // The row of match 12 has a view button and no accept button.
    EXPECT_FALSE(button(lobby_->getAcceptButtons(), matchIndex(12))->isRunning());
    EXPECT_TRUE(button(lobby_->getViewButtons(), matchIndex(12))->isRunning());

    // With ages 20, 10 and 5, oldest first, match 13 is last of the three. A button list shifted
    // by the looking row would therefore open the choice for another opponent, which the id and
    // name checks below would catch.
    tapRowButton(lobby_->getAcceptButtons(), 13);
    frames(20);
    MultiplayerSelectFriendLayer* choice = lobby_->getSelectFriendLayer();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->getMode(), OpponentTypeAccept);
    EXPECT_EQ(choice->getRequestId(), 13);
    EXPECT_EQ(choice->getName(), "Foe13");
    EXPECT_EQ(lobby_->getSelectedMatch().requestId, 13);
}

TEST_F(MatchListTest, AnEmptyListShowsNoMatchesUnlessARandomRequestWaits) {
    // The looking row alone is enough to keep the "no matches" label away, although no match is
    // shown.
    showLobby({}, 1);
    EXPECT_EQ(lobby_->getRows().size(), 1u);
    EXPECT_EQ(lobby_->getChildByTag(MultiplayerLayer::kNoMatchesTag), nullptr);
    PlayerStatLayer::sharedLayer()->randomChallengesInProgress = 0;
    // In progress is the tab already showing; this call still rebuilds it, which is how the
    // changed pending count takes effect.
    lobby_->selectTab(GamesFilterInProgress, 0, true);
    EXPECT_TRUE(lobby_->getRows().empty());
    auto* label = dynamic_cast<engine::LabelTTF*>(lobby_->getChildByTag(MultiplayerLayer::kNoMatchesTag));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), text("NoMatches"));
    snapshot("no-matches");
    // The looking row is only for the in-progress tab.
    PlayerStatLayer::sharedLayer()->randomChallengesInProgress = 1;
    lobby_->selectTab(GamesFilterWaiting, 0, false);
    EXPECT_TRUE(lobby_->getRows().empty());
}

TEST_F(MatchListTest, UnknownStatusesListAsCompletedWithoutButtons) {
    // Match 24 with status 5 is the counterexample: it lands in the same tab as the three unknown
    // ones but has its view button.
    showLobby({match(21, 0, 5), match(22, 14, 6), match(23, -3, 7), match(24, 5, 8, 0, 90)});
    lobby_->selectTab(GamesFilterCompleted, 0, false);
    ASSERT_EQ(lobby_->getShownMatches().size(), 4u);
    for (int id : {21, 22, 23}) {
        const std::size_t i = matchIndex(id);
        for (engine::Array* list : {lobby_->getAcceptButtons(), lobby_->getDeclineButtons(),
                                    lobby_->getRetractButtons(), lobby_->getViewButtons()})
            EXPECT_FALSE(button(list, i)->isRunning()) << id;
        // Indexing the rows with a match index works here because the completed tab has no looking
        // row; in the in-progress tab with a random request pending the two would differ by one.
        auto* status =
            dynamic_cast<engine::LabelTTF*>(lobby_->getRows()[i]->getChildByTag(KVGlobals::kMatchRowStatusTag));
        ASSERT_NE(status, nullptr) << id;
        EXPECT_EQ(status->getString(), text("MS_UNKNOWN")) << id;
    }
    EXPECT_TRUE(button(lobby_->getViewButtons(), matchIndex(24))->isRunning());
}

TEST_F(MatchListTest, EachTabShowsItsWholeLabelInTheWindowAndTakesATapWhereItShows) {
    showLobby({match(31, 3, 1, 0, 5)});
    const float top = engine::Director::sharedDirector()->getWinSize().height;
    // The middle of what shows of a tab's picture below the window's top.
    auto shownMiddle = [&](GamesFilter filter) {
        // The upper edge is cut at the window's top so that the tap lands on a visible spot. In a
        // window 320 high, a picture from 300 to 360 gives (300 + 320) / 2 = 310, while its plain
        // middle, 330, would lie outside.
        engine::Node* picture = lobby_->getTab(filter)->getCenterNode();
        const engine::Point low = picture->convertToWorldSpace({0, 0});
        const engine::Point high =
            picture->convertToWorldSpace({picture->getContentSize().width, picture->getContentSize().height});
        return engine::Point{(low.x + high.x) / 2, (low.y + std::min(high.y, top)) / 2};
    };
    // Counts on a picture taken at the time of the call, so the tabs must have come to rest before
    // it is used.
    auto labelPixels = [&](GamesFilter filter) {
        return testsupport::textContrastInside(harness_.snapshotImage(), lobby_->getTab(filter)->getCenterNode())
            .readablePixels;
    };
    // Tapped where it shows, a tab comes down whole, its top at the window's.
    const GamesFilter all[] = {GamesFilterWaiting, GamesFilterCompleted, GamesFilterInProgress};
    std::map<GamesFilter, int> whole;
    // In progress comes last, so the loop ends with that tab selected and the two others lifted,
    // as the comparison after it needs. It also means that each tab is tapped while another one is
    // selected.
    for (GamesFilter filter : all) {
        harness_.tap(shownMiddle(filter));
        // Gives the tab time to come down; its top edge is then compared to within half a unit.
        harness_.advance(0.2);
        ASSERT_EQ(lobby_->getCurrentTab(), filter);
        engine::Node* picture = lobby_->getTab(filter)->getCenterNode();
        EXPECT_NEAR(picture->convertToWorldSpace({0, picture->getContentSize().height}).y, top, 0.5f);
        whole[filter] = labelPixels(filter);
        EXPECT_GT(whole[filter], 40) << filter;
    }
    // Lifted, the others still show their labels.
    for (GamesFilter filter : {GamesFilterWaiting, GamesFilterCompleted})
        EXPECT_GE(labelPixels(filter), 0.9 * whole[filter]) << filter;
    snapshot("tabs");
}

TEST_F(MatchListTest, TheSelectedTabRebuildsNothingAndAnUpdateRebuildsIt) {
    showLobby({match(31, 3, 1, 0, 5)});
    // Kept only to compare addresses. A rebuild may release the row, so it must not be
    // dereferenced after the update below.
    const engine::Node* row = lobby_->getRows().at(0);
    lobby_->tabTapped(lobby_->getTab(GamesFilterInProgress));
    EXPECT_EQ(lobby_->getRows().at(0), row);
    // The rows are checked with no frame in between, so the list has to be rebuilt while the
    // notification is being posted.
    engine::NotificationCenter::getInstance()->postNotification("MatchmakingGameListUpdated");
    ASSERT_EQ(lobby_->getRows().size(), 1u);
    EXPECT_NE(lobby_->getRows().at(0), row);
    tapButton(lobby_->getTab(GamesFilterWaiting)->getCenterNode());
    EXPECT_EQ(lobby_->getCurrentTab(), GamesFilterWaiting);
    // The only match has status 3, which belongs to the in-progress tab, so the waiting tab comes
    // up empty.
    EXPECT_TRUE(lobby_->getRows().empty());
}

TEST_F(MatchListTest, ViewAsksByTheMatchStateAndNoSendsNothing) {
    showLobby({match(41, 3, 1, 0, 61), match(42, 6, 2, 0, 62)});
    tapRowButton(lobby_->getViewButtons(), 41);
    // Status 3 asks whether to enter the battle, status 6 further down whether to view it. In both
    // boxes the first button declines and the second one agrees.
    EXPECT_EQ(boxText(shownBox()), Localization::format(text("EnterBattlePrompt"), std::string("Foe41")));
    EXPECT_TRUE(busy());
    tapButton(shownBox()->getButton1());
    frames(3);
    EXPECT_FALSE(busy());
    EXPECT_EQ(shownBox(), nullptr);
    // Looks at the requests of all operations, not just get-match, so declining must not cause
    // traffic of another kind either.
    EXPECT_TRUE(server_.sent().empty());

    lobby_->selectTab(GamesFilterCompleted, 0, false);
    frames(2);
    tapRowButton(lobby_->getViewButtons(), 42);
    EXPECT_EQ(boxText(shownBox()), Localization::format(text("ViewBattlePrompt"), std::string("Foe42")));
    tapButton(shownBox()->getButton2());
    // Read before a frame passes: the busy text has to be up as soon as the prompt is answered,
    // not when the reply arrives.
    EXPECT_EQ(busyText(), text("RetrievingMatch"));
    frames(3);
    ASSERT_EQ(sent(50).size(), 1u);
    // Parameter 102 carries the match id, 62, and not the request id, 42, by which the row was
    // found.
    EXPECT_EQ(intParam(sent(50)[0], 102), 62);
}

// What a reply of the decline, retract and get-match operations shows, and
// whether its box's OK refreshes the list (and the statistics with it).
struct ReplyCase {
    unsigned char operation;
    int code;
    const char* key;  // in "Multiplayer"; null: the time-out text
    bool refreshes;
    bool withStatistics;
};

TEST_F(MatchListTest, RepliesOfDeclineRetractAndGetMatchAreRouted) {
    // Get-match (50) has separate texts for -2 and -3, while decline (49) and retract (47) show
    // the same one for both. Code -101 is the time-out, the only answer here after which OK sends
    // nothing. A refresh after get-match asks for the list alone; after the other two it asks for
    // the statistics as well.
    const ReplyCase cases[] = {
        {50, -2, "ErrorMatchNotFound", true, false},
        {50, -3, "ErrorMatchNotOwned", true, false},
        {50, -5, "ErrorRetrievingMatch", true, false},
        {50, -101, nullptr, false, false},
        {49, -2, "ErrorRetractMatchNotFound", true, true},
        {49, -3, "ErrorRetractMatchNotFound", true, true},
        {49, -7, "ErrorDeclineMatch", true, true},
        {49, -101, nullptr, false, false},
        {47, -2, "ErrorRetractMatchNotFound", true, true},
        {47, -3, "ErrorRetractMatchNotFound", true, true},
        {47, -4, "ErrorRetractMatchRetractTimer", true, true},
        {47, -9, "ErrorRetractMatch", true, true},
        {47, -101, nullptr, false, false},
    };
    showLobby({match(51, 1, 1), match(52, 2, 1)});
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.operation) + " answered " + std::to_string(c.code));
        // Operation 57 is the match list and 14 the statistics. Both are scripted to succeed, so
        // that the refresh behind the OK button does not bring up an error box of its own.
        server_.answer(c.operation, static_cast<short>(c.code));
        server_.answer(57, 1);
        server_.answer(14, 1);
        // The server keeps its requests across the loop, so only the difference from these counts
        // belongs to the current case. After the three refreshing get-match cases, for example,
        // the list count already stands at 3. They must be taken before the prompt handler runs.
        const std::size_t lists = sent(57).size();
        const std::size_t stats = sent(14).size();
        // The handlers are called directly, as if the prompt had been agreed to, so a case needs
        // neither a row nor a confirmation box.
        if (c.operation == 49) lobby_->onDeclineMatchPrompt(nullptr);
        if (c.operation == 47) lobby_->onRetractMatchPrompt(nullptr);
        if (c.operation == 50) lobby_->onBattleMatchPrompt(nullptr);
        frames(4);
        MessageBox* box = shownBox();
        ASSERT_NE(box, nullptr);
        if (c.key) EXPECT_EQ(boxText(box), text(c.key));
        else EXPECT_EQ(boxText(box), KVGlobals::getTimeOutMessage());
        // The busy text is already gone while the error box stands, unlike after a failed list
        // request, where it stays until OK.
        EXPECT_EQ(busyText(), "");
        tapButton(box->getButton1());
        frames(6);
        EXPECT_EQ(sent(57).size() - lists, c.refreshes ? 1u : 0u);
        EXPECT_EQ(sent(14).size() - stats, c.withStatistics ? 1u : 0u);
        EXPECT_FALSE(busy());
        // Both counters of progress must be back at rest, or a leftover from this case would carry
        // over into the next one.
        EXPECT_EQ(lobby_->getPendingReplies(), 0);
        EXPECT_FALSE(lobby_->isBattlePushed());
    }
}

TEST_F(MatchListTest, AGetMatchFromTheLaunchOptionsClearsTheSceneTarget) {
    showLobby({});
    // A target and its data are set as a launch into match 77 would have them. The answer scripted
    // below is a failure, so clearing them must not depend on the match being found.
    PlayerStatLayer::sharedLayer()->setSceneTarget(SceneTargetMultiplayerMatch, 77);
    server_.answer(50, -2);
    lobby_->onBattleMatchPrompt(nullptr);
    frames(4);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTarget(), SceneTargetNone);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTargetData(), 0);
}

TEST_F(MatchListTest, TheSilentRefreshIsSentAgainUntilAnAnswerComes) {
    showLobby({});
    // Raised before it is compared, so requests 1 to 3 are answered with -101 and the fourth with
    // 1. The handler captures it by reference.
    int asked = 0;
    server_.answerWith(57, [&](const RT::OperationRequest&) -> std::optional<ScriptedConnection::Reply> {
        ++asked;
        return ScriptedConnection::Reply{static_cast<short>(asked < 4 ? -101 : 1), {}};
    });
    lobby_->refreshMatches();
    EXPECT_EQ(busyText(), text("UpdatingMatches"));
    frames(20);
    // Twenty frames leave room for more requests than these, so exactly four shows that the
    // repeating stops at the first real answer.
    EXPECT_EQ(asked, 4);
    EXPECT_FALSE(busy());
    EXPECT_EQ(lobby_->getPendingReplies(), 0);

    // The refresh button shows the time-out instead.
    server_.answer(57, -101);
    // The same -101 that refreshMatches() retried quietly now ends in a box, because the player
    // asked for this refresh. The count stays at 4 since the fixed answer has replaced the
    // counting handler.
    tapButton(lobby_->getRefreshButton());
    frames(4);
    ASSERT_NE(shownBox(), nullptr);
    EXPECT_EQ(boxText(shownBox()), KVGlobals::getTimeOutMessage());
    EXPECT_EQ(asked, 4);
    tapButton(shownBox()->getButton1());
    frames(2);
    EXPECT_FALSE(busy());
}

TEST_F(MatchListTest, AFailedListStandsOverTheBusyLayerAndATokenRefusalLeaves) {
    showLobby({});
    server_.answer(57, -3);
    lobby_->refreshMatches();
    frames(4);
    ASSERT_NE(shownBox(), nullptr);
    EXPECT_EQ(boxText(shownBox()), text("ErrorRetrievingMatchList"));
    // The busy layer stays under the box, and goes only once OK is tapped.
    EXPECT_EQ(busyText(), text("UpdatingMatches"));
    tapButton(shownBox()->getButton1());
    frames(2);
    EXPECT_FALSE(busy());

    // The first failure is fully dismissed before this second round. Code -100 takes its text from
    // the "Menus" table instead of the list error shown for -3.
    server_.answer(57, -100);
    lobby_->refreshMatches();
    frames(4);
    EXPECT_EQ(boxText(shownBox()), text("Menus", "TokenInvalid"));
}

TEST_F(MatchListTest, AConcludedMatchAddsTheStatisticsToTheNextRefresh) {
    showLobby({});
    server_.answer(57, 1);
    server_.answer(14, 1);
    engine::NotificationCenter::getInstance()->postNotification("MatchConcluded");
    // The notification only marks the statistics as stale; the request for them waits for the next
    // refresh.
    EXPECT_TRUE(lobby_->isStatisticsStale());
    lobby_->refreshMatches();
    // One reply is due for the list and one for the statistics, and both are counted at once,
    // before a frame runs.
    EXPECT_EQ(lobby_->getPendingReplies(), 2);
    frames(8);
    EXPECT_EQ(sent(14).size(), 1u);
    EXPECT_EQ(lobby_->getPendingReplies(), 0);
    EXPECT_FALSE(busy());
    lobby_->refreshMatches();
    frames(8);
    // Still one in total: the first refresh used up the stale mark, so the second asks for the
    // list alone.
    EXPECT_EQ(sent(14).size(), 1u);
    // The list request carries the kept server time.
    for (const auto& request : sent(57)) EXPECT_TRUE(hasParam(request, 103));
}

TEST_F(MatchListTest, RandomWhileOneWaitsOnlyTellsAndTheChallengePopupCancels) {
    showLobby({}, 1);
    tapButton(lobby_->getRandomButton());
    EXPECT_EQ(boxText(shownBox()), text("RandomOpponentInProgress"));
    // Longer than the 20 frames after which the friend layer is expected when a match is accepted,
    // so a layer opened with a delay would be noticed here.
    frames(30);
    EXPECT_EQ(lobby_->getSelectFriendLayer(), nullptr);
    tapButton(shownBox()->getButton1());
    frames(2);

    tapButton(lobby_->getChallengeButton());
    ASSERT_NE(lobby_->getChallengeTypeLayer(), nullptr);
    // The dissolve layer takes touches only while the popup is open. If cancelling left that
    // switched on, it would go on catching touches with no popup to show for it.
    EXPECT_TRUE(lobby_->getDissolveLayer()->isTouchEnabled());
    lobby_->getChallengeTypeLayer()->cancelBtnTapped();
    frames(20);
    EXPECT_EQ(lobby_->getChallengeTypeLayer(), nullptr);
    EXPECT_FALSE(lobby_->getDissolveLayer()->isTouchEnabled());
    // Covers the whole test: neither the refused random request nor the cancelled challenge may
    // reach the server.
    EXPECT_TRUE(server_.sent().empty());
}

}  // namespace
}  // namespace lobbytest
