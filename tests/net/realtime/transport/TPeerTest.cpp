// The TCP variant: frames and pings on the stream, the handshake, short
// reads and writes, malformed streams, and the development server's TCP
// listener on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "LoopbackRig.h"
#include "TransportSupport.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/TConnect.h"
#include "net/realtime/TPeer.h"
#include "net/realtime/UdpProtocol.h"
#include "net/realtime/ValueObject.h"

namespace transporttest {
namespace {

using RT::UdpProtocol::readInt;

// Wraps a message in the 7-byte stream header: 0xFB, a 32-bit length, then 0 and 1. The length
// counts the header too, so a message of 41 bytes is announced as 48 and an empty one as 7.
Bytes frame(const Bytes& message) {
    Bytes out{0xFB, 0, 0, 0, 0, 0x00, 0x01};
    RT::UdpProtocol::write32(out.data() + 1, static_cast<std::uint32_t>(7 + message.size()));
    out.insert(out.end(), message.begin(), message.end());
    return out;
}

// Builds the server's 9-byte answer to a ping. The fill value stays only in byte 0, where it marks
// the unit; the two clocks overwrite the other eight bytes.
Bytes pingAnswer(int serverClock, int echoed) {
    Bytes out(9, 0xF0);
    RT::UdpProtocol::writeInt(out.data() + 1, serverClock);
    RT::UdpProtocol::writeInt(out.data() + 5, echoed);
    return out;
}

// Takes the left side by value, so it can append to its own copy and leave the operands as they
// were. It lets a test write a stream as a sum of pieces.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The client's side of the stream, cut into its units.
struct Unit {
    bool ping = false;
    Bytes bytes;  // a ping whole; a frame whole, header included
};

// Walks the stream by first byte: 0xF0 starts a ping of 5 bytes, 0xFB a frame as long as its
// header says. Anything else, or a unit cut short, stops the walk before the end, and the check at
// the bottom fails. Callers must therefore pass a stream that starts on a unit boundary and ends
// with a whole unit.
std::vector<Unit> units(const Bytes& stream) {
    std::vector<Unit> out;
    std::size_t at = 0;
    while (at < stream.size()) {
        if (stream[at] == 0xF0) {
            if (stream.size() - at < 5) break;
            out.push_back({true, Bytes(stream.begin() + at, stream.begin() + at + 5)});
            at += 5;
            continue;
        }
        if (stream[at] != 0xFB || stream.size() - at < 7) break;
        const std::size_t length = RT::UdpProtocol::read32(&stream[at + 1]);
        // A length under 7 could not even cover the header, and a length of 0 would keep the loop
        // on the same byte forever.
        if (length < 7 || stream.size() - at < length) break;
        out.push_back({false, Bytes(stream.begin() + at, stream.begin() + at + length)});
        at += length;
    }
    EXPECT_EQ(at, stream.size()) << "the stream holds something that is neither a frame nor a ping";
    return out;
}

// Drops the pings, so a test can count its requests whether or not a ping slipped in between.
std::vector<Unit> framesOf(const std::vector<Unit>& all) {
    std::vector<Unit> out;
    for (const Unit& u : all)
        if (!u.ping) out.push_back(u);
    return out;
}

// Lets a test look for one status without fixing the whole list.
int count(const std::vector<int>& statuses, int status) {
    return static_cast<int>(std::count(statuses.begin(), statuses.end(), status));
}

// A TCP peer on no network, connected through the scripted sockets.
struct OfflineTcpPeer {
    // With the handshake it leaves the peer in state 3, with 1024 reported and a ping sent.
    // Without it connect has been called but no pass has run, so scripted socket results still
    // meet the connect check or the init frame. EXPECT is used because the ASSERT macros return
    // and cannot stand in a constructor.
    explicit OfflineTcpPeer(bool handshake = true) {
        EXPECT_TRUE(peer.connect(RT::JString(L"127.0.0.1"), "test"));
        if (!handshake) return;
        service();  // the socket connects and the init frame leaves
        clock.advance(30);
        deliver(frame(initAnswer()));
        service();  // 1024, and a ping for the server time
    }
    void service() { peer.service(true); }
    void deliver(const Bytes& bytes) { sockets.pushStream(bytes); }
    // from is a byte offset into everything sent so far, usually an earlier sentBytes(). It must
    // lie between two units, or units() fails. An offset past the end gives an empty list.
    std::vector<Unit> sent(std::size_t from = 0) const {
        // Both iterators below must belong to one container, hence the local.
        const Bytes stream = sockets.sentStream();
        return units(Bytes(stream.begin() + static_cast<long>(std::min(from, stream.size())), stream.end()));
    }
    std::size_t sentBytes() const { return sockets.sentStream().size(); }

    // Members are built in this order and destroyed in reverse, so the clock, the sockets and the
    // listener the peer points to are there before it and outlive it.
    MsClock clock;
    TestSockets sockets{false};
    RecordingListener listener;
    RT::RealtimePeer peer{&listener, true};
};

TEST(TPeerTest, ConnectsAStreamSocketToPort4530AndSendsThe48ByteInitFrame) {
    OfflineTcpPeer p(false);
    EXPECT_NE(dynamic_cast<RT::TPeer*>(p.peer.getCore()), nullptr);
    EXPECT_EQ(p.sockets.lastSocketType, SOCK_STREAM);
    // The address given has no port, so this is the default of the TCP variant; the UDP one uses
    // 5055.
    EXPECT_EQ(ntohs(p.sockets.lastConnect.sin_port), 4530);
    EXPECT_EQ(p.peer.getPeerState(), 1);
    // Operations are refused until the handshake is done, and the single unit sent below shows
    // that nothing was kept for later.
    EXPECT_FALSE(p.peer.opCustom(RT::OperationRequest(1), true));

    p.service();
    const auto sent = p.sent();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& init = sent[0].bytes;
    // 7 bytes of header and 41 of message; the header's length field below holds the full 48.
    ASSERT_EQ(init.size(), 48u);
    EXPECT_EQ(Bytes(init.begin(), init.begin() + 16),
              (Bytes{0xFB, 0, 0, 0, 48, 0x00, 0x01, 0xF3, 0x00, 0x01, 0x06, 0x01, 0x03, 0x00, 0x03, 0x07}));
    // The application name passed to connect starts at offset 16.
    EXPECT_EQ(std::string(init.begin() + 16, init.begin() + 20), "test");

    p.deliver(frame(initAnswer()));
    p.service();
    EXPECT_EQ(p.peer.getPeerState(), 3);
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1024}));
    // The server time is asked for at once, with a bare ping of the clock.
    const auto after = p.sent(48);
    // Starting at offset 48 skips the init frame, which leaves just the ping.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0].ping);
    // The ping holds the low 32 bits of the clock as a signed number, so the expected value is
    // narrowed the same way.
    EXPECT_EQ(readInt(&after[0].bytes[1]), static_cast<int>(static_cast<std::uint32_t>(p.clock.now())));
}

TEST(TPeerTest, TheConnectCheckDoesNotWaitForTheSocket) {
    OfflineTcpPeer p(false);
    // Three checks in a row find the socket not yet writable. Each pass makes one check and
    // returns, so three passes use them up.
    p.sockets.pushNotWritable(3);
    for (int i = 0; i < 3; ++i) p.service();
    EXPECT_EQ(p.sockets.writableChecks, 3);
    EXPECT_TRUE(p.sockets.sent.empty());  // no frame before the socket has connected
    EXPECT_EQ(p.peer.getPeerState(), 1);
    // The fourth check succeeds, and the init frame leaves in that same pass.
    p.service();
    ASSERT_EQ(p.sent().size(), 1u);
    EXPECT_TRUE(p.listener.statuses.empty());
}

// The failure comes from the check made after the connect call, so connect itself has already
// returned true. Only 1023 is reported, with no 1025 after it.
TEST(TPeerTest, ARefusedConnectReports1023AndLeavesThePeerFreeToConnectAgain) {
    OfflineTcpPeer p(false);
    p.sockets.pushConnectCheckError(ECONNREFUSED);
    p.service();
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1023}));
    EXPECT_EQ(p.peer.getPeerState(), 0);
    EXPECT_EQ(p.peer.getCore()->getConnection()->getLastError(), 534);
    EXPECT_TRUE(p.sockets.sent.empty());
    // State 0 is enough to start again on the same peer object.
    EXPECT_TRUE(p.peer.connect(RT::JString(L"127.0.0.1"), "test"));
}

TEST(TPeerTest, TheHandshakeMustFinishWithinTheSentTimeAllowance) {
    OfflineTcpPeer p(false);
    p.service();
    // Exactly 10000 ms is still within the allowance; the single millisecond added below takes it
    // over. No answer is ever delivered, so time alone ends the attempt.
    p.clock.advance(10000);
    p.service();
    EXPECT_TRUE(p.listener.statuses.empty());
    p.clock.advance(1);
    p.service();
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1040, 1025}));
    EXPECT_EQ(p.peer.getPeerState(), 0);
}

TEST(TPeerTest, ARequestOfTwentyBytesGoesInA27ByteFrame) {
    OfflineTcpPeer p;
    p.service();  // the ping's send is reported
    const std::size_t before = p.sentBytes();
    // 2 header bytes, code, count, and one entry: key, 'y', count, 'b' and 10 bytes.
    RT::Hashtable parameters;
    const RT::nByte ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    parameters.put(RT::KeyObject<RT::nByte>(1), RT::ValueObject<RT::nByte*>(ten, 10));
    // Channel 3 is given on purpose, to show that it leaves no trace in the bytes compared below.
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(9, parameters), true, 3));
    EXPECT_EQ(p.peer.getQueuedOutgoingCommands(), 1);
    p.service();
    const auto sent = p.sent(before);
    ASSERT_EQ(sent.size(), 1u);
    // 20 bytes of message and 7 of header make 27, which is the 0x1B in the length field.
    ASSERT_EQ(sent[0].bytes.size(), 27u);
    // Channel and reliability do not show on the stream.
    EXPECT_EQ(Bytes(sent[0].bytes.begin(), sent[0].bytes.begin() + 10),
              (Bytes{0xFB, 0, 0, 0, 0x1B, 0, 1, 0xF3, 0x02, 9}));
    // The request was queued by opCustom and counted as 1; it leaves the count once the pass has
    // written it.
    EXPECT_EQ(p.peer.getQueuedOutgoingCommands(), 0);
}

// Scripts the socket to block, to take 5 bytes and to block again while requests pile up. A frame
// started again from its first byte, or resumed at the wrong one, would break the stream, and
// units() would fail.
TEST(TPeerTest, FramesAfterAWouldBlockOrAShortWriteAreKeptAndGoInOrder) {
    OfflineTcpPeer p;
    p.service();
    const std::size_t before = p.sentBytes();
    p.sockets.pushSendWouldBlock();
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(1, params({{1, 1}})), true));
    p.service();
    EXPECT_EQ(p.sentBytes(), before);
    // More requests while the first waits.
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(2, params({{1, 2}})), true));
    // Sent as unreliable, yet it is kept and stays in order like the others.
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(3, params({{1, 3}})), false));
    p.sockets.pushSendPartial(5);
    // Without this the same pass could go on to write the rest, and the count of 5 could not be
    // seen.
    p.sockets.pushSendWouldBlock();
    p.service();  // 5 bytes of the first frame go
    EXPECT_EQ(p.sentBytes(), before + 5);
    for (int i = 0; i < 4; ++i) p.service();
    const auto sent = framesOf(p.sent(before));
    ASSERT_EQ(sent.size(), 3u);
    // Offset 9 holds the operation code: 7 bytes of header, then 0xF3 and 0x02. The codes 1, 2, 3
    // show the order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sent[static_cast<std::size_t>(i)].bytes[9], i + 1);
    EXPECT_TRUE(p.listener.statuses == std::vector<int>{1024});
}

// Whether the send fails at once or after it would have blocked, and also
// for the init frame.
TEST(TPeerTest, AFailedSendReports1040AndDisconnects) {
    const struct {
        const char* what;
        bool connected, wouldBlockFirst;
    } cases[] = {
        {"a request failing at once", true, false},
        {"a request failing after a would-block", true, true},
        {"the init frame failing after a would-block", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new peer for each case. An unconnected one has not sent its init frame yet, so the
        // scripted failure hits that frame.
        OfflineTcpPeer p(c.connected);
        // Scripted results are used in order, so the would-block has to be queued before the
        // error.
        if (c.wouldBlockFirst) p.sockets.pushSendWouldBlock();
        p.sockets.pushSendError(ECONNRESET);
        if (c.connected) {
            ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(1), true));
        }
        // Enough passes for the longest case: one blocks, a later one fails, and the status is out
        // by the end.
        for (int i = 0; i < 3; ++i) p.service();
        std::vector<int> expected{1040, 1025};
        // 1024 heads the list only where the handshake took place.
        if (c.connected) expected.insert(expected.begin(), 1024);
        EXPECT_EQ(p.listener.statuses, expected);
        EXPECT_EQ(p.peer.getPeerState(), 0);
    }
}

// Cuts one stream at awkward places: inside the header, right after it, inside a body, and inside
// a frame that follows other units. Each message must come out once, in the pass that brings its
// last byte.
TEST(TPeerTest, FramesArriveWholeAcrossShortReadsAndPasses) {
    OfflineTcpPeer p;
    const Bytes first = frame(responseMessage(5, 1, params({{1, 7}})));
    const Bytes second = frame(eventMessage(40, params({{2, 9}})));
    const Bytes big = frame(responseOfLength(70000, 6));  // more than one read of the socket layer
    // One byte, then the rest of the header, then the body in two pieces,
    // each in a pass of its own.
    for (const Bytes& piece : {Bytes(first.begin(), first.begin() + 1), Bytes(first.begin() + 1, first.begin() + 7),
                               Bytes(first.begin() + 7, first.begin() + 12)}) {
        // The pieces end at offsets 1, 7 and 12 of the first frame. None completes it, so no
        // response may appear yet.
        p.deliver(piece);
        p.service();
        EXPECT_TRUE(p.listener.responses.empty());
    }
    // The rest of the first, the second, a ping answer and the start of the
    // big one in one read; the big one's rest comes later.
    const Bytes bulk =
        Bytes(first.begin() + 12, first.end()) + second + pingAnswer(1, 2) + Bytes(big.begin(), big.begin() + 100);
    p.deliver(bulk);
    p.service();
    // The first response and the event come from this one read; the ping answer between them and
    // the big frame's start must not upset the parsing.
    ASSERT_EQ(p.listener.responses.size(), 1u);
    EXPECT_EQ(intParam(p.listener.responses[0].getParameters(), 1), 7);
    ASSERT_EQ(p.listener.events.size(), 1u);
    EXPECT_EQ(intParam(p.listener.events[0].getParameters(), 2), 9);
    p.deliver(Bytes(big.begin() + 100, big.end()));
    p.service();
    ASSERT_EQ(p.listener.responses.size(), 2u);
    EXPECT_EQ(p.listener.responses[1].getOperationCode(), 6);
    // Comparing the whole blob would show a piece lost, doubled or misplaced where the big frame
    // was joined.
    EXPECT_EQ(p.listener.responses[1].getParameters(), blobParameters(70000 - 6));
    EXPECT_EQ(p.peer.getPeerState(), 3);
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1024}));
}

TEST(TPeerTest, UnitsOfNoUseAreDroppedAndTheStreamGoesOn) {
    OfflineTcpPeer p;
    // An empty frame, a frame without the marker, then a response.
    p.deliver(frame({}) + frame(Bytes{0x00, 0x03, 0x01}) + frame(responseMessage(5, 1)));
    p.service();
    // Only the third unit yields a response. The two before it have valid lengths, so the reader
    // can step over them and keep its place in the stream.
    ASSERT_EQ(p.listener.responses.size(), 1u);
    EXPECT_EQ(p.peer.getPeerState(), 3);
}

// One way for a stream to break: a name for the test, the bytes that break it, and the status
// expected before the closing 1025.
struct BrokenStreamCase {
    const char* name;
    Bytes bytes;  // empty: the end of the stream
    int status;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of the type.
// Failures then show the name and not the raw bytes.
void PrintTo(const BrokenStreamCase& c, std::ostream* out) { *out << c.name; }

class BrokenStreamTest : public ::testing::TestWithParam<BrokenStreamCase> {};

// Feeds a good frame, the fault and a second good frame. The first must be delivered and the
// second must not, since the place of the next unit is unknown after a fault. Connecting again
// then shows that the old data is gone.
TEST_P(BrokenStreamTest, StopsTheConnectionWithAStatus) {
    OfflineTcpPeer p;
    const BrokenStreamCase& c = GetParam();
    // A good frame first: what came before the fault is still delivered.
    p.deliver(frame(responseMessage(5, 1)));
    // An empty byte list cannot break a stream, so it serves as the sign for the stream's end.
    if (c.bytes.empty()) p.sockets.pushStreamEnd();
    else p.deliver(c.bytes + frame(responseMessage(6, 1)));
    p.service();
    ASSERT_EQ(p.listener.responses.size(), 1u);
    EXPECT_EQ(p.listener.responses[0].getOperationCode(), 5);
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1024, c.status, 1025}));
    EXPECT_EQ(p.peer.getPeerState(), 0);
    // Nothing of the broken stream is left for the next connection.
    EXPECT_TRUE(p.peer.connect(RT::JString(L"127.0.0.1"), "test"));
    p.deliver(frame(initAnswer()));
    p.service();
    p.service();
    // Still 1: the response with code 6 that followed the fault was not carried over into the new
    // connection.
    EXPECT_EQ(p.listener.responses.size(), 1u);
    EXPECT_EQ(p.peer.getPeerState(), 3);
}

// Starts a frame whose header claims any length, whatever really follows, for lengths that frame()
// cannot produce.
Bytes withLength(std::uint32_t length) {
    Bytes out{0xFB, 0, 0, 0, 0, 0, 1, 0xF3, 0x03};
    RT::UdpProtocol::write32(out.data() + 1, length);
    return out;
}

// 6 is one less than the header itself. (1 << 20) + 8 is 1048584, one more than a 7-byte header
// with 1048576 bytes of message. 0x80000000 is negative when read as a signed 32-bit number.
// Malformed data gives 1039, a stream that ends gives 1041.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenStreamTest,
                         ::testing::Values(BrokenStreamCase{"unknown first byte", Bytes{0xF3, 0x03, 5, 0, 1}, 1039},
                                           BrokenStreamCase{"length below the header", withLength(6), 1039},
                                           BrokenStreamCase{"length above the bound", withLength((1u << 20) + 8), 1039},
                                           BrokenStreamCase{"negative length", withLength(0x80000000u), 1039},
                                           BrokenStreamCase{"end of the stream", Bytes{}, 1041}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in test
                             // names, so the spaces are replaced.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

// On a stream a failed receive ends the connection, while the UDP variant reports 1039 and carries
// on.
TEST(TPeerTest, AReceiveFailureStopsTheStream) {
    OfflineTcpPeer p;
    p.sockets.pushReceiveError(ECONNRESET);
    p.service();
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1024, 1039, 1025}));
    EXPECT_EQ(p.peer.getPeerState(), 0);
}

TEST(TPeerTest, PingsWhenMoreThanTheIntervalHasPassedSinceTheLastSend) {
    OfflineTcpPeer p;
    p.service();  // the server-time ping is reported sent
    const std::size_t before = p.sentBytes();
    // The interval is 2000 ms and must be exceeded: at exactly 2000 nothing is sent, and at 2001
    // the ping goes.
    p.clock.advance(2000);
    p.service();
    EXPECT_EQ(p.sentBytes(), before);
    p.clock.advance(1);
    p.service();
    const auto sent = p.sent(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].ping);
    // A request counts as a send too.
    p.service();
    p.clock.advance(1500);
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(1), true));
    p.service();
    p.service();
    // 2500 ms have now passed since the ping but only 1000 since the request. A ping here would
    // mean that requests do not restart the interval.
    p.clock.advance(1000);
    const std::size_t afterRequest = p.sentBytes();
    p.service();
    EXPECT_EQ(p.sentBytes(), afterRequest);
}

TEST(TPeerTest, TheFirstPingAnswerSetsRoundTripAndServerTimeLaterOnesOnlyTheRoundTrip) {
    OfflineTcpPeer p;
    const auto sent = p.sent();
    ASSERT_TRUE(sent.back().ping);
    // The clock value inside the ping sent by the handshake; echoing it back is what lets the
    // client work out the round trip.
    const int echoed = readInt(&sent.back().bytes[1]);
    p.clock.advance(80);
    p.deliver(pingAnswer(5'000'000, echoed));
    p.service();
    const int now = static_cast<int>(static_cast<std::uint32_t>(p.clock.now()));
    EXPECT_EQ(p.peer.getRoundTripTime(), 80);
    EXPECT_EQ(p.peer.getRoundTripTimeVariance(), 0);
    // The answer is taken to have travelled for half the round trip, so the server's clock now
    // reads 5000000 + 80 / 2.
    EXPECT_EQ(p.peer.getServerTimeOffset(), 5'000'000 + 40 - now);

    // 40 ms later the clock echoed then is 120 ms old.
    p.clock.advance(40);
    p.deliver(pingAnswer(9'000'000, echoed));
    p.service();
    // An eighth of the difference is added: 80 + 40 / 8 = 85.
    EXPECT_EQ(p.peer.getRoundTripTime(), 80 + (120 - 80) / 8);
    // The variance was 0 and gains a quarter of the distance to the new average: (120 - 85) / 4 is
    // 8 in whole numbers.
    EXPECT_EQ(p.peer.getRoundTripTimeVariance(), (120 - 85) / 4);
    // now still holds the time of the first answer, and the 9000000 of the second has no effect on
    // the offset.
    EXPECT_EQ(p.peer.getServerTimeOffset(), 5'000'000 + 40 - now);

    // An answer echoing a clock from the future is no round trip.
    p.deliver(pingAnswer(1, echoed + 100000));
    p.service();
    // The echoed clock is ahead of the client's, which would make the round trip negative, so the
    // average keeps its 85.
    EXPECT_EQ(p.peer.getRoundTripTime(), 85);
}

TEST(TPeerTest, DisconnectStopsAtOnceAndReportsAtTheEndOfThePass) {
    OfflineTcpPeer p(false);
    // State 0 is visible straight after the call, but 1025 waits for a service pass.
    p.peer.disconnect();  // connecting
    EXPECT_EQ(p.peer.getPeerState(), 0);
    EXPECT_TRUE(p.listener.statuses.empty());
    p.service();
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1025}));
    EXPECT_EQ(p.sockets.closed, 1);
    // Disconnected already: nothing happens.
    p.peer.disconnect();
    // A second disconnect must neither queue another 1025 nor close the socket again.
    p.service();
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1025}));
    EXPECT_EQ(p.sockets.closed, 1);
}

TEST(TPeerTest, QueueWarningsFireOnceAtTheWarningSize) {
    OfflineTcpPeer p;
    // No pass runs in this loop, so the warning has to come from opCustom itself. Going on to 101
    // requests must still leave just one 1027.
    for (int i = 1; i <= 101; ++i) ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(1), true));
    EXPECT_EQ(count(p.listener.statuses, 1027), 1);
    Bytes many;
    for (int i = 0; i < 101; ++i) many = many + frame(eventMessage(1));
    p.deliver(many);
    // With false the pass reads the stream but leaves the events queued, so all 101 can be
    // counted.
    p.peer.service(false);
    EXPECT_EQ(p.peer.getQueuedIncomingCommands(), 101);
    EXPECT_EQ(count(p.listener.statuses, 1033), 1);
}

// ---- against the development server

TEST(TPeerDevServerTest, HandshakeOperationEventAndServerTime) {
    // The second argument selects the TCP variant for the rig.
    LoopbackRig rig({}, true);
    ASSERT_NE(rig.server.tcpPort(), 0);
    ASSERT_TRUE(rig.connect());
    EXPECT_EQ(rig.listener.statuses, (std::vector<int>{1024}));
    ASSERT_EQ(rig.server.tcpSessionCount(), 1);
    // TCP sessions are counted apart, so this count stays at 0.
    EXPECT_EQ(rig.server.sessionCount(), 0);
    // Indexing is sound because the session count was just asserted to be 1.
    const int peerId = rig.server.peerIds()[0];
    EXPECT_TRUE(rig.server.tcpSession(peerId)->established());

    const RT::Hashtable parameters = params({{90, 1}, {3, 44}});
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(14, parameters), true));
    ASSERT_TRUE(rig.runUntil([&] { return !rig.listener.responses.empty(); }));
    EXPECT_EQ(rig.listener.responses[0].getOperationCode(), 14);
    EXPECT_EQ(rig.listener.responses[0].getReturnCode(), 1);
    // The handler sends the parameters back as they came, so equality covers encoding and decoding
    // in both directions.
    EXPECT_EQ(rig.listener.responses[0].getParameters(), parameters);
    ASSERT_EQ(rig.handler.seen.size(), 1u);
    EXPECT_EQ(rig.handler.seen[0].peerId, peerId);

    ASSERT_TRUE(rig.server.sendEvent(peerId, RT::EventData(9, params({{1, 2}}))));
    ASSERT_TRUE(rig.runUntil([&] { return !rig.listener.events.empty(); }));
    EXPECT_EQ(intParam(rig.listener.events[0].getParameters(), 1), 2);
    // Both run on the same clock here.
    EXPECT_LE(std::abs(rig.peer->getServerTimeOffset()), rig.peer->getRoundTripTime() + 1);
}

TEST(TPeerDevServerTest, CarriesA200KilobyteRequestAndA200KilobyteAnswer) {
    LoopbackRig rig({}, true);
    ASSERT_TRUE(rig.connect());
    // 200 * 1024 is 204800 bytes, far more than one read or write can be relied on to move, so
    // both ends must continue partial frames.
    const RT::Hashtable big = blobParameters(200 * 1024, 3);
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(40, big), true));
    // A small request that makes the handler produce a large answer of its own, where the first
    // one gets its own blob echoed back.
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(RecordingHandler::kBigAnswer, params({{1, 1}})), true));
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.responses.size() == 2; }));
    EXPECT_EQ(rig.handler.seen.at(0).parameters, big);
    EXPECT_EQ(rig.listener.responses[0].getParameters(), big);
    EXPECT_EQ(rig.listener.responses[1].getParameters(), blobParameters(200 * 1024, 5));
    EXPECT_EQ(rig.peer->getPeerState(), 3);
}

TEST(TPeerDevServerTest, TheServerEndingTheStreamReports1041And1025) {
    LoopbackRig rig({}, true);
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.server.disconnectSession(rig.server.peerIds()[0], 1));
    ASSERT_TRUE(rig.runUntil([&] { return rig.peer->getPeerState() == 0; }, 500));
    // The end of the stream is reported as 1041 first, then comes the usual 1025.
    EXPECT_EQ(rig.listener.statuses, (std::vector<int>{1024, 1041, 1025}));
    EXPECT_EQ(rig.server.tcpSessionCount(), 0);

    // The client's own disconnect ends the stream on the server too.
    ASSERT_TRUE(rig.connect());
    // The same peer has connected a second time; now the server has to notice the end from its
    // side.
    rig.peer->disconnect();
    ASSERT_TRUE(rig.runUntil([&] { return rig.server.tcpSessionCount() == 0; }, 500));
}

TEST(TPeerDevServerTest, ARefusedConnectReports1023) {
    MsClock clock;
    // A port nobody listens on.
    const int s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_GE(s, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Bound but never set to listen, so a connect to this port is refused. The socket stays open
    // until the loop is over, which keeps the port from going to somebody else.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size), 0);
    RecordingListener listener;
    RT::RealtimePeer peer(&listener, true);
    const std::wstring target = L"127.0.0.1:" + std::to_wstring(ntohs(address.sin_port));
    // Returns true although nobody listens: the refusal only shows in a later service pass.
    ASSERT_TRUE(peer.connect(RT::JString(target.c_str()), "test"));
    // A refusal on loopback comes at once; the bound only catches a hang.
    for (int i = 0; i < 20000 && listener.statuses.empty(); ++i) {
        ::usleep(1000);
        peer.service();
    }
    ::close(s);
    EXPECT_EQ(listener.statuses, (std::vector<int>{1023}));
    EXPECT_EQ(peer.getPeerState(), 0);
}

TEST(TPeerDevServerTest, TheServerEndsStreamsThatSendGarbageOrNoInit) {
    devserver::DevServerOptions options;
    // Shortened so that the silent stream is ended within the limits used below.
    options.handshakeTimeoutMs = 500;
    LoopbackRig rig(options, true);
    ASSERT_TRUE(rig.connect());
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(rig.server.tcpPort());
    const int garbage = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const int silent = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The kernel completes a connect to a listening port by itself, so these blocking calls do not
    // need the server to run in between.
    ASSERT_EQ(::connect(garbage, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    // A claimed length of 3 is less than the 7-byte header, so the server can never take this for
    // a frame.
    const Bytes junk = withLength(3) + Bytes(40, 0x55);
    ASSERT_EQ(::send(garbage, junk.data(), junk.size(), 0), static_cast<long>(junk.size()));
    // The rig's own client and the two raw sockets make 3. Waiting for that first keeps the next
    // check from passing before the raw streams were even accepted.
    ASSERT_TRUE(rig.runUntil([&] { return rig.server.stats().streamsOpened == 3; }, 200));
    // Back to the one good session: the garbage stream ends by its bad length, the silent one by
    // the handshake timeout.
    ASSERT_TRUE(rig.runUntil([&] { return rig.server.tcpSessionCount() == 1; }, 200));
    ::close(garbage);
    ::close(silent);
    // The well-behaved client is served all along.
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(8, params({{1, 8}})), true));
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.responses.size() == 1; }));
    EXPECT_EQ(rig.peer->getPeerState(), 3);
}

}  // namespace
}  // namespace transporttest
