// The sidebar against the scripted server: the stat and match-list requests
// in flight it counts, the list's home line while a stat request is out, and
// the tutorial lock a stat reply sets and lifts.
#include <gtest/gtest.h>

#include "SidebarTestSupport.h"
#include "app/SettingsManager.h"
#include "engine/NotificationCenter.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace {

using Ids = PlayerStatLayer::PSLButtonIDs;

RT::Hashtable statReply(int tutorialState) {
    RT::Hashtable player;
    player.put(RT::KeyObject<int>(22), RT::ValueObject<int>(tutorialState));
    RT::Hashtable reply;
    reply.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>('f')), RT::ValueObject<RT::Hashtable>(player));
    return reply;
}

class SidebarRequests : public sidebartest::SidebarTest {
protected:
    // A window the whole list fits in, so it rests on its home line.
    SidebarRequests() : SidebarTest(engine::Size(1024, 900)), server_(ScriptedConnection::install()) {
        java().defineCipher();
        SettingsManager::sharedInstance()->setZKNSessionKey("sk-9");
        SettingsManager::sharedInstance()->setZKNUserId("12");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ServerLib::getInstance()->update();
            harness().step();
        }
    }
    void refreshStats() {
        PlayerStatLayer* sidebar = sidebarLayer();
        ServerLib::getInstance()->callRetrieveStat(sidebar,
                                                   engine::callfuncO_selector(&PlayerStatLayer::OnRetrieveStat));
    }

    ScriptedConnection& server_;
};

TEST_F(SidebarRequests, StatRequestsInFlightAreCountedAndLowerTheHomeLine) {
    showMainMenu();
    EXPECT_NEAR(topOf(button(Ids::PSLButtonCompanyBanner)), kHeight - 20, 0.2);

    server_.setAnswerDelay(30);
    server_.answer(OpCode::RetrieveStat, 1, statReply(0));
    refreshStats();
    frames(2);
    EXPECT_EQ(sidebarLayer()->statRequestsInFlight, 1);
    // A touch beside the buttons starts the scroll update, which finds the
    // lower line.
    harness().tap({5, 450});
    frames(25);
    EXPECT_NEAR(topOf(button(Ids::PSLButtonCompanyBanner)), kHeight - 40, 0.5);
    frames(10);
    EXPECT_EQ(sidebarLayer()->statRequestsInFlight, 0);

    // A time-out ends the request as well.
    server_.silence(OpCode::RetrieveStat);
    refreshStats();
    frames(2);
    EXPECT_EQ(sidebarLayer()->statRequestsInFlight, 1);
    harness().clock().advance(ServerLib::kTimeoutSeconds + 1);
    frames(2);
    EXPECT_EQ(sidebarLayer()->statRequestsInFlight, 0);

    // An end without its start leaves no negative count behind.
    engine::NotificationCenter::getInstance()->postNotification("RetrieveStatEnd");
    engine::NotificationCenter::getInstance()->postNotification("MatchmakingGameListTimeout");
    EXPECT_EQ(sidebarLayer()->statRequestsInFlight, 0);
    EXPECT_EQ(sidebarLayer()->matchListRequestsInFlight, 0);
}

TEST_F(SidebarRequests, MatchListRequestsInFlightAreCounted) {
    showMainMenu();
    server_.setAnswerDelay(5);
    server_.answer(OpCode::MatchMakingGameListRefresh, 1, {});
    ServerLib::getInstance()->callMatchMakingGameListRefresh(0, nullptr, nullptr);
    frames(2);
    EXPECT_EQ(sidebarLayer()->matchListRequestsInFlight, 1);
    frames(8);
    EXPECT_EQ(sidebarLayer()->matchListRequestsInFlight, 0);
}

TEST_F(SidebarRequests, AStatReplyInTutorialState300LocksTheSidebarAndTheNextUnlocksIt) {
    showMainMenu();
    server_.answer(OpCode::RetrieveStat, 1, statReply(300));
    refreshStats();
    frames(4);
    ASSERT_TRUE(sidebarLayer()->isTutorialLocked());

    server_.answer(OpCode::RetrieveStat, 1, statReply(0));
    refreshStats();
    frames(4);
    EXPECT_FALSE(sidebarLayer()->isTutorialLocked());
}

}  // namespace
