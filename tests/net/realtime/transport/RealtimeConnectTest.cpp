// The socket layer: addresses, would-block and failed sends, receive errors,
// datagram size.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "TransportSupport.h"
#include "net/realtime/RealtimeConnect.h"
#include "net/realtime/UdpPeer.h"

namespace transporttest {
namespace {

using RT::RealtimeConnect;

// One connect attempt and its expected outcome. lastError is compared straight after connect
// returns, before a service pass has run; port is compared only when started is true, so the
// failing rows leave it 0.
struct AddressCase {
    const wchar_t* address;
    bool lookupFails;
    bool started;
    int lastError;
    int port;  // when started
};

class AddressTest : public ::testing::TestWithParam<AddressCase> {};

// Checks the split in timing: connect refuses a bad address through its return value and
// getLastError at once, but the listener hears of it only from the following service pass.
TEST_P(AddressTest, StartsOrReportsFailureInTheNextPass) {
    const AddressCase& c = GetParam();
    MsClock clock;
    TestSockets sockets(false);
    sockets.failLookups(c.lookupFails);
    RecordingListener listener;
    RT::RealtimePeer peer(&listener);

    EXPECT_EQ(peer.connect(RT::JString(c.address), "test"), c.started);
    RealtimeConnect* connection = peer.getCore()->getConnection();
    EXPECT_EQ(connection->getLastError(), c.lastError);
    EXPECT_TRUE(listener.statuses.empty());
    peer.service();
    if (c.started) {
        EXPECT_EQ(ntohs(sockets.lastConnect.sin_port), c.port);
        // Every row that starts names loopback, as a number or as localhost, so one expected
        // address serves them all.
        EXPECT_EQ(ntohl(sockets.lastConnect.sin_addr.s_addr), INADDR_LOOPBACK);
        EXPECT_EQ(peer.getPeerState(), 1);
        EXPECT_TRUE(listener.statuses.empty());
    } else {
        // A refused address must not reach the socket's connect at all; the 1023 comes from the
        // parse or the lookup alone.
        EXPECT_EQ(sockets.connects, 0);
        EXPECT_EQ(listener.statuses, (std::vector<int>{1023}));
        EXPECT_EQ(peer.getPeerState(), 0);
    }
}

// Without a port 5055 is used. 65535 is the highest port accepted, 0 and 65536 lie just outside
// the range. 4294972351 is 4294967296 + 5055, so a parser that wrapped at 32 bits would take it
// for 5055. Text that does not parse gives 14, a failed lookup gives 1.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    ::testing::Values(
        AddressCase{L"127.0.0.1:5056", false, true, 0, 5056}, AddressCase{L"127.0.0.1", false, true, 0, 5055},
        AddressCase{L"localhost:65535", false, true, 0, 65535}, AddressCase{L":5056", false, false, 14, 0},
        AddressCase{L"127.0.0.1:", false, false, 14, 0}, AddressCase{L"127.0.0.1:0", false, false, 14, 0},
        AddressCase{L"127.0.0.1:65536", false, false, 14, 0}, AddressCase{L"127.0.0.1:4294972351", false, false, 14, 0},
        AddressCase{L"127.0.0.1:50x6", false, false, 14, 0}, AddressCase{L"127.0.0.1:-1", false, false, 14, 0},
        AddressCase{L"", false, false, 14, 0}, AddressCase{L"no-such-host:5056", true, false, 1, 0}));

TEST(RealtimeConnectTest, AWouldBlockSendIsRetriedByTheNextPassAndOnlyThenReported) {
    MsClock clock;
    TestSockets sockets(false);
    RecordingListener listener;
    RT::RealtimePeer peer(&listener);
    // Scripted before connect, so it meets the very first send, which the first service pass
    // makes.
    sockets.pushSendWouldBlock();
    ASSERT_TRUE(peer.connect(RT::JString(L"127.0.0.1:5055"), "test"));

    peer.service();  // the connect command would block
    RealtimeConnect* connection = peer.getCore()->getConnection();
    // The attempt was made but no datagram left; the connection now holds its own copy of the data
    // for the retry.
    EXPECT_EQ(sockets.sendAttempts, 1);
    EXPECT_TRUE(sockets.sent.empty());
    EXPECT_EQ(connection->getSendState(), RealtimeConnect::kSendWaiting);

    // While it waits, nothing else goes out.
    const unsigned char other[3] = {1, 2, 3};
    // sendPackage turns the new data away without touching the socket, which is why the attempt
    // count below is still 1.
    EXPECT_EQ(connection->sendPackage(other, 3), RealtimeConnect::kWouldBlock);
    EXPECT_EQ(sockets.sendAttempts, 1);

    peer.service();  // the pending copy goes
    ASSERT_EQ(sockets.sent.size(), 1u);
    const SentDatagram d = parseDatagram(sockets.sent[0]);
    // One command of type 2 shows that the pending connect command left, and not the three bytes
    // offered in the meantime.
    ASSERT_EQ(d.commands.size(), 1u);
    EXPECT_EQ(d.commands[0].type, 2);
    EXPECT_EQ(connection->getSendState(), RealtimeConnect::kSendIdle);

    // The next datagram (the connect command's resend, once due) is built only now.
    clock.advance(400);
    peer.service();
    EXPECT_EQ(sockets.sent.size(), 2u);
    // A would-block that clears is no error, so the listener has heard nothing up to here.
    EXPECT_TRUE(listener.statuses.empty());
}

// An errno for the scripted send and the code that getLastError must give for it.
struct SendFailure {
    int error;
    int lastError;
};

class SendFailureTest : public ::testing::TestWithParam<SendFailure> {};

TEST_P(SendFailureTest, AFailedSendWhileConnectedStopsTheConnection) {
    OfflinePeer p;
    p.listener.statuses.clear();
    // Taken as a baseline, because only the one close caused by the failure is of interest.
    const int closedBefore = p.sockets.closed;
    p.sockets.pushSendError(GetParam().error);
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(3), true));
    p.service();  // the send fails
    // The pass in which the send fails records the error and stays silent; the listener is told
    // one pass later.
    EXPECT_EQ(p.peer.getCore()->getConnection()->getLastError(), GetParam().lastError);
    EXPECT_TRUE(p.listener.statuses.empty());
    p.service();  // and is reported
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1030, 1025}));
    EXPECT_EQ(p.peer.getPeerState(), 0);
    EXPECT_EQ(p.sockets.closed, closedBefore + 1);
    // After the stop the count reads -1 and not 0, which sets a missing connection apart from an
    // empty queue.
    EXPECT_EQ(p.peer.getQueuedOutgoingCommands(), -1);
}

// EPERM has no code of its own and comes out as -1, as EIO does in the receive test below.
INSTANTIATE_TEST_SUITE_P(Errors, SendFailureTest,
                         ::testing::Values(SendFailure{EMSGSIZE, 539}, SendFailure{ENETDOWN, 534},
                                           SendFailure{ENOTCONN, 540}, SendFailure{EPERM, -1}));

// The same failure before the handshake is done: 1023 takes the place of the 1030 seen when
// connected, and 1025 follows in both cases.
TEST(RealtimeConnectTest, AFailedSendWhileConnectingReports1023Then1025) {
    MsClock clock;
    TestSockets sockets(false);
    RecordingListener listener;
    RT::RealtimePeer peer(&listener);
    sockets.pushSendError(ECONNREFUSED);
    ASSERT_TRUE(peer.connect(RT::JString(L"127.0.0.1:5055"), "test"));
    // Two passes are needed, one in which the send fails and one that reports it.
    peer.service();
    peer.service();
    EXPECT_EQ(listener.statuses, (std::vector<int>{1023, 1025}));
    EXPECT_EQ(peer.getPeerState(), 0);
    EXPECT_EQ(sockets.closed, 1);
}

TEST(RealtimeConnectTest, AReceiveFailureIsReportedAndTheConnectionStays) {
    OfflinePeer p;
    p.listener.statuses.clear();
    // Queued ahead of the datagram, so the receive loop meets the error first.
    p.sockets.pushReceiveError(ECONNREFUSED);
    p.deliver(Datagram(p.challenge()).reliable(0, 2, responseMessage(5, 1)));
    p.service();
    EXPECT_EQ(p.peer.getCore()->getConnection()->getLastError(), 534);
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1039}));
    // The failure ended the receive loop of that pass; the datagram waits.
    EXPECT_TRUE(p.listener.responses.empty());
    // The next pass reads the datagram that was left waiting, and state 3 shows that the
    // connection outlived the error.
    p.service();
    EXPECT_EQ(p.listener.responses.size(), 1u);
    EXPECT_EQ(p.peer.getPeerState(), 3);

    p.sockets.pushReceiveError(EIO);
    p.service();
    EXPECT_EQ(p.peer.getCore()->getConnection()->getLastError(), -1);
    // Each failed receive is reported anew, and no 1025 follows either of them.
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1039, 1039}));
}

// A real socket stands in for the server, so the kernel itself cuts the datagram.
TEST(RealtimeConnectTest, ADatagramLongerThan1200BytesIsCutTo1200) {
    MsClock clock;
    const int server = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in address is still 0, so the kernel picks a free one and getsockname reads it back
    // for the target string.
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &size), 0);

    RecordingListener listener;
    RT::RealtimePeer peer(&listener);
    const std::wstring target = L"127.0.0.1:" + std::to_wstring(ntohs(address.sin_port));
    ASSERT_TRUE(peer.connect(RT::JString(target.c_str()), "test"));
    peer.service();  // sends the connect command

    pollfd wait{server, POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 30000), 1);
    unsigned char buffer[1500];
    sockaddr_in client{};
    socklen_t clientSize = sizeof client;
    // What the client sent does not matter here; the call is made for the client's address, to
    // which the reply must go.
    ASSERT_GT(::recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&client), &clientSize), 0);

    // The headers add 24 bytes to the 1176 of payload, so the valid part ends exactly at the limit
    // of 1200. The 300 bytes of 0xCD appended next are the part that must be cut.
    Bytes big = Datagram(peer.getCore()->getChallenge()).reliable(0, 1, Bytes(1176, 0xAB)).bytes();
    ASSERT_EQ(big.size(), 1200u);
    big.resize(1500, 0xCD);
    ASSERT_EQ(::sendto(server, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&client), clientSize), 1500);

    const int before = peer.getBytesIn();
    // Ends when the byte count moves. With polls of 10 ms, 3000 turns bound the wait at about 30
    // seconds.
    for (int i = 0; i < 3000 && peer.getBytesIn() == before; ++i) {
        pollfd readable{peer.getCore()->getConnection()->getSocketHandle(), POLLIN, 0};
        ::poll(&readable, 1, 10);
        peer.service();
    }
    EXPECT_EQ(peer.getBytesIn() - before, 1200);
    ::close(server);
}

}  // namespace
}  // namespace transporttest
