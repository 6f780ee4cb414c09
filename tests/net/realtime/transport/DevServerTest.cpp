// The client against the development server on 127.0.0.1, in-process and
// stepped by hand on the injected clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackRig.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace transporttest {
namespace {

TEST(DevServerTest, HandshakeReachesConnectedWithASessionForTheClientsChallenge) {
    LoopbackRig rig;
    ASSERT_TRUE(rig.server.running());
    ASSERT_TRUE(rig.connect());
    EXPECT_EQ(rig.listener.statuses, (std::vector<int>{1024}));
    ASSERT_EQ(rig.server.sessionCount(), 1);
    const auto* session = rig.server.session(rig.server.peerIds()[0]);
    ASSERT_NE(session, nullptr);
    // Both ends must hold the same challenge and, below, the same peer id, which shows that the
    // session belongs to this client.
    EXPECT_EQ(session->challenge(), rig.peer->getCore()->getChallenge());
    EXPECT_EQ(rig.peer->getPeerId(), session->peerId());
    // The server time arrives too; both run on the same clock here.
    rig.run(50);
    // With one shared clock the true offset is 0. The estimate can be off by as much as the round
    // trip, plus a millisecond for rounding.
    EXPECT_LE(std::abs(rig.peer->getServerTimeOffset()), rig.peer->getRoundTripTime() + 1);
}

TEST(DevServerTest, AnOperationAndAnEventMakeTheRoundTrip) {
    LoopbackRig rig;
    ASSERT_TRUE(rig.connect());
    RT::Hashtable parameters = params({{90, 1}, {3, 44}});
    // A letter outside ASCII makes the round trip cover text encoding as well as plain numbers.
    parameters.put(RT::KeyObject<RT::nByte>(100), RT::ValueObject<RT::JString>(RT::JString(L"k\u00e9y")));
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(14, parameters), true));
    ASSERT_TRUE(rig.runUntil([&] { return !rig.listener.responses.empty(); }));
    const RT::OperationResponse& response = rig.listener.responses[0];
    EXPECT_EQ(response.getOperationCode(), 14);
    EXPECT_EQ(response.getReturnCode(), 1);
    // Table equality depends on the order of entries, so this also shows that the order survived
    // both directions.
    EXPECT_EQ(response.getParameters(), parameters);
    // The handler records what reached the server: the operation must have been handed over
    // exactly once, under the client's peer id.
    ASSERT_EQ(rig.handler.seen.size(), 1u);
    EXPECT_EQ(rig.handler.seen[0].code, 14);
    EXPECT_EQ(rig.handler.seen[0].peerId, rig.peer->getPeerId());

    // Here the server speaks first: an event reaches the client without a request.
    ASSERT_TRUE(rig.server.sendEvent(rig.peer->getPeerId(), RT::EventData(9, params({{1, 2}}))));
    ASSERT_TRUE(rig.runUntil([&] { return !rig.listener.events.empty(); }));
    EXPECT_EQ(rig.listener.events[0].getCode(), 9);
    EXPECT_EQ(intParam(rig.listener.events[0].getParameters(), 1), 2);
}

TEST(DevServerTest, CarriesA200KilobyteRequestAndA200KilobyteAnswerInFragments) {
    LoopbackRig rig;
    ASSERT_TRUE(rig.connect());
    // 200 * 1024 is 204,800 bytes, more than one UDP datagram can hold, so the transfer depends on
    // splitting and joining.
    const RT::Hashtable big = blobParameters(200 * 1024, 3);
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(40, big), true));
    // Queued while the large request is still waiting to go out. The answers are checked by
    // position, so they must also come back in this order.
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(RecordingHandler::kBigAnswer, params({{1, 1}})), true));
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.responses.size() == 2; }));
    ASSERT_EQ(rig.handler.seen.size(), 2u);
    EXPECT_EQ(rig.handler.seen[0].parameters, big);
    EXPECT_EQ(rig.listener.responses[0].getOperationCode(), 40);
    EXPECT_EQ(rig.listener.responses[0].getParameters(), big);  // echoed back: 200 KB the other way
    EXPECT_EQ(rig.listener.responses[1].getOperationCode(), RecordingHandler::kBigAnswer);
    EXPECT_EQ(rig.listener.responses[1].getParameters(), blobParameters(200 * 1024, 5));
    EXPECT_GT(rig.peer->getBytesOut(), 200 * 1024);
    // Two large answers come in, the echo and the handler's own, so the incoming count must pass
    // 409,600 bytes while the outgoing one need only pass 204,800.
    EXPECT_GT(rig.peer->getBytesIn(), 400 * 1024);
    EXPECT_EQ(rig.peer->getPeerState(), 3);
}

// The connect's waits, 300 ms doubling to the 2 s ceiling, run out its five
// resends (at 0.3, 0.9, 2.1, 4.1 and 6.1 s) before the 10 s limit comes.
TEST(DevServerTest, WithNoServerAnsweringTheConnectionTimesOutAfterItsResends) {
    MsClock clock;
    // A bound socket nobody reads: no answer, and no refusal either.
    const int silent = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The socket was bound with port 0, so the system chose the port; it is read back here for the
    // client's target address.
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);

    RecordingListener listener;
    RT::RealtimePeer peer(&listener);
    const std::wstring target = L"127.0.0.1:" + std::to_wstring(ntohs(address.sin_port));
    ASSERT_TRUE(peer.connect(RT::JString(target.c_str()), "test"));
    peer.service();
    const std::int64_t start = clock.now();
    std::int64_t timedOutAt = -1;
    // At most 200 steps of 100 ms, or 20 s on the injected clock, twice the limit. No real time is
    // waited, and a timeout that never comes still ends the loop.
    for (int i = 0; i < 200 && timedOutAt < 0; ++i) {
        clock.advance(100);
        peer.service();
        if (listener.saw(1040)) timedOutAt = clock.now();
    }
    // Status 1024 must be absent, since the connection was never made.
    EXPECT_EQ(listener.statuses, (std::vector<int>{1040, 1025}));
    // The last resend at 6.1 s is followed by one more wait of 2 s, which ends at 8.1 s. The
    // timeout must come after that and no later than the 10 s limit.
    EXPECT_GT(timedOutAt - start, 8100);
    EXPECT_LE(timedOutAt - start, 10000);
    EXPECT_EQ(peer.getPeerState(), 0);
    ::close(silent);
}

// Pairs the reason the server sends with the status the client must report for it.
struct ReasonCase {
    int reason;
    int status;
};

class DisconnectReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(DisconnectReasonTest, TheServerEndsTheSessionWithItsReason) {
    LoopbackRig rig;
    ASSERT_TRUE(rig.connect());
    // Drops the 1024 from connecting, so that the list below holds just what the disconnect
    // brings.
    rig.listener.statuses.clear();
    ASSERT_TRUE(rig.server.disconnectSession(rig.peer->getPeerId(), static_cast<RT::nByte>(GetParam().reason)));
    ASSERT_TRUE(rig.runUntil([&] { return rig.peer->getPeerState() == 0; }, 200));
    EXPECT_EQ(rig.listener.statuses, (std::vector<int>{GetParam().status, 1025}));
    EXPECT_EQ(rig.server.sessionCount(), 0);
}

// Reasons 1 and 3 have statuses of their own, while 2 and 9 both arrive as 1041, so the reason
// cannot always be recovered from the status.
INSTANTIATE_TEST_SUITE_P(Reasons, DisconnectReasonTest,
                         ::testing::Values(ReasonCase{1, 1043}, ReasonCase{3, 1042}, ReasonCase{2, 1041},
                                           ReasonCase{9, 1041}));

TEST(DevServerTest, AConnectBeyondTheUserLimitIsRefusedWithReasonThree) {
    devserver::DevServerOptions options;
    options.maxSessions = 1;
    LoopbackRig rig(options);
    ASSERT_TRUE(rig.connect());
    RecordingListener secondListener;
    // The second peer needs a listener of its own, so that its statuses do not mix with those of
    // the first.
    RT::RealtimePeer& second = rig.newPeer(secondListener);
    ASSERT_TRUE(second.connect(RT::JString(rig.serverAddress().c_str()), "second"));
    ASSERT_TRUE(rig.runUntil([&] { return secondListener.saw(1025); }, 500));
    // 1042 is the status for reason 3, and no 1024 comes before it: the client is refused without
    // ever counting as connected. The first session must stay untouched.
    EXPECT_EQ(secondListener.statuses, (std::vector<int>{1042, 1025}));
    EXPECT_EQ(rig.server.sessionCount(), 1);
    EXPECT_EQ(rig.peer->getPeerState(), 3);
}

TEST(DevServerTest, AnIdleClientDisconnectsAndReconnectsWithANewChallenge) {
    LoopbackRig rig;
    ASSERT_TRUE(rig.connect());
    const int firstChallenge = rig.peer->getCore()->getChallenge();
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(2, params({{1, 1}})), true));
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.responses.size() == 1; }));

    // Nothing left to do: the client says goodbye and the server forgets it.
    EXPECT_EQ(rig.peer->getQueuedIncomingCommands(), 0);
    EXPECT_EQ(rig.peer->getQueuedOutgoingCommands(), 0);
    rig.peer->disconnect();
    // disconnect does not finish at once: the peer stays in state 4 until further steps bring it
    // to 0.
    EXPECT_EQ(rig.peer->getPeerState(), 4);
    ASSERT_TRUE(rig.runUntil([&] { return rig.peer->getPeerState() == 0; }, 500));
    // A disconnect asked for by the client adds only 1025, with none of the statuses that name a
    // server's reason.
    EXPECT_EQ(rig.listener.statuses, (std::vector<int>{1024, 1025}));
    // The client may reach state 0 before the server has handled everything, so a few more steps
    // run before the session count is checked.
    rig.run(5);
    EXPECT_EQ(rig.server.sessionCount(), 0);

    rig.clock.advance(10);
    ASSERT_TRUE(rig.connect());
    EXPECT_NE(rig.peer->getCore()->getChallenge(), firstChallenge);
    ASSERT_EQ(rig.server.sessionCount(), 1);
    // The server's session must carry the new challenge, not the one from the first connection.
    EXPECT_EQ(rig.server.session(rig.server.peerIds()[0])->challenge(), rig.peer->getCore()->getChallenge());
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(3, params({{1, 2}})), true));
    // The listener is kept across both connections, so the answer to the second request is entry
    // 1.
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.responses.size() == 2; }));
    EXPECT_EQ(intParam(rig.listener.responses[1].getParameters(), 1), 2);
}

TEST(DevServerTest, TheServerEndsASessionThatFallsSilent) {
    devserver::DevServerOptions options;
    options.idleTimeoutMs = 30000;
    LoopbackRig rig(options);
    ASSERT_TRUE(rig.connect());
    rig.listener.statuses.clear();
    // The client stops running; only the server does.
    for (int i = 0; i < 31; ++i) {
        // 31 steps of 1,000 ms go one second past the timeout of 30,000 ms. Calling poll directly,
        // rather than running the rig, keeps the client from sending anything.
        rig.clock.advance(1000);
        rig.server.poll();
    }
    EXPECT_EQ(rig.server.sessionCount(), 0);
    // One call is enough, as the server's goodbye is already waiting in the client's socket.
    rig.peer->service();
    EXPECT_EQ(rig.listener.statuses, (std::vector<int>{1041, 1025}));
}

TEST(DevServerTest, AConnectedClientIsNeverIdleToTheServer) {
    LoopbackRig rig;
    ASSERT_TRUE(rig.connect());
    // Larger steps cover the minute in fewer turns: 600 steps of 100 ms are 60,000 ms.
    rig.idleStepMs = 100;
    rig.run(600);  // a minute of nothing to say: the pings keep the session
    EXPECT_EQ(rig.server.sessionCount(), 1);
    EXPECT_EQ(rig.peer->getPeerState(), 3);
    EXPECT_EQ(rig.listener.statuses, (std::vector<int>{1024}));
}

TEST(DevServerTest, TheServerSurvivesGarbageAndKeepsServing) {
    LoopbackRig rig;
    ASSERT_TRUE(rig.connect());
    // A separate socket has its own source port, so the server sees these datagrams as coming from
    // someone other than the connected client.
    const int sender = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_GE(sender, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(rig.server.port());
    // The fixed seed makes every run send the same bytes, so a failure can be repeated.
    engine::platform::SeededRandom random(77);
    const Bytes connect = Datagram(5).raw(Bytes{2, 255, 1, 4, 0, 0, 0, 44, 0, 0, 0, 1}).bytes();
    for (int i = 0; i < 300; ++i) {
        Bytes garbage;
        // Every third datagram starts with the bytes of a connect, so the random part after it is
        // met by more of the server's parsing than pure noise would be. The resize appends 32 zero
        // bytes.
        if (i % 3 == 0) {  // a session's first datagram, then anything
            garbage = connect;
            garbage.resize(garbage.size() + 32);
            garbage.push_back(static_cast<unsigned char>(random.next()));
        }
        // Adds 0 to 1,299 random bytes, so very short datagrams, and at times empty ones, are sent
        // too.
        const std::size_t length = random.next() % 1300;
        for (std::size_t b = 0; b < length; ++b) garbage.push_back(static_cast<unsigned char>(random.next()));
        // On odd turns byte 3 is forced into the range 1 to 20. The size check keeps the write
        // inside short datagrams.
        if (garbage.size() > 3 && i % 2) garbage[3] = static_cast<unsigned char>(1 + random.next() % 20);
        ::sendto(sender, garbage.data(), garbage.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // Polling after each send keeps the datagrams from piling up in the socket buffer, where
        // some could be dropped unread.
        rig.server.poll();
    }
    ::close(sender);
    // The client that connected before the noise must still get its answer over the same session.
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(8, params({{1, 8}})), true));
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.responses.size() == 1; }));
    EXPECT_EQ(rig.peer->getPeerState(), 3);
}

}  // namespace
}  // namespace transporttest
