// The connection core: the init message, peer states, message framing and
// dispatch, round-trip and server time, status codes.
#include <gtest/gtest.h>

#include <string>

#include "TransportSupport.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UdpProtocol.h"
#include "net/realtime/ValueObject.h"

namespace transporttest {
namespace {

using RT::UdpProtocol::readInt;

// The init message is the payload of the first send-reliable command.
Bytes sentInitMessage(const TestSockets& sockets) {
    // Commands are searched in sending order, so later requests do not matter. With no match the
    // result is empty, and the caller's size assertion reports it.
    for (const SentCommand& c : sentCommands(sockets))
        if (c.type == 6 && c.channel == 0) return c.payload;
    return {};
}

struct AppIdCase {
    const char* appId;  // null: none given
    std::string field;  // the 32-byte field up to its first zero
};

class InitMessageTest : public ::testing::TestWithParam<AppIdCase> {};

TEST_P(InitMessageTest, CarriesTheApplicationIdInItsFixedField) {
    MsClock clock;
    TestSockets sockets(false);
    RecordingListener listener;
    RT::RealtimePeer peer(&listener);
    const char* appId = GetParam().appId;
    ASSERT_TRUE(peer.connect(RT::JString(L"127.0.0.1"), reinterpret_cast<const RT::nByte*>(appId)));
    peer.service();
    // The init message goes out only after the server's verify connect, so the test services once
    // to send the connect, feeds the answer, and services again.
    sockets.pushDatagram(Datagram(peer.getCore()->getChallenge()).verifyConnect(3).bytes());
    peer.service();

    const Bytes init = sentInitMessage(sockets);
    ASSERT_EQ(init.size(), 41u);
    // Nine fixed bytes and the 32-byte field make up the 41.
    EXPECT_EQ(Bytes(init.begin(), init.begin() + 9), (Bytes{0xF3, 0x00, 0x01, 0x06, 0x01, 0x03, 0x00, 0x03, 0x07}));
    const std::string field(init.begin() + 9, init.end());
    EXPECT_EQ(field.substr(0, field.find('\0')), GetParam().field);
    EXPECT_EQ(field.size(), 32u);
    // The last byte is zero whatever the id, which leaves 31 for its characters: the 36-character
    // case is cut to its first 31, and the 31-character one fits whole.
    EXPECT_EQ(field.back(), '\0');
    // Nothing but zeros may follow the id, so no stray memory goes out with a short one.
    EXPECT_EQ(field.find_first_not_of('\0', GetParam().field.size()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    AppIds, InitMessageTest,
    ::testing::Values(AppIdCase{"VOSK_CLIENT_ANDROID", "VOSK_CLIENT_ANDROID"}, AppIdCase{nullptr, "Lite"},
                      AppIdCase{"abcdefghijklmnopqrstuvwxyz01234", "abcdefghijklmnopqrstuvwxyz01234"},
                      AppIdCase{"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01234"}));

// Walks the states in order: 0 after connect(), 1 once service() has run, 2 on verify connect, 3
// on the init answer. Requests are refused in 0 and 1 and accepted from 2 on, although status 1024
// is reported only at 3.
TEST(PeerBaseTest, ReportsTwoBetweenVerifyConnectAndTheInitAnswerAndAlreadyAcceptsRequests) {
    MsClock clock;
    TestSockets sockets(false);
    RecordingListener listener;
    RT::RealtimePeer peer(&listener);
    EXPECT_EQ(peer.getQueuedOutgoingCommands(), -1);
    ASSERT_TRUE(peer.connect(RT::JString(L"127.0.0.1:5055"), "test"));
    EXPECT_EQ(peer.getPeerState(), 0);
    EXPECT_FALSE(peer.opCustom(RT::OperationRequest(1), true));
    peer.service();
    EXPECT_EQ(peer.getPeerState(), 1);
    EXPECT_FALSE(peer.opCustom(RT::OperationRequest(1), true));

    const int challenge = peer.getCore()->getChallenge();
    sockets.pushDatagram(Datagram(challenge).verifyConnect(9).bytes());
    peer.service();
    EXPECT_EQ(peer.getPeerState(), 2);
    EXPECT_EQ(peer.getPeerId(), 9);
    EXPECT_TRUE(peer.opCustom(RT::OperationRequest(1), true));
    EXPECT_TRUE(listener.statuses.empty());

    // A second verify connect changes nothing.
    sockets.pushDatagram(Datagram(challenge).verifyConnect(12, 2).bytes());
    peer.service();
    EXPECT_EQ(peer.getPeerId(), 9);

    const std::size_t before = sockets.sent.size();
    sockets.pushDatagram(Datagram(challenge).reliable(0, 1, initAnswer()).bytes());
    peer.service();
    EXPECT_EQ(peer.getPeerState(), 3);
    EXPECT_EQ(listener.statuses, (std::vector<int>{1024}));
    // The server time is asked for at once, on the control channel with channel byte 20.
    bool askedTime = false;
    for (const SentCommand& c : sentCommands(sockets, before))
        askedTime |= c.type == 12 && c.channel == 20 && c.flags == 1;
    EXPECT_TRUE(askedTime);
}

// An unchanged challenge and socket count show that the refused call did not begin a new
// connection behind the old one. State 4, after disconnect(), refuses as well.
TEST(PeerBaseTest, ConnectWhileNotDisconnectedIsRefusedAndChangesNothing) {
    OfflinePeer p;
    const int challenge = p.challenge();
    const int opened = p.sockets.opened;
    EXPECT_FALSE(p.peer.connect(RT::JString(L"127.0.0.1:6000"), "other"));
    EXPECT_EQ(p.challenge(), challenge);
    EXPECT_EQ(p.sockets.opened, opened);
    EXPECT_EQ(p.peer.getServerAddress(), RT::JString(L"127.0.0.1:5055"));
    EXPECT_EQ(p.peer.getPeerState(), 3);

    p.peer.disconnect();
    EXPECT_EQ(p.peer.getPeerState(), 4);
    EXPECT_FALSE(p.peer.connect(RT::JString(L"127.0.0.1:6000"), "other"));
}

// The keys 90, 2 and 101 are in neither rising nor falling order, so any sorting would change the
// bytes. The string's 16-bit length counts encoded bytes: one accented letter gives 2.
TEST(PeerBaseTest, ARequestIsFramedWithItsParametersInInsertionOrder) {
    OfflinePeer p;
    RT::Hashtable parameters;
    parameters.put(RT::KeyObject<RT::nByte>(90), RT::ValueObject<int>(7));
    parameters.put(RT::KeyObject<RT::nByte>(2), RT::ValueObject<RT::JString>(RT::JString(L"\u00e9")));
    parameters.put(RT::KeyObject<RT::nByte>(101), RT::ValueObject<bool>(true));
    const std::size_t before = p.sockets.sent.size();
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(14, parameters), true));
    p.service();
    const auto commands = sentCommands(p.sockets, before);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].type, 6);
    EXPECT_EQ(commands[0].channel, 0);
    EXPECT_EQ(commands[0].flags, 1);
    EXPECT_EQ(commands[0].seq, 2);  // the init message was 1
    EXPECT_EQ(commands[0].payload,
              (Bytes{0xF3, 0x02, 14, 0x00, 0x03, 90, 'i', 0, 0, 0, 7, 2, 's', 0x00, 0x02, 0xC3, 0xA9, 101, 'o', 1}));
}

// Channel 19 is accepted and 20 refused, which fixes the upper limit.
TEST(PeerBaseTest, RefusesRequestsItCannotSend) {
    OfflinePeer p;
    EXPECT_FALSE(p.peer.opCustom(RT::OperationRequest(1), true, 20));
    EXPECT_FALSE(p.peer.opCustom(RT::OperationRequest(1), true, 0, true));  // no key exists
    RT::Hashtable bad;
    bad.put(RT::KeyObject<int>(5), RT::ValueObject<int>(1));  // keys must be bytes
    EXPECT_FALSE(p.peer.opCustom(RT::OperationRequest(1, bad), true));
    // Refusals leave nothing in the queue; not even part of the request with the bad key stays
    // behind.
    EXPECT_EQ(p.peer.getQueuedOutgoingCommands(), 0);
    EXPECT_TRUE(p.peer.opCustom(RT::OperationRequest(1), false, 19));
    EXPECT_EQ(p.peer.getQueuedOutgoingCommands(), 1);
}

// Read as unsigned, the 16-bit return code -100 would come out as 65436.
TEST(PeerBaseTest, DispatchesResponsesAndEventsWithSignedReturnCodes) {
    OfflinePeer p;
    RT::Hashtable table = params({{90, 3}, {1, -5}});
    p.deliver(Datagram(p.challenge())
                  .reliable(0, 2, responseMessage(5, -100, table))
                  .reliable(0, 3, eventMessage(40, params({{1, 8}}))));
    p.service();
    ASSERT_EQ(p.listener.responses.size(), 1u);
    EXPECT_EQ(p.listener.responses[0].getOperationCode(), 5);
    EXPECT_EQ(p.listener.responses[0].getReturnCode(), -100);
    EXPECT_EQ(p.listener.responses[0].getParameters(), table);
    ASSERT_EQ(p.listener.events.size(), 1u);
    EXPECT_EQ(p.listener.events[0].getCode(), 40);
    EXPECT_EQ(intParam(p.listener.events[0].getParameters(), 1), 8);
}

TEST(PeerBaseTest, AResponseCarryingVectorsOfDoublesAndTypedArraysReachesTheListener) {
    OfflinePeer p;
    // Parameters 1 and 2: a vector of two doubles and a vector of one typed int array.
    const Bytes response{0xF3, 0x03, 5, 0, 1, '*', 0, 2,   1, 'v', 0,   2, 'd', 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xC0, 0,
                         0,    0,    0, 0, 0, 0,   2, 'v', 0, 1,   'y', 0, 2,   'i',  0,    0, 0, 7, 0, 0, 0, 8};
    p.deliver(Datagram(p.challenge()).reliable(0, 2, response));
    p.service();
    ASSERT_EQ(p.listener.responses.size(), 1u);
    const RT::Hashtable& parameters = p.listener.responses[0].getParameters();
    ASSERT_EQ(parameters.size(), 2u);
    const RT::JVector<RT::Object>* doubles = parameters[0].getVector();
    ASSERT_NE(doubles, nullptr);
    ASSERT_EQ(doubles->size(), 2u);
    // 0xC0 followed by seven zero bytes is the big-endian form of -2.0; the first element, 0x3F
    // 0xF0 and six zeros, is 1.0.
    EXPECT_EQ(RT::ValueObject<double>(&(*doubles)[1]).getDataCopy(), -2.0);
    const RT::JVector<RT::Object>* arrays = parameters[1].getVector();
    ASSERT_NE(arrays, nullptr);
    ASSERT_EQ(arrays->size(), 1u);
    EXPECT_EQ(RT::ValueObject<int*>(&(*arrays)[0]).getCount(), 2);
}

// The malformed and the unreadable enciphered message are each skipped and dispatch goes on, but
// the one without a marker stops the pass. The message behind it stays queued and arrives with the
// next service(), so one bad message delays later ones without losing them.
TEST(PeerBaseTest, DropsBadMessagesAndAMissingMarkerEndsTheDispatchOfThatPass) {
    OfflinePeer p;
    Bytes malformed = responseMessage(5, 1, params({{1, 2}}));
    malformed.resize(malformed.size() - 2);  // the int is cut
    Bytes enciphered = responseMessage(6, 1);
    enciphered[1] |= 0x80;
    p.deliver(Datagram(p.challenge())
                  .reliable(0, 2, malformed)
                  .reliable(0, 3, enciphered)
                  .reliable(0, 4, Bytes{0x00, 0x03, 0x01})  // no marker
                  .reliable(0, 5, responseMessage(7, 1)));
    p.service();
    EXPECT_TRUE(p.listener.responses.empty());
    p.service();
    ASSERT_EQ(p.listener.responses.size(), 1u);
    EXPECT_EQ(p.listener.responses[0].getOperationCode(), 7);
    EXPECT_EQ(p.peer.getPeerState(), 3);
}

// Repeats the peer's integer arithmetic step by step. The average moves by an eighth of the
// difference, and the variance uses the average already updated: at 120 after a sample of 260 on
// 100, it gains 140 / 4 = 35 on top of three quarters of its old value. The falling samples cover
// negative differences, which round toward zero.
TEST(PeerBaseTest, UpdatesRoundTripTimeAndVarianceFromEachAcknowledgement) {
    OfflinePeer p;
    int rtt = p.peer.getRoundTripTime();
    int variance = p.peer.getRoundTripTimeVariance();
    for (int sample : {100, 7, 260, 0}) {
        const std::size_t before = p.sockets.sent.size();
        ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(2), true));
        p.service();
        ASSERT_EQ(p.sockets.sent.size(), before + 1);
        const auto sent = parseDatagram(p.sockets.sent[before]);
        p.clock.advance(sample);
        // The acknowledgement returns the command's own sent time, so the sample is just what the
        // clock advanced in between.
        p.deliver(Datagram(p.challenge()).ack(sent.commands.at(0).seq, sent.sentTime, 0));
        p.service();
        rtt += (sample - rtt) / 8;
        variance = std::abs(sample - rtt) / 4 + variance * 3 / 4;
        EXPECT_EQ(p.peer.getRoundTripTime(), rtt) << sample;
        EXPECT_EQ(p.peer.getRoundTripTimeVariance(), variance) << sample;
    }
}

TEST(PeerBaseTest, TakesTheServerTimeFromAFastEnoughAnswer) {
    OfflinePeer p;
    const int rtt = p.peer.getRoundTripTime();
    ASSERT_GT(rtt, 10);
    auto askAndAnswer = [&](int delay, int serverTime) {
        const std::size_t before = p.sockets.sent.size();
        EXPECT_TRUE(p.peer.fetchServerTimestamp());
        p.service();
        const auto sent = parseDatagram(p.sockets.sent.at(before));
        EXPECT_EQ(sent.commands.at(0).type, 12);
        p.clock.advance(delay);
        p.deliver(Datagram(p.challenge(), serverTime).ack(sent.commands[0].seq, sent.sentTime, 20));
        p.service();
        // The index behind the request's datagram, so the caller can look for whatever is sent
        // after it.
        return before + 1;
    };
    // A delay equal to the current average leaves the average unchanged, so rtt still holds in the
    // checks below. The server's clock is taken to have run on for half the trip: with an average
    // of 300 the time would be 5,000,150.
    askAndAnswer(rtt, 5'000'000);
    // Cut to 32 bits, the width in which the offset is reckoned.
    const int now = static_cast<int>(static_cast<std::uint32_t>(p.clock.now()));
    EXPECT_EQ(p.peer.getServerTimeOffset(), 5'000'000 + rtt / 2 - now);
    EXPECT_EQ(p.peer.getServerTime(), 5'000'000 + rtt / 2);

    // A slower answer is not used; the time is asked for again.
    const std::size_t next = askAndAnswer(rtt + 1, 9'000'000);
    EXPECT_EQ(p.peer.getServerTimeOffset(), 5'000'000 + rtt / 2 - now);
    p.service();
    bool askedAgain = false;
    for (const SentCommand& c : sentCommands(p.sockets, next)) askedAgain |= c.type == 12;
    EXPECT_TRUE(askedAgain);
}

// service() is never called in the loops, so the queue only grows. The warning comes with request
// 100 and is not repeated at 101; the unreliable commands have their own count and their own
// status, 1029.
TEST(PeerBaseTest, QueueWarningsFireOnceAtTheWarningSize) {
    OfflinePeer p;
    p.listener.statuses.clear();
    for (int i = 1; i <= 101; ++i) {
        ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(1), true));
        const auto count = std::count(p.listener.statuses.begin(), p.listener.statuses.end(), 1027);
        EXPECT_EQ(count, i >= 100 ? 1 : 0) << i;
    }
    for (int i = 1; i <= 101; ++i) ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(1), false, 3));
    EXPECT_EQ(std::count(p.listener.statuses.begin(), p.listener.statuses.end(), 1029), 1);
}

}  // namespace
}  // namespace transporttest
