// The sample world's lobby in-process on loopback, on a manual clock: the
// player and the sample accounts Rival and Alder each on a realtime
// connection of their own, challenging, accepting, retracting, declining,
// pairing at random and keeping friends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OtherPlayer.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "devserver/world/WorldLobby.h"
#include "engine/Platform.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace devservertest {
namespace {

using devserver::LobbyOperations;

// Has to equal the token in the world directory, since the test that uses it expects code 1.
constexpr const char* kFacebookToken = "sample-facebook-token";

RT::Hashtable nameParameter(const std::string& name) {
    RT::Hashtable p;
    devserver::putString(p, 102, name);
    return p;
}

// No answer becomes 0, which none of the tests expects as a code, so a timeout shows up as a
// mismatch.
int codeOf(const std::optional<OtherPlayer::Answer>& answer) { return answer ? answer->returnCode : 0; }

// Gives the table only when the value is a single hashtable; an absent key, another type or an
// array of tables gives null.
const RT::Hashtable* parameterTable(const OtherPlayer::Answer& answer, RT::nByte key) {
    const RT::Object* v = answer.parameters.getValue(RT::KeyObject<RT::nByte>(key));
    return v && v->getType() == RT::TypeCode::HASHTABLE && v->getDimensions() == 0 ? v->elements<RT::Hashtable>()
                                                                                   : nullptr;
}

// The entry of a list with that request id (key 11, else key 3).
const RT::Hashtable* entryOf(const std::vector<RT::Hashtable>& list, int requestId) {
    // The result points into the list, so the list must outlive it. A list returned by a call may
    // be passed directly only when the entry is used within the same expression.
    for (const RT::Hashtable& e : list)
        if ((intOf(e, 11) != 0 ? intOf(e, 11) : intOf(e, 3)) == requestId) return &e;
    return nullptr;
}
// A missing entry gives 0, which is also a status in the world's list, so the tests compare only
// with other statuses.
int statusOf(const std::vector<RT::Hashtable>& list, int requestId) {
    const RT::Hashtable* e = entryOf(list, requestId);
    return e ? intOf(*e, 1) : 0;
}

// Runs server and clients in one thread: nothing moves unless a client is waiting, and each pass
// of that wait steps the manual clock and polls the server. Tests can therefore jump the clock
// between requests and know what the server's time will be.
class LobbyOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock and the log sink are installed before the service opens, so its start already
        // runs on manual time and its lines are captured. The last line also serves as the message
        // when a login fails.
        engine::platform::setClock(&clock_);
        engine::platform::setLogSink(
            [this](engine::platform::LogLevel, std::string_view, std::string_view text) { log_.emplace_back(text); });
        devserver::GameServerOptions options;
        options.db = ":memory:";
        options.world = DEVSERVER_WORLD_DIR;
        options.log = true;
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        ASSERT_NE(service_.lobby(), nullptr);
        // Only the player's account is made here; Rival and Alder log in with the accounts that
        // come with the world.
        ASSERT_EQ(service_.accounts().registerWithEmail("player@example.com", "secret", "Marshal"), 1);
        // The tests move the clock by hours between requests.
        devserver::DevServerOptions transport;
        // This is 24 hours. The longest jump in these tests adds up to one hour, so a connection
        // that looks silent for that long is kept open.
        transport.idleTimeoutMs = 86'400'000;
        server_ = std::make_unique<devserver::DevServer>(service_.operations(), transport);
        ASSERT_TRUE(server_->start());

        player_ = logIn("player@example.com", "secret");
        rival_ = logIn("rival@example.com", "rivalpass");
        ASSERT_TRUE(player_ && rival_) << (log_.empty() ? "" : log_.back());
    }

    void TearDown() override {
        player_.reset();
        rival_.reset();
        alder_.reset();
        if (server_) server_->stop();
        // The sink and the clock belong to this fixture, so the platform must let go of both
        // before the members are destroyed.
        engine::platform::setLogSink({});
        engine::platform::setClock(nullptr);
    }

    // Gives null when the login is refused or unanswered. The callback captures the fixture and
    // uses its server, so a player must not outlive either.
    std::unique_ptr<OtherPlayer> logIn(const std::string& email, const std::string& password) {
        auto p = std::make_unique<OtherPlayer>(server_->port(), [this] {
            // Each pass adds 5 ms of manual time, so 200 passes make a second. This is why
            // comparisons with server time and ages allow a small tolerance.
            clock_.advance(0.005);
            server_->pollFor(1);
        });
        return p->logIn(email, password) ? std::move(p) : nullptr;
    }
    // Logs in at first use, so tests that don't need a third player run with two connections.
    OtherPlayer& alder() {
        if (!alder_) alder_ = logIn("alder@example.com", "alderpass");
        return *alder_;
    }

    std::optional<OtherPlayer::Answer> getMatch(OtherPlayer& who, int matchId) {
        RT::Hashtable p;
        devserver::putInt(p, 102, matchId);
        return who.call(OpCode::MatchGet, p);
    }
    // Reads the number of random challenges the account has waiting. An absent answer or count
    // gives -1, so it cannot pass for the 0 that means none is waiting.
    int randomCount(OtherPlayer& who) {
        RT::Hashtable p;
        devserver::putInt(p, 103, 0);
        const auto answer = who.call(OpCode::MatchMakingGameListRefresh, p);
        return answer ? RT::readValue<int>(answer->parameters, RT::KeyObject<RT::nByte>('h'), -1) : -1;
    }

    engine::platform::ManualClock clock_;
    std::vector<std::string> log_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<OtherPlayer> player_;
    std::unique_ptr<OtherPlayer> rival_;
    std::unique_ptr<OtherPlayer> alder_;
};

TEST_F(LobbyOperationsTest, EveryAccountStartsWithTheWorldsList) {
    RT::Hashtable p;
    devserver::putInt(p, 103, 12345);  // a kept server time still gets the whole list
    const auto answer = player_->call(OpCode::MatchMakingGameListRefresh, p);
    ASSERT_EQ(codeOf(answer), 1);
    const RT::Hashtable* list = parameterTable(*answer, 'f');
    ASSERT_NE(list, nullptr);
    std::set<int> statuses;
    for (unsigned i = 0; i < list->size(); ++i) statuses.insert(intOf(*(*list)[i].elements<RT::Hashtable>(), 1));
    EXPECT_EQ(list->size(), 18u);
    // With 18 entries and 15 different statuses, the sample list shows every status at least once
    // and some more than once.
    EXPECT_EQ(statuses.size(), 15u);  // 0 to 14
    EXPECT_EQ(RT::readValue<int>(answer->parameters, RT::KeyObject<RT::nByte>('h'), -1), 0);
    // Key 'g' is the server's time in seconds. The tolerance covers the time that passes while the
    // answer is awaited and the rounding to whole seconds.
    EXPECT_NEAR(RT::readValue<int>(answer->parameters, RT::KeyObject<RT::nByte>('g'), 0), clock_.wallSeconds(), 2);

    const std::vector<RT::Hashtable> entries = player_->matchList();
    // Request 520 has no time left under key 4, the state in which the retract test may take it
    // back.
    const RT::Hashtable* runOut = entryOf(entries, 520);
    ASSERT_NE(runOut, nullptr);
    EXPECT_EQ(intOf(*runOut, 4), 0);
    const RT::Hashtable* noView = entryOf(entries, 914);
    ASSERT_NE(noView, nullptr);
    // The default is false, so the check fails when key 13 is missing as well as when it is not
    // set.
    EXPECT_TRUE(RT::readValue<bool>(*noView, RT::KeyObject<int>(13), false));
}

TEST_F(LobbyOperationsTest, AChallengeIsAcceptedIntoAMatchBothCanOpen) {
    ASSERT_EQ(player_->challenge("Rival", 7), 1);
    const int request = player_->requestIdOf("Rival", 1);
    // Requests made at run time are expected from 2001 and matches from 1001, apart from the ids
    // the tests take from the world's list, such as 502 and 903.
    ASSERT_GE(request, 2001);
    EXPECT_EQ(intOf(*entryOf(player_->matchList(), request), 4), 3600);
    // Both accounts hold the same request under one id, as status 1 for the sender and 2 for the
    // receiver.
    EXPECT_EQ(rival_->requestIdOf("Marshal", 2), request);

    ASSERT_EQ(rival_->accept(request, 3), 1);
    // Both lists are kept in variables because the entries looked up below point into them.
    const std::vector<RT::Hashtable> mine = player_->matchList();
    const std::vector<RT::Hashtable> theirs = rival_->matchList();
    ASSERT_NE(entryOf(mine, request), nullptr);
    ASSERT_NE(entryOf(theirs, request), nullptr);
    EXPECT_EQ(statusOf(mine, request), 3);  // the challenger plays first
    EXPECT_EQ(statusOf(theirs, request), 4);
    // Accepting puts the match id under key 3 and moves the request id to key 11, which is why a
    // lookup by the old request id still finds the entry.
    const int matchId = intOf(*entryOf(mine, request), 3);
    EXPECT_GE(matchId, 1001);
    EXPECT_EQ(intOf(*entryOf(theirs, request), 3), matchId);
    EXPECT_EQ(intOf(*entryOf(mine, request), 11), request);
    EXPECT_EQ(stringOf(*entryOf(theirs, request), 2), "Marshal");

    struct Side {
        OtherPlayer* who;
        int status;
        int division;
    };
    // One match seen from two sides: the id is shared, while status and division are those of the
    // account asking. The challenger sees 3 and its division 7, the accepter 4 and its division 3.
    for (const Side& side : {Side{player_.get(), 3, 7}, Side{rival_.get(), 4, 3}}) {
        const auto answer = getMatch(*side.who, matchId);
        ASSERT_EQ(codeOf(answer), 1);
        const RT::Hashtable* table = parameterTable(*answer, 103);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(intOf(*table, 8), matchId);
        EXPECT_EQ(intOf(*table, 21), 1);
        EXPECT_EQ(intOf(*table, 10), side.status);
        EXPECT_EQ(intOf(*table, 18), side.division);
        EXPECT_EQ(stringOf(*table, 1), "TestMap");
        const RT::Hashtable* factions = tableOf(*table, 6);
        ASSERT_NE(factions, nullptr);
        // A set, so the order of the factions does not matter. Each user id must be paired with
        // its own name, which catches a match that still names the template's players.
        std::set<std::pair<int, std::string>> players;
        for (unsigned i = 0; i < factions->size(); ++i) {
            const RT::Hashtable& f = *(*factions)[i].elements<RT::Hashtable>();
            players.insert({intOf(f, 2), stringOf(f, 1)});
        }
        EXPECT_EQ(players, (std::set<std::pair<int, std::string>>{{std::stoi(player_->userId()), "Marshal"},
                                                                  {std::stoi(rival_->userId()), "Rival"}}));
    }
    // Played on with the template's script: its first turn resolves the round.
    RT::Hashtable turn;
    devserver::putInt(turn, 103, matchId);
    devserver::putInt(turn, 104, 2);
    EXPECT_EQ(codeOf(player_->call(OpCode::MatchMakeTurn, turn)), 2);
    // Alder has a valid login but takes no part in the match, so this checks the refusal of an
    // outsider and not of an unknown id.
    EXPECT_EQ(codeOf(getMatch(alder(), matchId)), -2);  // not Alder's match
    EXPECT_EQ(rival_->accept(request, 3), -1);          // no longer a request
}

// A turn played on a world match moves its list entry on: the round, the
// status and the age count from the turn, so the lobby the player comes back
// to tells the match as it stands.
TEST_F(LobbyOperationsTest, ATurnPlayedMovesTheMatchsEntryOn) {
    const std::vector<RT::Hashtable> first = player_->matchList();
    // Entry 903 stands for match 77, in round 2 with an age of 180 seconds; these are the values
    // the turn has to change.
    const RT::Hashtable* before = entryOf(first, 903);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(intOf(*before, 3), 77);
    EXPECT_EQ(intOf(*before, 9), 2);
    EXPECT_EQ(intOf(*before, 6), 180);

    RT::Hashtable turn;
    devserver::putInt(turn, 103, 77);
    devserver::putInt(turn, 104, 2);
    EXPECT_EQ(codeOf(player_->call(OpCode::MatchMakeTurn, turn)), 2);
    // The jump comes after the turn, so an age counted from the turn is about 60, whereas one that
    // went on from the old value would be about 240.
    clock_.advance(60);
    const auto match = getMatch(*player_, 77);
    ASSERT_EQ(codeOf(match), 1);
    const RT::Hashtable* table = parameterTable(*match, 103);
    ASSERT_NE(table, nullptr);
    const std::vector<RT::Hashtable> second = player_->matchList();
    const RT::Hashtable* after = entryOf(second, 903);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(intOf(*after, 9), 3);
    // The list and the opened match must tell the same story: the round is key 9 in the list and 7
    // in the match, the status key 1 and key 10.
    EXPECT_EQ(intOf(*after, 9), intOf(*table, 7));
    EXPECT_EQ(intOf(*after, 1), intOf(*table, 10));
    EXPECT_NEAR(intOf(*after, 6), 60, 1);
    // The default is true, so a missing key 10 fails here too; the entry has to say false itself.
    EXPECT_FALSE(RT::readValue<bool>(*after, RT::KeyObject<int>(10), true));
}

// The cases run in order against one account. All but the last are refused and must leave nothing
// behind; the last succeeds with the name in lower case, and the checks after the loop look for
// exactly that one request.
TEST_F(LobbyOperationsTest, ChallengeCodes) {
    struct Case {
        const char* name;
        int division;
        int buff;
        int code;
    } cases[] = {
        {"Nobody", 7, 0, LobbyOperations::kUnknownCommander},
        {"Marshal", 7, 0, LobbyOperations::kFailed},  // oneself
        {"Rival", 99, 0, LobbyOperations::kDivisionNotFound},
        {"Rival", 12, 0, LobbyOperations::kDivisionInMatch},
        {"Rival", 9, 0, LobbyOperations::kDivisionOnContract},
        {"Rival", 15, 0, LobbyOperations::kDivisionInvalid},
        {"Rival", 7, 5, LobbyOperations::kBuffNotFound},
        {"", 99, 0, LobbyOperations::kDivisionNotFound},
        {"rival", 3, 0, 1},  // names are unique whatever their case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.division));
        RT::Hashtable p = nameParameter(c.name);
        devserver::putInt(p, 103, c.division);
        devserver::putInt(p, 104, c.buff);
        EXPECT_EQ(codeOf(player_->call(OpCode::MatchMakingRequest, p)), c.code);
    }
    EXPECT_NE(rival_->requestIdOf("Marshal", 2), 0);
    EXPECT_EQ(randomCount(*player_), 0);  // the random one with a bad division did not wait

    // A name of another type is refused, not taken for a random challenge.
    RT::Hashtable mistyped;
    devserver::putInt(mistyped, 102, 5);
    devserver::putInt(mistyped, 103, 7);
    EXPECT_EQ(codeOf(player_->call(OpCode::MatchMakingRequest, mistyped)), LobbyOperations::kFailed);
    // A random challenge needs a name that is present and empty. With no parameters at all the
    // request is refused, and the count below shows that nothing was left waiting.
    EXPECT_EQ(codeOf(player_->call(OpCode::MatchMakingRequest, RT::Hashtable())), LobbyOperations::kFailed);
    EXPECT_EQ(randomCount(*player_), 0);
}

// All the cases use one open request, so the accepting row must stay last: after it the request is
// a match and the other rows would meet a different state. Getting code 1 there also proves that
// the refusals before it left the request open.
TEST_F(LobbyOperationsTest, AcceptCodes) {
    ASSERT_EQ(rival_->challenge("Marshal", 7), 1);
    const int request = player_->requestIdOf("Rival", 2);
    ASSERT_NE(request, 0);
    struct Case {
        OtherPlayer* who;
        int request;
        int division;
        int buff;
        int code;
    } cases[] = {
        {player_.get(), 4242, 7, 0, LobbyOperations::kFailed},
        {rival_.get(), request, 7, 0, LobbyOperations::kFailed},  // Rival cannot accept its own
        {player_.get(), request, 99, 0, LobbyOperations::kAcceptDivisionNotFound},
        {player_.get(), request, 12, 0, LobbyOperations::kAcceptDivisionInMatch},
        {player_.get(), request, 7, 5, LobbyOperations::kAcceptBuffNotFound},
        {player_.get(), request, 15, 0, LobbyOperations::kAcceptDivisionInvalid},
        {player_.get(), request, 9, 0, LobbyOperations::kAcceptDivisionOnContract},
        {player_.get(), request, 7, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.request) + " " + std::to_string(c.division));
        RT::Hashtable p;
        devserver::putInt(p, 102, c.request);
        devserver::putInt(p, 103, c.division);
        devserver::putInt(p, 104, c.buff);
        EXPECT_EQ(codeOf(c.who->call(OpCode::MatchMakingAcceptGame, p)), c.code);
    }
    // The roles follow who challenged, not who is the player: here Rival sent the request, so it
    // has 3 and plays first, while the player who accepted has 4.
    EXPECT_EQ(statusOf(player_->matchList(), request), 4);
    EXPECT_EQ(statusOf(rival_->matchList(), request), 3);
}

TEST_F(LobbyOperationsTest, AWorldRequestAcceptedIsAMatchForTheAccepterAlone) {
    ASSERT_EQ(player_->accept(502, 3), 1);  // Morwen's, from the world file
    const std::vector<RT::Hashtable> list = player_->matchList();
    const RT::Hashtable* e = entryOf(list, 502);
    ASSERT_NE(e, nullptr);
    // The sender has no connection in this test, yet the accepter still gets the usual status 4
    // and a match that opens.
    EXPECT_EQ(intOf(*e, 1), 4);
    EXPECT_EQ(codeOf(getMatch(*player_, intOf(*e, 3))), 1);
    EXPECT_EQ(statusOf(rival_->matchList(), 502), 2);  // Rival's own copy of the world's list is untouched
}

// The rows depend on their order: 520 can be retracted once, and its second row expects the wrong
// status because the first has already changed it to 11.
TEST_F(LobbyOperationsTest, RetractWaitsForTheDelay) {
    struct Case {
        int request;
        int code;
    } worldCases[] = {
        {4242, LobbyOperations::kRequestNotFound},
        {502, LobbyOperations::kWrongStatus},     // received, not sent
        {521, LobbyOperations::kRetractTooSoon},  // still running
        {520, 1},                                 // run out
        {520, LobbyOperations::kWrongStatus},     // retracted already
    };
    for (const Case& c : worldCases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(player_->retract(c.request), c.code);
    }
    EXPECT_EQ(statusOf(player_->matchList(), 520), 11);

    ASSERT_EQ(player_->challenge("Rival", 7), 1);
    const int request = player_->requestIdOf("Rival", 1);
    clock_.advance(600);
    // The wait counts down alike on both sides: after 600 of 3600 seconds 3000 are left, so the
    // retract that follows still comes too soon.
    EXPECT_EQ(intOf(*entryOf(player_->matchList(), request), 4), 3600 - 600);
    EXPECT_EQ(intOf(*entryOf(rival_->matchList(), request), 4), 3600 - 600);
    EXPECT_EQ(player_->retract(request), LobbyOperations::kRetractTooSoon);
    // Together with the first jump this makes 600 + 3000 = 3600 seconds, the whole delay.
    clock_.advance(3000);
    EXPECT_EQ(player_->retract(request), 1);
    EXPECT_EQ(statusOf(player_->matchList(), request), 11);
    // The two sides keep different statuses, 11 for the one who retracted and 12 for the other,
    // and the request can no longer be accepted.
    EXPECT_EQ(statusOf(rival_->matchList(), request), 12);
    EXPECT_EQ(rival_->accept(request, 7), -1);

    // With no delay a new request can be retracted at once. The lookup by status 1 does not return
    // the earlier request to Rival, which has status 11 by now.
    service_.lobby()->setRetractDelay(0);
    ASSERT_EQ(player_->challenge("Rival", 7), 1);
    EXPECT_EQ(player_->retract(player_->requestIdOf("Rival", 1)), 1);
}

// Only a received request that is still open can be declined. The rows run in order: the same
// request answers 1 the first time and the wrong status the second, because declining has already
// closed it.
TEST_F(LobbyOperationsTest, DeclineTellsTheSender) {
    ASSERT_EQ(rival_->challenge("Marshal", 3), 1);
    const int request = player_->requestIdOf("Rival", 2);
    struct Case {
        int request;
        int code;
    } cases[] = {
        {4242, LobbyOperations::kRequestNotFound},
        {501, LobbyOperations::kWrongStatus},  // sent, not received
        {request, 1},
        {request, LobbyOperations::kWrongStatus},
        {502, 1},  // the world's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(player_->decline(c.request), c.code);
    }
    EXPECT_EQ(statusOf(player_->matchList(), request), 9);
    // The sender learns of it through its own entry, which turns to 10 while the decliner's turns
    // to 9.
    EXPECT_EQ(statusOf(rival_->matchList(), request), 10);
    EXPECT_EQ(statusOf(player_->matchList(), 502), 9);
}

TEST_F(LobbyOperationsTest, RandomChallengesArePaired) {
    ASSERT_EQ(player_->challenge("", 7), 1);
    EXPECT_EQ(randomCount(*player_), 1);
    EXPECT_EQ(player_->challenge("", 3), LobbyOperations::kRandomPending);
    // Division 99 does not exist, yet the answer is the pending code: an account with a random
    // challenge waiting is refused before its division is looked at.
    EXPECT_EQ(player_->challenge("", 99), LobbyOperations::kRandomPending);
    EXPECT_EQ(rival_->challenge("", 12), LobbyOperations::kDivisionInMatch);
    // Rival's attempt failed on its division, so it must not have used up the challenge that the
    // player has waiting.
    EXPECT_EQ(randomCount(*player_), 1);

    // Taken while the challenge is still waiting. A waiting random challenge is told only by the
    // count, so pairing adds exactly one entry to the list, and it comes last.
    const std::size_t before = player_->matchList().size();
    ASSERT_EQ(rival_->challenge("", 3), 1);
    EXPECT_EQ(randomCount(*player_), 0);
    EXPECT_EQ(randomCount(*rival_), 0);
    const std::vector<RT::Hashtable> mine = player_->matchList();
    ASSERT_EQ(mine.size(), before + 1);
    // Refers into the list above, which has to stay alive as long as this is used.
    const RT::Hashtable& made = mine.back();
    EXPECT_EQ(intOf(made, 1), 3);  // the one who waited plays first
    EXPECT_EQ(stringOf(made, 2), "Rival");
    const int request = intOf(made, 11);
    EXPECT_EQ(statusOf(rival_->matchList(), request), 4);
    const auto answer = getMatch(*rival_, intOf(made, 3));
    ASSERT_EQ(codeOf(answer), 1);
    // Asked by Rival, the match shows division 3, the one Rival sent, and not the player's 7.
    EXPECT_EQ(intOf(*parameterTable(*answer, 103), 18), 3);

    // A third random challenger waits again.
    ASSERT_EQ(alder().challenge("", 7), 1);
    EXPECT_EQ(randomCount(alder()), 1);
}

TEST_F(LobbyOperationsTest, FriendsAreAddedAndRemoved) {
    // Gives the names in list order, and an empty vector when the request fails. A name that is
    // not a string comes out as an empty string and keeps its place.
    const auto names = [](OtherPlayer& who) {
        std::vector<std::string> out;
        const auto answer = who.call(OpCode::FriendListGetList);
        if (codeOf(answer) != 1) return out;
        const RT::Hashtable* list = parameterTable(*answer, 'f');
        for (unsigned i = 0; list && i < list->size(); ++i)
            out.push_back(stringOf(*(*list)[i].elements<RT::Hashtable>(), 1));
        return out;
    };
    EXPECT_EQ(names(*player_), (std::vector<std::string>{"Alder", ""}));  // the second entry's name is an int
    EXPECT_EQ(names(alder()), (std::vector<std::string>{""}));            // not itself

    // The rows build on one another: RIVAL is refused because Rival was added just before, and the
    // last row because alder was removed. The kFriendListed code serves both ways, for adding
    // someone already on the list and for removing someone who is not.
    struct Case {
        RT::nByte code;
        const char* name;
        int answer;
    } cases[] = {
        {OpCode::FriendListAdd, "Nobody", LobbyOperations::kFriendUnknown},
        {OpCode::FriendListAdd, "Marshal", LobbyOperations::kFriendSelf},
        {OpCode::FriendListAdd, "Alder", LobbyOperations::kFriendListed},
        {OpCode::FriendListAdd, "Rival", 1},
        {OpCode::FriendListAdd, "RIVAL", LobbyOperations::kFriendListed},
        {OpCode::FriendListRemove, "", LobbyOperations::kFriendUnknown},
        {OpCode::FriendListRemove, "Nobody", LobbyOperations::kFriendUnknown},
        {OpCode::FriendListRemove, "Marshal", LobbyOperations::kFriendSelf},
        {OpCode::FriendListRemove, "alder", 1},
        {OpCode::FriendListRemove, "Alder", LobbyOperations::kFriendListed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.name);
        EXPECT_EQ(codeOf(player_->call(c.code, nameParameter(c.name))), c.answer);
    }
    // Alder is gone, the entry without a string name has stayed, and Rival was added at the end.
    EXPECT_EQ(names(*player_), (std::vector<std::string>{"", "Rival"}));
    EXPECT_EQ(names(*rival_), (std::vector<std::string>{"Alder", ""}));  // each account keeps its own
}

TEST_F(LobbyOperationsTest, FacebookFriendsOnlyForTheWorldsTokenWhichIsNeverLogged) {
    // Sends the token under key 103; an empty or unknown one must get the same refusal.
    const auto withToken = [this](const std::string& token) {
        RT::Hashtable p;
        devserver::putString(p, 103, token);
        return player_->call(OpCode::FriendListGetListFacebook, p);
    };
    EXPECT_EQ(codeOf(withToken("")), LobbyOperations::kFacebookUnknown);
    EXPECT_EQ(codeOf(withToken("another-token")), LobbyOperations::kFacebookUnknown);
    const auto answer = withToken(kFacebookToken);
    ASSERT_EQ(codeOf(answer), 1);
    const RT::Hashtable* list = parameterTable(*answer, 'f');
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 3u);
    std::vector<std::string> displayNames;
    for (unsigned i = 0; i < list->size(); ++i)
        displayNames.push_back(stringOf(*(*list)[i].elements<RT::Hashtable>(), 5));
    // Two of the three friends share a display name, so entries must not be merged by name.
    EXPECT_EQ(std::count(displayNames.begin(), displayNames.end(), "Corin Ash"), 2);

    // Without this check the loop below would pass on an empty log and prove nothing.
    EXPECT_FALSE(log_.empty());
    for (const std::string& line : log_) EXPECT_EQ(line.find(kFacebookToken), std::string::npos) << line;
}

// Each text breaks one rule of the lobby format. A fault in a line is reported with its number,
// counted from 1, while a line that is missing altogether has none to name. The opening word must
// come first, even before an otherwise good line.
TEST(WorldLobbyFile, FaultsNameTheirLine) {
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"retract 5\n", "line 1: the lobby line comes first"},
        {"lobby\ntemplate 77\nrequests 1\n", "no requests or matches line"},
        {"lobby\nrequests 1\nmatches 1\n", "no template line"},
        {"lobby\ntemplate 77\ntemplate 78\n", "line 3: one template line"},
        {"lobby\nretract -1\n", "line 2: one retract line"},
        {"lobby\naccount a@b.c pw\n", "line 2: an account is"},
        {"lobby\naccount a@b.c pw A\naccount a@b.c pw B\n", "line 3: a second account"},
        {"lobby\nfacebook two words\n", "line 2: one facebook line"},
        {"lobby\nfriends\n", "line 2: expected retract"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WorldLobby lobby;
        std::string error;
        EXPECT_FALSE(WorldLobby::parse(c.text, lobby, &error));
        // Compares only the start of the message, so the parser may add detail after the given
        // text.
        EXPECT_EQ(error.rfind(c.fault, 0), 0u) << error;
        // A failed parse must leave the lobby empty, even when the lines before the fault were
        // good.
        EXPECT_TRUE(lobby.empty());
    }
    WorldLobby lobby;
    std::string error;
    // The smallest text accepted here: the opening word, a template and the two first ids. The
    // retract and facebook lines may be left out, which gives a delay of 0 and an empty token.
    ASSERT_TRUE(WorldLobby::parse("lobby\ntemplate 77\nrequests 10\nmatches 20\n", lobby, &error)) << error;
    EXPECT_EQ(lobby.retractDelay(), 0);
    EXPECT_TRUE(lobby.facebookToken().empty());
}

}  // namespace
}  // namespace devservertest
