// The server's session table and its bounds, in-process on a manual clock:
// half-open sessions go, the held bytes of incomplete messages stay bounded,
// drops are summed up and client text is escaped.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "WireClient.h"
#include "devserver/DevServer.h"
#include "devserver/DropLog.h"
#include "devserver/EchoHandler.h"
#include "devserver/EscapedLog.h"
#include "engine/Platform.h"
#include "net/realtime/UdpProtocol.h"

namespace devservertest {
namespace {

// Installs itself as the platform's clock for as long as it lives. Time moves only through
// advance, which lets a test stand exactly on a timeout or one millisecond past it.
class ManualMs : public engine::platform::Clock {
public:
    ManualMs() { engine::platform::setClock(this); }
    ~ManualMs() override { engine::platform::setClock(nullptr); }
    void advance(int ms) { ms_ += ms; }
    double wallSeconds() override { return static_cast<double>(ms_) / 1000.0; }
    std::int64_t wallMilliseconds() override { return ms_; }
    double processSeconds() override { return static_cast<double>(ms_) / 1000.0; }

private:
    // Starts at a value far beyond 32 bits, as a real wall clock in milliseconds does.
    std::int64_t ms_ = 1'700'000'000'000;
};

// Collects the text of the log lines while it lives. The sink holds a pointer to this object, so
// the destructor has to take the sink out again.
class LogLines {
public:
    LogLines() {
        engine::platform::setLogSink(
            [this](engine::platform::LogLevel, std::string_view, std::string_view text) { lines.emplace_back(text); });
    }
    ~LogLines() { engine::platform::setLogSink({}); }
    std::vector<std::string> lines;
};

class DevServerSessionsTest : public ::testing::Test {
protected:
    void start(devserver::DevServerOptions options) {
        server = std::make_unique<devserver::DevServer>(echo, options);
        ASSERT_TRUE(server->start());
    }
    // Lets the server read and answer everything sent so far.
    void settle() {
        // The server runs in the test's own thread and does nothing between polls, so sending
        // alone has no effect until this is called.
        for (int i = 0; i < 3; ++i) server->pollFor(5);
    }
    WireClient& client(int challenge) {
        // The vector holds pointers, so the references handed out stay valid when it grows.
        clients.push_back(std::make_unique<WireClient>(server->port(), challenge));
        return *clients.back();
    }
    // Completes the handshake in steps: the connect is sent, the server answers while it is
    // polled, the client acknowledges, and another poll lets the server read that.
    WireClient& established(int challenge) {
        WireClient& wire = client(challenge);
        wire.sendConnect();
        settle();
        EXPECT_TRUE(wire.acknowledgeVerify(10000));
        settle();
        return wire;
    }
    // Session ids are given out by the server, so the tests recognise their clients by the
    // challenge each one chose.
    std::set<int> challenges() const {
        std::set<int> out;
        for (int id : server->peerIds()) out.insert(server->session(id)->challenge());
        return out;
    }
    // Fragments 1..count of a message whose fragment 0 never comes.
    void holdFragments(WireClient& wire, int count) {
        const Bytes payload(RT::UdpProtocol::kFragmentSize, 7);
        // The message claims 100 fragments, so it would be incomplete even if fragment 0 arrived.
        for (int n = 1; n <= count; ++n)
            wire.sendFragment(1 + n, 1, 100, n, 100 * RT::UdpProtocol::kFragmentSize, payload);
        settle();
    }

    // Declared first and so destroyed last: the clock stays installed until the server and the
    // clients are gone.
    ManualMs clock;
    devserver::EchoHandler echo;
    std::unique_ptr<devserver::DevServer> server;
    std::vector<std::unique_ptr<WireClient>> clients;
};

TEST_F(DevServerSessionsTest, HalfOpenSessionsAreForgottenWithinTheHandshakeTime) {
    devserver::DevServerOptions options;
    options.handshakeTimeoutMs = 1500;
    start(options);
    established(1);
    client(2).sendConnect();
    settle();
    ASSERT_EQ(challenges(), (std::set<int>{1, 2}));
    // At exactly 1500 ms the half-open session is still kept, and one millisecond more removes it.
    // The limit itself is inside the allowed time.
    clock.advance(1500);
    settle();
    EXPECT_EQ(challenges(), (std::set<int>{1, 2}));
    clock.advance(1);
    settle();
    EXPECT_EQ(challenges(), (std::set<int>{1})) << "the established session stays";
}

TEST_F(DevServerSessionsTest, AFullTableMakesRoomByReplacingTheOldestHalfOpenSession) {
    devserver::DevServerOptions options;
    options.maxSessions = 3;
    start(options);
    established(1);
    client(2).sendConnect();
    settle();
    // The step of 10 ms makes session 2 older than session 3, so it is clear which half-open one
    // must go. Session 1 is older still but established, and it stays.
    clock.advance(10);
    client(3).sendConnect();
    settle();
    clock.advance(10);
    WireClient& late = client(4);
    late.sendConnect();
    settle();
    EXPECT_EQ(challenges(), (std::set<int>{1, 3, 4}));
    EXPECT_TRUE(late.acknowledgeVerify(10000)) << "the new connect is answered";
}

TEST_F(DevServerSessionsTest, HeldBytesAreBoundedPerSessionAndInAll) {
    devserver::DevServerOptions options;
    options.limits.maxHeldBytes = 20'000;
    options.maxHeldBytes = 50'000;
    start(options);

    WireClient& first = established(1);
    holdFragments(first, 30);
    const std::size_t firstHeld = server->heldBytes();
    EXPECT_LE(firstHeld, 20'000u) << "beyond its bound a session's commands are refused";
    // The session must also come close to its bound. The slack is one fragment that no longer fits
    // plus 200 bytes of overhead.
    EXPECT_GT(firstHeld, 20'000u - RT::UdpProtocol::kFragmentSize - 200);

    // On a bound reached by commands after a gap, the one that fills the gap
    // still gets in, and all it freed goes.
    WireClient& gap = established(9);
    const Bytes message(1000, 1);
    // Messages 2 to 30 offer 29,000 bytes against a bound of 20,000, and none can be delivered
    // while message 1 is missing.
    for (int seq = 2; seq <= 30; ++seq) gap.sendReliable(1, seq, message);
    settle();
    ASSERT_GT(server->heldBytes(), firstHeld + 19'000);
    gap.sendReliable(1, 1, message);
    settle();
    // Message 1 releases those waiting behind it, so this session's share drops to nothing and
    // only the first session's bytes remain.
    EXPECT_EQ(server->heldBytes(), firstHeld);

    // Two more sessions holding as much pass the bound in all: the one that
    // has held for longest goes, told so.
    for (int challenge : {2, 3}) {
        // Moving the clock makes the first session the one that has held longest. Three sessions
        // near 20,000 bytes would pass the 50,000 allowed, while session 9 holds nothing and
        // stays.
        clock.advance(100);
        holdFragments(established(challenge), 30);
    }
    EXPECT_LE(server->heldBytes(), 50'000u);
    EXPECT_EQ(challenges(), (std::set<int>{2, 3, 9}));
    EXPECT_TRUE(first.drainReplies(10000)) << "the ended session was told";
}

TEST(DropLogTest, AFloodOfDropsWritesALineASecond) {
    LogLines log;
    devserver::DropLog drops;
    const int start = 1000;
    // A thousand drops, one per millisecond, stay within the second after the first line, so the
    // flushes between them must write nothing.
    for (int t = 0; t < 1000; ++t) {
        drops.note(t % 2 ? "odd drops" : "even drops", start + t, "drop at " + std::to_string(t));
        drops.flush(start + t);
    }
    EXPECT_EQ(log.lines, (std::vector<std::string>{"drop at 0"})) << "the first at once";
    drops.flush(start + 1000);
    ASSERT_EQ(log.lines.size(), 2u);
    // Each kind was noted 500 times. The even drop at 0 already had its own line, so the summary
    // counts 499, while the totals keep the full 500.
    EXPECT_EQ(log.lines[1], "dropped since the last line: 499 even drops, 500 odd drops");
    EXPECT_EQ(drops.totals().at("even drops"), 500);

    // Quiet for a second, then the next drop is written as it stands.
    drops.flush(start + 2000);
    drops.flush(start + 5000);
    // The silent flushes wrote no empty summary, so this is only the third line, and it appears at
    // once with its own text.
    drops.note("odd drops", start + 5001, "late drop");
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines.back(), "late drop");
}

TEST(EscapedLogTest, ControlCharactersAndBackslashesAreEscaped) {
    // A backslash is escaped too, so typed text cannot pass for an escape. The last two rows pass
    // unchanged: the no-break space lies just past the C1 controls, and a lone lead byte forms no
    // character.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"a@b.c\nE/devserver: forged", "a@b.c\\nE/devserver: forged"},
        {"\r\t", "\\r\\t"},
        {"\x1b[2J", "\\x1b[2J"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x7f", "\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"\xc2\x85 \xc2\x9b", "\\u0085 \\u009b"},  // C1 controls in UTF-8
        {"Gr\xc3\xbc\xc3\x9f \xc2\xa0", "Gr\xc3\xbc\xc3\x9f \xc2\xa0"},
        {"\xc2", "\xc2"},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(devserver::EscapedLog::escape(text), escaped) << text;
}

}  // namespace
}  // namespace devservertest
