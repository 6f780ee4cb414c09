// The sidebar's reply callbacks against the scripted server: what they post,
// what they ask for next, and the silent match-list refresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/JavaNames.h"
#include "app/SettingsManager.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/NotificationCenter.h"
#include "engine/testing/Harness.h"
#include "net/game/OperationTable.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"
#include "profile/sidebar/PlayerStatLayer.h"

namespace {

// The top level of a reply is keyed by byte and the tables inside it by int, so a character key
// goes through this cast while the inner keys use KeyObject<int> directly.
RT::KeyObject<RT::nByte> byteKey(char key) { return RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)); }

// Builds a list reply holding one match. The server time sits under 'g' and the table of matches
// under 'f'. The request id differs from reply to reply in these tests, so a merge is visible as
// growth: id 7 followed by id 8 leaves two summaries, not one.
RT::Hashtable matchListReply(int serverTime, int requestId) {
    RT::Hashtable entry;
    entry.put(RT::KeyObject<int>(1), RT::ValueObject<int>(MatchStatusTurnMy));
    entry.put(RT::KeyObject<int>(3), RT::ValueObject<int>(requestId));
    RT::Hashtable entries;
    entries.put(RT::KeyObject<int>(1), RT::ValueObject<RT::Hashtable>(entry));
    RT::Hashtable reply;
    reply.put(byteKey('g'), RT::ValueObject<int>(serverTime));
    reply.put(byteKey('f'), RT::ValueObject<RT::Hashtable>(entries));
    return reply;
}

// A player table with just the two entries these tests look at: the name under 1 and the linked
// Facebook id under 23.
RT::Hashtable statReply(const std::string& name, const std::string& linkedFacebookId) {
    RT::Hashtable player;
    player.put(RT::KeyObject<int>(1), RT::ValueObject<RT::JString>(RT::JString(name)));
    player.put(RT::KeyObject<int>(23), RT::ValueObject<RT::JString>(RT::JString(linkedFacebookId)));
    RT::Hashtable reply;
    reply.put(byteKey('f'), RT::ValueObject<RT::Hashtable>(player));
    return reply;
}

// Counts the posts of the profile's two notifications.
class Listener : public engine::Ref {
public:
    Listener() {
        auto* centre = engine::NotificationCenter::getInstance();
        // Counting goes through the notification centre rather than through the layer, so a test
        // sees what other screens would be told.
        centre->addObserver(this, engine::callfuncO_selector(&Listener::onList), "MatchmakingGameListUpdated", nullptr);
        centre->addObserver(this, engine::callfuncO_selector(&Listener::onContracts), "ContractsUpdated", nullptr);
    }
    // The centre was given a raw pointer to this object, so both registrations have to go before
    // the object does.
    ~Listener() override { engine::NotificationCenter::getInstance()->removeAllObservers(this); }
    void onList(engine::Ref*) { ++lists; }
    void onContracts(engine::Ref*) { ++contractsPosts; }
    int lists = 0;
    int contractsPosts = 0;
};

// A screen whose callbacks hand their replies to the sidebar's parsers.
class ReplyScreen : public engine::Ref {
public:
    // The parser's answer is dropped here. The tests using this screen judge a reply by the posts,
    // the requests that follow it and the stored fields; EveryParserAnswersWhetherItStored checks
    // the return values.
    void onList(engine::Ref* reply) { PlayerStatLayer::sharedLayer()->storeDataFromMatchMakingGameListRefresh(reply); }
    void onContracts(engine::Ref* reply) { PlayerStatLayer::sharedLayer()->storeDataFromRetrieveContracts(reply); }
};

// Runs the real ServerLib against a scripted connection with a logged-in user. A test scripts an
// answer, sends a request and runs a few frames, then reads what the layer stored and what was
// sent.
class PlayerStatLayerReplies : public ::testing::Test {
protected:
    PlayerStatLayerReplies() : server_(ScriptedConnection::install()) {
        java_.defineCipher();
        // Session key and user id put the fixture in the logged-in state. The silent refresh and
        // the badge counts depend on it, and their tests leave it again with callLogoutZKN.
        settings().setZKNSessionKey("sk-1");
        settings().setZKNUserId("42");
    }
    // A destructor body runs before the members are destroyed, so the singletons are purged while
    // the harness, the Java backend and the observers still exist. Without the purges, state would
    // leak into the next test.
    ~PlayerStatLayerReplies() override {
        PlayerStatLayer::purgeSharedLayer();
        ServerLib::purgeInstance();
        SettingsManager::purgeSharedInstance();
    }

    static SettingsManager& settings() { return *SettingsManager::sharedInstance(); }
    static PlayerStatLayer& layer() { return *PlayerStatLayer::sharedLayer(); }
    // One frame lets ServerLib do its work and then steps the engine. Tests ask for several frames
    // so that a request, its reply and a follow-up request all fit.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ServerLib::getInstance()->update();
            harness_.step();
        }
    }
    // The last request of that code's server time argument.
    int lastServerTimeSent() const {
        // Searches from the newest request backwards, so older refreshes in the log cannot be
        // picked up by mistake.
        for (auto it = server_.sent().rbegin(); it != server_.sent().rend(); ++it) {
            if (it->getOperationCode() != OpCode::MatchMakingGameListRefresh) continue;
            const RT::Object* value = it->getParameters().getValue(RT::KeyObject<RT::nByte>(103));
            // The type is checked before the value is read as an int. A missing or differently
            // typed argument gives -1, the same as no request at all, and matches no server time
            // used here.
            return value && value->getType() == RT::TypeCode::INTEGER ? *value->elements<int>() : -1;
        }
        return -1;
    }

    // Members are built in this order and destroyed in reverse. The harness therefore comes first,
    // and the listener can still unregister while the harness stands.
    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    ScriptedConnection& server_;
    Listener listener_;
    ReplyScreen screen_;
};

TEST_F(PlayerStatLayerReplies, AListReplyPostsAndAsksForTheStatsUnlessOneIsInFlight) {
    // The second argument is the return code: 1 is a success and -1 a refusal.
    server_.answer(OpCode::MatchMakingGameListRefresh, 1, matchListReply(5000, 7));
    ServerLib::getInstance()->callMatchMakingGameListRefresh(0, &screen_,
                                                             engine::callfuncO_selector(&ReplyScreen::onList));
    frames(4);
    EXPECT_EQ(listener_.lists, 1);
    ASSERT_EQ(layer().matchSummaries.size(), 1u);
    // The test never asked for the stats itself; this one request follows from the list reply.
    EXPECT_EQ(server_.sentCount(OpCode::RetrieveStat), 1u);

    // A nonzero count stands for a stat request still under way. The same scripted answer serves
    // again, so the list is posted a second time, but the number of stat requests stays at 1.
    layer().statRequestsInFlight = 1;
    ServerLib::getInstance()->callMatchMakingGameListRefresh(0, &screen_,
                                                             engine::callfuncO_selector(&ReplyScreen::onList));
    frames(4);
    EXPECT_EQ(listener_.lists, 2);
    EXPECT_EQ(server_.sentCount(OpCode::RetrieveStat), 1u);

    // A refused list posts nothing and asks for nothing.
    layer().statRequestsInFlight = 0;
    // The refused reply carries a well-formed list with time 6000, so only its code can keep it
    // out. The held time must stay at 5000.
    server_.answer(OpCode::MatchMakingGameListRefresh, -1, matchListReply(6000, 8));
    ServerLib::getInstance()->callMatchMakingGameListRefresh(0, &screen_,
                                                             engine::callfuncO_selector(&ReplyScreen::onList));
    frames(4);
    EXPECT_EQ(listener_.lists, 2);
    EXPECT_EQ(server_.sentCount(OpCode::RetrieveStat), 1u);
    EXPECT_EQ(layer().getMatchSummariesServerTime(), 5000);
}

TEST_F(PlayerStatLayerReplies, ContractsPostOnlyWhenStored) {
    RT::Hashtable reply;
    // An empty table is enough for the reply to be stored; the 3 under 'g' then shows up as
    // completedSkirmishes.
    reply.put(byteKey('f'), RT::ValueObject<RT::Hashtable>(RT::Hashtable()));
    reply.put(byteKey('g'), RT::ValueObject<int>(3));
    server_.answer(OpCode::GetContracts, 1, reply);
    const auto callback = engine::callfuncO_selector(&ReplyScreen::onContracts);
    ServerLib::getInstance()->callGetContracts(0, &screen_, callback);
    frames(4);
    EXPECT_EQ(listener_.contractsPosts, 1);
    EXPECT_EQ(layer().completedSkirmishes, 3);

    // A success without its table, and a time-out.
    server_.answer(OpCode::GetContracts, 1, RT::Hashtable());
    ServerLib::getInstance()->callGetContracts(0, &screen_, callback);
    frames(4);
    server_.silence(OpCode::GetContracts);
    ServerLib::getInstance()->callGetContracts(0, &screen_, callback);
    // No answer will come to the silenced request, so the fake clock is moved past the time limit
    // and the next frames deliver the failure.
    harness_.clock().advance(31);
    frames(2);
    // Both values still come from the first reply: neither bad reply posted again or reset the
    // count.
    EXPECT_EQ(listener_.contractsPosts, 1);
    EXPECT_EQ(layer().completedSkirmishes, 3);
}

TEST_F(PlayerStatLayerReplies, SilentRefreshSendsTheServerTimeHeld) {
    // The silent refresh works from a list already held, and the layer is new here.
    layer().updateMatchMakingGameListRefreshSilent();
    frames(3);
    EXPECT_EQ(server_.sentCount(OpCode::MatchMakingGameListRefresh), 0u);  // no list yet

    server_.answer(OpCode::MatchMakingGameListRefresh, 1, matchListReply(5000, 7));
    ServerLib::getInstance()->callMatchMakingGameListRefresh(0, &screen_,
                                                             engine::callfuncO_selector(&ReplyScreen::onList));
    frames(4);

    // A list request already under way holds the silent one back. The count is set by hand and put
    // back to 0, or the later refreshes would be held back too.
    layer().matchListRequestsInFlight = 1;
    layer().updateMatchMakingGameListRefreshSilent();
    EXPECT_EQ(server_.sentCount(OpCode::MatchMakingGameListRefresh), 1u);
    layer().matchListRequestsInFlight = 0;

    server_.answer(OpCode::MatchMakingGameListRefresh, 1, matchListReply(6000, 8));
    layer().updateMatchMakingGameListRefreshSilent();
    frames(4);
    EXPECT_EQ(server_.sentCount(OpCode::MatchMakingGameListRefresh), 2u);
    // The request carries the time of the list held when it was sent, 5000, and only the reply
    // moves the held time on to 6000.
    EXPECT_EQ(lastServerTimeSent(), 5000);
    EXPECT_EQ(layer().matchSummaries.size(), 2u);  // merged
    EXPECT_EQ(layer().getMatchSummariesServerTime(), 6000);
    // One post for the explicit refresh and one for the silent one: silent does not mean that
    // listeners go untold.
    EXPECT_EQ(listener_.lists, 2);

    // A failed silent refresh stores nothing and shows nothing.
    server_.answer(OpCode::MatchMakingGameListRefresh, -1, matchListReply(7000, 9));
    layer().updateMatchMakingGameListRefreshSilent();
    frames(4);
    EXPECT_EQ(layer().getMatchSummariesServerTime(), 6000);
    EXPECT_EQ(listener_.lists, 2);

    ServerLib::getInstance()->callLogoutZKN();
    layer().updateMatchMakingGameListRefreshSilent();
    // The three are the explicit refresh, the silent one that succeeded and the silent one that
    // failed. The call after the logout adds none.
    EXPECT_EQ(server_.sentCount(OpCode::MatchMakingGameListRefresh), 3u);

    // The server time goes together with the list, since it describes how recent that list is.
    layer().clearMatchSummaries();
    EXPECT_TRUE(layer().matchSummaries.empty());
    EXPECT_EQ(layer().getMatchSummariesServerTime(), 0);
}

TEST_F(PlayerStatLayerReplies, StatReplyLogsOutOfAnotherFacebookSession) {
    // These three settings make up the Facebook session on the device; its id is what the reply's
    // linked id is compared with.
    settings().setFBAccessToken("token");
    settings().setFBExpirationDate("2030-01-01");
    settings().setFBID("fb-1");
    java_.define(javanames::kGameActivity, "facebookLogout", "()V");
    // Here the layer's own callback takes the reply, not ReplyScreen, so the comparison of ids
    // runs as part of the normal path.
    const auto callback = engine::callfuncO_selector(&PlayerStatLayer::OnRetrieveStat);

    server_.answer(OpCode::RetrieveStat, 1, statReply("Aldric", "fb-1"));
    ServerLib::getInstance()->callRetrieveStat(&layer(), callback);
    frames(4);
    EXPECT_EQ(layer().getCommanderName(), "Aldric");
    EXPECT_EQ(java_.callCount("facebookLogout"), 0);

    // The only change is the linked id, fb-2 against the session's fb-1. The new id is stored and
    // the Java logout is called once.
    server_.answer(OpCode::RetrieveStat, 1, statReply("Aldric", "fb-2"));
    ServerLib::getInstance()->callRetrieveStat(&layer(), callback);
    frames(4);
    EXPECT_EQ(layer().linkedFacebookId, "fb-2");
    EXPECT_EQ(java_.callCount("facebookLogout"), 1);
}

// Each parser answers whether it stored the reply: a failed reply and a
// success it cannot use answer false.
TEST_F(PlayerStatLayerReplies, EveryParserAnswersWhetherItStored) {
    // Several parsers accept an empty table under 'f' as usable, so one reply serves them all.
    const RT::Hashtable emptyTable = [] {
        RT::Hashtable p;
        p.put(byteKey('f'), RT::ValueObject<RT::Hashtable>(RT::Hashtable()));
        return p;
    }();
    RT::Hashtable banner;
    // The banner parser takes a plain int under 'f', and the purchasable items parser below looks
    // for its table under 'g'.
    banner.put(byteKey('f'), RT::ValueObject<int>(3));
    RT::Hashtable purchasable;
    purchasable.put(byteKey('g'), RT::ValueObject<RT::Hashtable>(RT::Hashtable()));
    // Each row pairs a parser with the smallest reply it accepts, so one loop can put them all
    // through the same four steps.
    const struct {
        const char* what;
        bool (PlayerStatLayer::*parse)(engine::Ref*);
        RT::Hashtable usable;
        bool readsTheCode;  // the banner parsers leave the code to their callers
    } cases[] = {
        {"stat", &PlayerStatLayer::storeDataFromRetrieveStat, statReply("Aldric", ""), true},
        {"match list", &PlayerStatLayer::storeDataFromMatchMakingGameListRefresh, matchListReply(5000, 7), true},
        {"contracts", &PlayerStatLayer::storeDataFromRetrieveContracts, emptyTable, true},
        {"purchased products", &PlayerStatLayer::storeDataFromRetrievePurchasedProducts, emptyTable, true},
        {"banner", &PlayerStatLayer::storeDataFromRetrieveBanner, banner, false},
        {"banner items", &PlayerStatLayer::storeDataFromRetrieveBannerItems, emptyTable, false},
        {"purchasable items", &PlayerStatLayer::storeDataFromGetAllPurchasableItems, purchasable, true},
        {"recruit list", &PlayerStatLayer::storeDataFromRecruitBrigade, emptyTable, true},
        {"traits", &PlayerStatLayer::storeDataFromGetTraitsList, emptyTable, true},
    };
    const RT::Hashtable nothing;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The RefPtr takes its own reference, so the one from construction is released at once and
        // the RefPtr alone keeps the reply alive.
        engine::RefPtr<SentOperation> reply(new SentOperation(1, 14, nullptr, nullptr));
        reply->release();
        reply->returnCode = 1;
        // The reply holds plain pointers to its parameters. Both this empty table and the rows of
        // cases outlive every reply made in the loop.
        reply->parameters = &nothing;
        EXPECT_FALSE((layer().*c.parse)(reply.get()));
        // A success may also arrive with no parameters at all, which a parser has to notice before
        // it looks anything up.
        reply->parameters = nullptr;
        EXPECT_FALSE((layer().*c.parse)(reply.get()));
        reply->parameters = &c.usable;
        EXPECT_TRUE((layer().*c.parse)(reply.get()));
        // The parameters are still the usable ones, so a false answer can come only from the code.
        reply->returnCode = -1;
        if (c.readsTheCode) {
            EXPECT_FALSE((layer().*c.parse)(reply.get()));
        }
    }
}

TEST_F(PlayerStatLayerReplies, BadgeCountsAreZeroWhileLoggedOut) {
    // The summaries are filled in directly, without a reply. A pending request to me and my own
    // turn count towards the badge, the other player's turn does not: 2 out of 3.
    layer().matchSummaries.resize(3);
    layer().matchSummaries[0].status = MatchStatusMyRequestPending;
    layer().matchSummaries[1].status = MatchStatusTurnMy;
    layer().matchSummaries[2].status = MatchStatusTurnOther;
    EXPECT_EQ(layer().getApplicationBadgeCountToDisplay(), 2);
    EXPECT_EQ(layer().getMultiplayerBadgeCountToDisplay(), 2);
    ServerLib::getInstance()->callLogoutZKN();
    EXPECT_EQ(layer().getApplicationBadgeCountToDisplay(), 0);
}

}  // namespace
