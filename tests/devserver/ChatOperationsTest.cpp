// The development server's match chat (52, 53, 62) and resignation (51),
// in-process on loopback with the sample world and two accounts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OtherPlayer.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "engine/Platform.h"
#include "net/game/OperationTable.h"
#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace {

using devservertest::OtherPlayer;

// Parameter 102 is the match. The optional second number goes under 104 when fetching chat, but
// marking as read takes it under 103, so those callers pass the key.
RT::Hashtable params(int matchId, std::optional<int> held = {}, RT::nByte heldKey = 104) {
    RT::Hashtable p;
    p.put(RT::KeyObject<RT::nByte>(102), RT::ValueObject<int>(matchId));
    if (held) p.put(RT::KeyObject<RT::nByte>(heldKey), RT::ValueObject<int>(*held));
    return p;
}
int intParam(const RT::Hashtable& p, RT::nByte key) {
    return RT::readValue<int>(p, RT::KeyObject<RT::nByte>(key), -999);
}

// Two logged-in accounts share one server and one clock, so a test can act as one player and look
// at the result as the other. The world's directory is a member so that a derived fixture can
// replace it before this SetUp opens the service.
class ChatOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::platform::setClock(&clock_);
        devserver::GameServerOptions options;
        options.db = ":memory:";
        options.world = world_;
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        ASSERT_EQ(service_.accounts().registerWithEmail("marshal@example.com", "secret", "Marshal"), 1);
        ASSERT_EQ(service_.accounts().registerWithEmail("warden@example.com", "secret", "Warden"), 1);
        server_ = std::make_unique<devserver::DevServer>(service_.operations(), devserver::DevServerOptions{});
        ASSERT_TRUE(server_->start());
        // Both clients get the same callback: whichever one is waiting, time moves on 5 ms and the
        // server is polled.
        const auto pump = [this] {
            clock_.advance(0.005);
            server_->pollFor(1);
        };
        writer_ = std::make_unique<OtherPlayer>(server_->port(), pump);
        reader_ = std::make_unique<OtherPlayer>(server_->port(), pump);
        ASSERT_TRUE(writer_->logIn("marshal@example.com", "secret"));
        ASSERT_TRUE(reader_->logIn("warden@example.com", "secret"));
    }
    void TearDown() override {
        // Both clients are destroyed before the server and the clock that their callback uses. The
        // clock is a member of the fixture, so the platform must let go of it before the fixture
        // ends.
        writer_.reset();
        reader_.reset();
        if (server_) server_->stop();
        engine::platform::setClock(nullptr);
    }
    // A call without an answer becomes -999, a code that no test here expects.
    static int code(const std::optional<OtherPlayer::Answer>& a) { return a ? a->returnCode : -999; }
    std::optional<OtherPlayer::Answer> say(OtherPlayer& who, int matchId, const std::string& text) {
        RT::Hashtable p = params(matchId);
        p.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::JString>(RT::JString(text)));
        return who.call(static_cast<RT::nByte>(OpCode::MatchChat), p);
    }
    // The held number is the last message the caller already has: 0 asks from the beginning, 1
    // asks for message 2 onwards.
    std::optional<OtherPlayer::Answer> get(OtherPlayer& who, int matchId, int held) {
        return who.call(static_cast<RT::nByte>(OpCode::MatchChatGet), params(matchId, held));
    }

    std::string world_ = DEVSERVER_WORLD_DIR;
    engine::platform::ManualClock clock_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<OtherPlayer> writer_;
    std::unique_ptr<OtherPlayer> reader_;
};

// Saying, fetching, marking as read and resigning must each refuse a match id that does not exist.
TEST_F(ChatOperationsTest, AnUnknownMatchIsAnsweredNotFound) {
    EXPECT_EQ(code(say(*writer_, 4040, "hello")), -2);
    EXPECT_EQ(code(get(*writer_, 4040, 0)), -2);
    EXPECT_EQ(code(writer_->call(static_cast<RT::nByte>(OpCode::MatchChatRead), params(4040, 0, 103))), -2);
    EXPECT_EQ(code(writer_->call(static_cast<RT::nByte>(OpCode::MatchResign), params(4040))), -2);
}

// A match the two accounts play against each other, from the lobby.
int lobbyMatch(OtherPlayer& challenger, OtherPlayer& accepter, const std::string& challengerName,
               const std::string& accepterName) {
    // 0 means that no match came about, and callers assert against it.
    if (challenger.challenge(accepterName, 7) != 1) return 0;
    // The accepter finds the challenge in its own list by the challenger's name, and the request
    // id found there is what ties the new match to this challenge.
    const int request = accepter.requestIdOf(challengerName, 2);
    if (accepter.accept(request, 3) != 1) return 0;
    // In a match list entry, field 11 is the request the match came from and field 3 is the match
    // id.
    for (const RT::Hashtable& e : challenger.matchList())
        if (devservertest::intOf(e, 11) == request) return devservertest::intOf(e, 3);
    return 0;
}

// The ids of the messages past the number held, in the account's copy.
std::vector<int> messageIds(const std::optional<OtherPlayer::Answer>& fetched) {
    // Stays empty when there was no answer or when the answer carries no message table.
    std::vector<int> ids;
    if (!fetched) return ids;
    const RT::Object* list = fetched->parameters.getValue(RT::KeyObject<RT::nByte>(103));
    if (!list) return ids;
    const RT::Hashtable& messages = *list->elements<RT::Hashtable>();
    // The message table is keyed by message id, so the keys alone are enough.
    for (unsigned i = 0; i < messages.size(); ++i) ids.push_back(*messages.getKeyAt(i).elements<int>());
    return ids;
}

TEST_F(ChatOperationsTest, AMessageReachesTheOpponentsCopyUnreadUntilMarkedRead) {
    const int match = lobbyMatch(*writer_, *reader_, "Marshal", "Warden");
    ASSERT_NE(match, 0);
    ASSERT_EQ(code(get(*reader_, match, 0)), 1);
    ASSERT_EQ(code(say(*writer_, match, "Good hunting")), 1);
    // Gives the message a measurable age before it is fetched.
    clock_.advance(5);

    const auto fetched = get(*reader_, match, 1);  // the file's message 1 is held
    ASSERT_EQ(code(fetched), 1);
    // Parameter 105 counts the messages unread by the account that asks.
    EXPECT_EQ(intParam(fetched->parameters, 105), 1);
    const RT::Object* list = fetched->parameters.getValue(RT::KeyObject<RT::nByte>(103));
    ASSERT_NE(list, nullptr);
    const RT::Hashtable& messages = *list->elements<RT::Hashtable>();
    ASSERT_EQ(messages.size(), 1u);
    const RT::Hashtable message = RT::readValue<RT::Hashtable>(messages, RT::KeyObject<int>(2));
    const RT::JString text = RT::readValue<RT::JString>(message, RT::KeyObject<int>(3));
    EXPECT_EQ(RT::toUTF8(text.cstr(), text.length()), "Good hunting");
    // At least 5 rather than exactly 5, because the calls themselves also move the clock by 5 ms
    // per poll.
    EXPECT_GE(RT::readValue<int>(message, RT::KeyObject<int>(4), -1), 5);
    EXPECT_EQ(intParam(get(*writer_, match, 2)->parameters, 105), 0);  // not unread for its writer

    // Marks as read up to message 2, after which the reader's unread count drops from 1 to 0.
    ASSERT_EQ(code(reader_->call(static_cast<RT::nByte>(OpCode::MatchChatRead), params(match, 2, 103))), 1);
    EXPECT_EQ(intParam(get(*reader_, match, 2)->parameters, 105), 0);

    const auto resigned = reader_->call(static_cast<RT::nByte>(OpCode::MatchResign), params(match));
    ASSERT_EQ(code(resigned), 1);
    EXPECT_EQ(intParam(resigned->parameters, 103), 0);
    const auto status = reader_->call(static_cast<RT::nByte>(OpCode::MatchGetStatus), params(match));
    ASSERT_EQ(code(status), 1);
    const RT::Hashtable table = RT::readValue<RT::Hashtable>(status->parameters, RT::KeyObject<RT::nByte>(103));
    EXPECT_EQ(RT::readValue<int>(table, RT::KeyObject<int>(1), -1), 7);
}

// Each account plays its own copy of a world match against the script:
// another account's copy of the same id is another match.
TEST_F(ChatOperationsTest, AWorldMatchsChatStaysInTheAccountsOwnCopy) {
    // Taken before the writer speaks: the world's script may already have left something unread,
    // so the later check compares with this count instead of with 0.
    const auto before = get(*reader_, 77, 1);
    ASSERT_EQ(code(before), 1);
    const int unread = intParam(before->parameters, 105);
    ASSERT_EQ(code(get(*writer_, 77, 1)), 1);
    ASSERT_EQ(code(say(*writer_, 77, "For my eyes only")), 1);
    // Message 1 is held, so the writer's own line is number 2 in its copy. The reader's line
    // further down also becomes 2, which shows that the copies number their messages apart.
    EXPECT_EQ(messageIds(get(*writer_, 77, 1)), std::vector<int>{2});

    const auto after = get(*reader_, 77, 1);
    EXPECT_TRUE(messageIds(after).empty());
    EXPECT_EQ(intParam(after->parameters, 105), unread);
    // The reader writes its own message 2, which the writer never sees.
    ASSERT_EQ(code(say(*reader_, 77, "Mine")), 1);
    EXPECT_EQ(messageIds(get(*reader_, 77, 1)), std::vector<int>{2});
    EXPECT_EQ(intParam(get(*writer_, 77, 2)->parameters, 105), 0);
}

// The sample world with its lobby's first match id where a contract's
// match ids would start if each kind counted apart.
class ChatAcrossMatchKindsTest : public ChatOperationsTest {
protected:
    void SetUp() override {
        // The base SetUp opens whatever directory this member names, so the altered copy has to be
        // complete before that call.
        world_ = ::testing::TempDir() + "vosk-chat-world";
        // A copy left by an earlier run would make the recursive copy fail on files that already
        // exist.
        std::filesystem::remove_all(world_);
        std::filesystem::copy(DEVSERVER_WORLD_DIR, world_, std::filesystem::copy_options::recursive);
        const std::string lobbyFile = world_ + "/lobby/lobby.world";
        std::ifstream in(lobbyFile);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The newlines on both sides match the whole line and not part of a longer one. They count
        // towards the 14 characters replaced below.
        const auto at = text.find("\nmatches 1001\n");
        // If the sample world's first id changes, this stops the test here instead of letting it
        // run on an unaltered world and prove nothing.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 14, "\nmatches 3001\n");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the service reads it.
        std::ofstream(lobbyFile, std::ios::trunc) << text;
        ChatOperationsTest::SetUp();
    }
};

// Makes a lobby match first and a contract match second, in the world where separate counters
// could give both the same id, then checks that a message said in one does not turn up in the
// other.
TEST_F(ChatAcrossMatchKindsTest, MatchesMadeHereNeverShareAnId) {
    const int lobby = lobbyMatch(*writer_, *reader_, "Marshal", "Warden");
    ASSERT_NE(lobby, 0);
    RT::Hashtable start;
    start.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<int>(117));
    start.put(RT::KeyObject<RT::nByte>(102), RT::ValueObject<int>(7));
    start.put(RT::KeyObject<RT::nByte>(112), RT::ValueObject<int>(0));
    const auto started = reader_->call(static_cast<RT::nByte>(OpCode::StartContract), start);
    ASSERT_EQ(code(started), 1);
    // Falls back to 0 when the answer has no match id, which the next assertion rejects.
    const int contract = RT::readValue<int>(started->parameters, RT::KeyObject<RT::nByte>('o'), 0);
    ASSERT_GT(contract, 0);
    EXPECT_NE(contract, lobby);

    // The lobby match's chat does not reach the reader's contract match.
    ASSERT_EQ(code(get(*reader_, contract, 0)), 1);
    // The contract match may start with messages of its own, so its list is compared before and
    // after instead of being expected empty.
    const std::vector<int> held = messageIds(get(*reader_, contract, 0));
    ASSERT_EQ(code(say(*writer_, lobby, "Across the table")), 1);
    EXPECT_EQ(messageIds(get(*reader_, contract, 0)), held);
    // The message did arrive in the reader's lobby copy, so the unchanged contract list above is
    // not merely the result of a message that went nowhere.
    EXPECT_EQ(messageIds(get(*reader_, lobby, 1)), std::vector<int>{2});
}

}  // namespace
