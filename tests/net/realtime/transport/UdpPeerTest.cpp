// The reliable-UDP rules, played against the client through its socket seam:
// fragments, ordering, acknowledgements, resends, time-outs, pings,
// disconnects and the handling of bad datagrams.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "TransportSupport.h"
#include "engine/Platform.h"
#include "net/realtime/MessageCodec.h"
#include "net/realtime/UdpPeer.h"

namespace transporttest {
namespace {

std::vector<int> codes(const RecordingListener& listener) {
    std::vector<int> out;
    for (const auto& r : listener.responses) out.push_back(r.getOperationCode());
    return out;
}

int countType(const std::vector<SentCommand>& commands, int type) {
    return static_cast<int>(
        std::count_if(commands.begin(), commands.end(), [&](const SentCommand& c) { return c.type == type; }));
}

// Acknowledgements the client sent for reliable sequence number seq on channel.
std::vector<SentCommand> acksOf(const std::vector<SentCommand>& commands, int seq, int channel = 0) {
    // Sequence numbers run separately on each channel, so the number alone would mix up channels.
    // Repeated acknowledgements are all kept, in the order they were sent, which lets tests count
    // one per received copy.
    std::vector<SentCommand> out;
    for (const auto& c : commands)
        if (c.type == 1 && c.ackedSeq == seq && c.channel == channel) out.push_back(c);
    return out;
}

// The datagram send times (ms since the connection started) of every
// send-reliable command since index from, by sequence number.
std::map<int, std::vector<int>> sendTimes(const TestSockets& sockets, std::size_t from) {
    // The map is ordered by sequence number, so begin() is the oldest command. Each vector holds
    // the first send followed by the resends.
    std::map<int, std::vector<int>> times;
    for (std::size_t i = from; i < sockets.sent.size(); ++i) {
        const SentDatagram datagram = parseDatagram(sockets.sent[i]);
        for (const SentCommand& c : datagram.commands)
            if (c.type == 6) times[c.seq].push_back(datagram.sentTime);
    }
    return times;
}

// ---- sending

struct FragmentCase {
    int messageLength;
    std::vector<int> pieces;  // bytes per command; one entry: a whole send-reliable command
};

class FragmentSendTest : public ::testing::TestWithParam<FragmentCase> {};

TEST_P(FragmentSendTest, SplitsLongMessagesIntoNumberedFragments) {
    const FragmentCase& c = GetParam();
    OfflinePeer p;
    // The three bytes subtracted are what a request adds around its parameter table, so the
    // encoded message has exactly the length of the case.
    const RT::Hashtable table = blobParameters(static_cast<std::size_t>(c.messageLength - 3));
    const std::size_t before = p.sockets.sent.size();
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(9, table), true));
    // The clock stands still during these passes, so no command falls due for a resend and each
    // piece shows up once in the data collected below.
    for (int i = 0; i < 10; ++i) p.service();

    const auto sent = sentCommands(p.sockets, before);
    std::vector<SentCommand> data;
    for (const auto& s : sent)
        if (s.type == 6 || s.type == 8) data.push_back(s);
    ASSERT_EQ(data.size(), c.pieces.size());
    for (const auto& datagram :
         std::vector<Bytes>(p.sockets.sent.begin() + static_cast<std::ptrdiff_t>(before), p.sockets.sent.end())) {
        // A full fragment fills this limit exactly: 12 bytes of datagram header, 32 of fragment
        // header and 1155 of data make 1199. A second command therefore cannot share its datagram.
        EXPECT_LE(datagram.size(), 1199u);
        EXPECT_TRUE(parseDatagram(datagram).complete);
    }
    // A message that fits goes out as an ordinary reliable command with the shorter 12-byte header
    // and carries no fragment fields to check.
    if (c.pieces.size() == 1) {
        EXPECT_EQ(data[0].type, 6);
        EXPECT_EQ(data[0].length, 12 + c.messageLength);
        return;
    }
    Bytes joined;
    for (std::size_t n = 0; n < data.size(); ++n) {
        const SentCommand& f = data[n];
        EXPECT_EQ(f.type, 8);
        EXPECT_EQ(f.flags, 1);
        // Each fragment uses up a sequence number of its own, while start repeats the number of
        // the first. The receiver can thus place any fragment by start plus number.
        EXPECT_EQ(f.seq, data[0].seq + static_cast<int>(n));
        EXPECT_EQ(f.start, data[0].seq);
        EXPECT_EQ(f.count, static_cast<int>(c.pieces.size()));
        EXPECT_EQ(f.number, static_cast<int>(n));
        EXPECT_EQ(f.total, c.messageLength);
        EXPECT_EQ(f.offset, static_cast<int>(n) * 1155);
        EXPECT_EQ(static_cast<int>(f.payload.size()), c.pieces[n]);
        joined.insert(joined.end(), f.payload.begin(), f.payload.end());
    }
    Bytes expected;
    // The request is encoded again independently, so the joined fragments are compared with the
    // true message and not only with their own header fields.
    RT::MessageCodec::writeRequest(RT::OperationRequest(9, table), RT::MessageCodec::kOperation, expected);
    EXPECT_EQ(joined, expected);
}

// The cases sit on both sides of the limit: 1155 bytes still go whole, and one byte more needs a
// second fragment for that single byte. 3000 bytes split into 1155 + 1155 and a remainder of 690.
INSTANTIATE_TEST_SUITE_P(Lengths, FragmentSendTest,
                         ::testing::Values(FragmentCase{1155, {1155}}, FragmentCase{1156, {1155, 1}},
                                           FragmentCase{3000, {1155, 1155, 690}}));

TEST(UdpPeerTest, ResendsAfterRoundTripTimePlusFourVariancesThenTwiceAsLongEachTime) {
    OfflinePeer p;
    const int wait = p.peer.getRoundTripTime() + 4 * p.peer.getRoundTripTimeVariance();
    // If the computed wait lay at or below the floor, the test would be timing the floor and not
    // the formula.
    ASSERT_GT(wait, RT::UdpPeer::kMinRoundTripTimeout);
    const std::size_t before = p.sockets.sent.size();
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(4), true));
    p.service();
    auto sends = [&] { return countType(sentCommands(p.sockets, before), 6); };
    ASSERT_EQ(sends(), 1);
    int expectedWait = wait;
    // With w as the first wait, nothing goes at exactly w, 2w or 4w after the previous send, and
    // one millisecond later the resend does. Each wait starts from the latest send, so the sends
    // fall at 0, w + 1, 3w + 2 and 7w + 3.
    for (int resend = 1; resend <= 3; ++resend) {
        p.clock.advance(expectedWait);
        p.service();
        // The second pass at the same instant shows that the command is not merely queued for the
        // next one.
        p.service();
        EXPECT_EQ(sends(), resend) << "not yet at exactly the wait";
        p.clock.advance(1);
        p.service();
        EXPECT_EQ(sends(), resend + 1);
        expectedWait *= 2;
    }
    EXPECT_EQ(p.peer.getCore()->getResendCount(), 3);
}

TEST(UdpPeerTest, AResendNeverWaitsLessThanTheFloorWhenTheRoundTripIsZero) {
    OfflinePeer p(0);
    for (int i = 0; i < 20; ++i) {  // acknowledged at once: the variance decays to 0
        ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(4), true));
        p.service();
        p.acknowledgeAll();
        p.service();
    }
    // Only with the formula at zero does the floor alone decide the wait measured below.
    ASSERT_EQ(p.peer.getRoundTripTime() + 4 * p.peer.getRoundTripTimeVariance(), 0);
    const std::size_t before = p.sockets.sent.size();
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(4), true));
    p.service();
    // The limit itself is still too early; the resend needs the clock to be strictly past it.
    p.clock.advance(RT::UdpPeer::kMinRoundTripTimeout);
    p.service();
    EXPECT_EQ(countType(sentCommands(p.sockets, before), 6), 1);
    p.clock.advance(1);
    p.service();
    EXPECT_EQ(countType(sentCommands(p.sockets, before), 6), 2);
}

TEST(UdpPeerTest, TimesOutAfterTenSecondsUnacknowledgedEvenWithResendsLeft) {
    OfflinePeer p;
    // The high send count keeps that limit from ending the connection first, so only the time
    // limit can.
    p.peer.setSentCountAllowance(1000);
    // The handshake has already reported its own status. Clearing the list lets the checks below
    // compare it as a whole.
    p.listener.statuses.clear();
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(4), true));
    p.service();
    // Forty steps of 250 ms end at exactly 10000 ms, which must still be within the limit. The
    // single millisecond after the loop crosses it.
    for (int ms = 0; ms < 10000; ms += 250) {
        p.clock.advance(250);
        p.service();
        ASSERT_TRUE(p.listener.statuses.empty()) << ms;
    }
    p.clock.advance(1);
    p.service();
    // The cause is reported before the general disconnect status, and the order is part of the
    // check.
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1040, 1025}));
    EXPECT_EQ(p.peer.getPeerState(), 0);
    // After the stop the queue length reads -1, which sets a closed connection apart from an open
    // one with an empty queue, where it reads 0.
    EXPECT_EQ(p.peer.getQueuedOutgoingCommands(), -1);
}

TEST(UdpPeerTest, TheDoublingWaitStopsAtTwoSeconds) {
    OfflinePeer p;
    // Both limits are raised far beyond the 20 simulated seconds, so the command goes on being
    // resent long enough to reach the longest wait.
    p.peer.setSentCountAllowance(1000);
    p.peer.setSentTimeAllowance(1'000'000);
    const int first = p.peer.getRoundTripTime() + 4 * p.peer.getRoundTripTimeVariance();
    const std::size_t before = p.sockets.sent.size();
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(4), true));
    p.service();
    for (int ms = 0; ms < 20000; ms += 10) {
        p.clock.advance(10);
        p.service();
    }
    const auto times = sendTimes(p.sockets, before);
    ASSERT_EQ(times.size(), 1u);
    const std::vector<int>& sends = times.begin()->second;
    // Enough sends are required for the loop below to get past the doubling and into the constant
    // waits.
    ASSERT_GE(sends.size(), 9u);
    int wait = first;
    for (std::size_t i = 1; i < sends.size(); ++i) {
        SCOPED_TRACE(i);
        // Due once the wait has passed, so sent in the first 10 ms step after it.
        EXPECT_GT(sends[i] - sends[i - 1], wait);
        EXPECT_LE(sends[i] - sends[i - 1], wait + 10);
        // The expected wait follows the same rule as the client: a wait of 300 would continue with
        // 600 and 1200, and then stay at 2000 because 2400 is cut.
        wait = std::min(2 * wait, RT::UdpPeer::kMaxRoundTripTimeout);
    }
    // This confirms that the loop really reached the upper limit; otherwise the checks above would
    // have covered the doubling alone.
    EXPECT_EQ(wait, 2000);
}

TEST(UdpPeerTest, EveryDueCommandIsResentInOnePassWhateverAnOlderCommandWaits) {
    OfflinePeer p;
    p.peer.setSentCountAllowance(1000);
    p.peer.setSentTimeAllowance(1'000'000);
    // Taken before the requests go out. None of them is acknowledged, so the value still holds for
    // the two sent later.
    const int wait = p.peer.getRoundTripTime() + 4 * p.peer.getRoundTripTimeVariance();
    const std::size_t before = p.sockets.sent.size();
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(4), true));
    p.service();
    // The old command is resent until its wait is eight times the first.
    for (int step = 0; step < 1000 && sendTimes(p.sockets, before).begin()->second.size() < 4; ++step) {
        p.clock.advance(10);
        p.service();
    }
    ASSERT_EQ(sendTimes(p.sockets, before).begin()->second.size(), 4u);

    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(5), true));
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(6), true));
    p.service();
    // This is just past the first wait of the two new commands and well short of the old one's
    // longer wait. A client that stopped looking at the first command not yet due would resend
    // neither.
    p.clock.advance(wait + 1);
    p.service();
    const auto times = sendTimes(p.sockets, before);
    ASSERT_EQ(times.size(), 3u);
    auto it = times.begin();
    EXPECT_EQ(it->second.size(), 4u) << "the old command is not due yet";
    const std::vector<int>& second = (++it)->second;
    const std::vector<int>& third = (++it)->second;
    ASSERT_EQ(second.size(), 2u);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(second[1], third[1]) << "both went in the same pass";
    // The new commands wait the plain first time, so the doubling belongs to each command and not
    // to the connection.
    EXPECT_EQ(second[1] - second[0], wait + 1);
}

TEST(UdpPeerTest, TimesOutWhenACommandFallsDueAgainAfterItsSixthSend) {
    OfflinePeer p;
    // With the time limit out of reach, the default send count is what must end the connection.
    p.peer.setSentTimeAllowance(1'000'000);
    p.listener.statuses.clear();
    const std::size_t before = p.sockets.sent.size();
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(4), true));
    p.service();
    // The step count is bounded, so a client that never gives up fails the checks below and does
    // not hang the test.
    for (int i = 0; i < 4000 && p.listener.statuses.empty(); ++i) {
        p.clock.advance(50);
        p.service();
    }
    // The sixth send is still allowed its full wait. Only when the command falls due once more
    // does the connection end, without a seventh send.
    EXPECT_EQ(countType(sentCommands(p.sockets, before), 6), 6);
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1040, 1025}));
}

TEST(UdpPeerTest, PingsWhenNothingIsUnacknowledgedAndNoAcknowledgementCameForTwoSeconds) {
    OfflinePeer p;
    const std::size_t before = p.sockets.sent.size();
    p.clock.advance(2000);  // since the last acknowledgement, which came at the last clock step
    // Two passes leave room for a ping that is queued in one and sent in the next, so its absence
    // is not just a delay.
    p.service();
    p.service();
    EXPECT_EQ(countType(sentCommands(p.sockets, before), 5), 0);
    p.clock.advance(1);
    p.service();
    p.service();
    const auto sent = sentCommands(p.sockets, before);
    ASSERT_EQ(countType(sent, 5), 1);
    const auto ping = *std::find_if(sent.begin(), sent.end(), [](const SentCommand& c) { return c.type == 5; });
    EXPECT_EQ(ping.channel, 255);
    EXPECT_EQ(ping.flags, 1);
    // A ping is a bare command header without a body, yet it is flagged reliable and so has to be
    // acknowledged.
    EXPECT_EQ(ping.length, 12);
    // While the ping waits for its acknowledgement no second one goes.
    p.clock.advance(100);
    p.service();
    EXPECT_EQ(countType(sentCommands(p.sockets, before), 5), 1);
}

// ---- receiving

TEST(UdpPeerTest, DeliversReliableCommandsInOrderAndOnceAcknowledgingEveryCopy) {
    OfflinePeer p;
    const std::size_t before = p.sockets.sent.size();
    // The made-up send times serve as labels: an acknowledgement echoes the time of the datagram
    // it answers, which tells the copies of one command apart below.
    p.deliver(Datagram(p.challenge(), 1111).reliable(0, 2, responseMessage(2, 1)));
    p.deliver(Datagram(p.challenge(), 2222).reliable(0, 4, responseMessage(4, 1)));
    p.service();
    EXPECT_EQ(codes(p.listener), (std::vector<int>{2}));  // 4 waits for 3
    p.deliver(Datagram(p.challenge(), 3333).reliable(0, 3, responseMessage(3, 1)));
    // One datagram repeats both a command that arrived in this same pass and one delivered in an
    // earlier pass. Neither may be delivered again.
    p.deliver(
        Datagram(p.challenge(), 4444).reliable(0, 3, responseMessage(3, 1)).reliable(0, 2, responseMessage(2, 1)));
    p.service();
    // The extra pass gives acknowledgements still queued a chance to go out before they are
    // counted.
    p.service();
    EXPECT_EQ(codes(p.listener), (std::vector<int>{2, 3, 4}));

    const auto sent = sentCommands(p.sockets, before);
    const auto acks3 = acksOf(sent, 3);
    // Copies are acknowledged too. The server repeats a command because it missed the first
    // acknowledgement, and silence would make it go on until it timed out.
    ASSERT_EQ(acks3.size(), 2u);
    EXPECT_EQ(acks3[0].ackedSentTime, 3333);
    EXPECT_EQ(acks3[1].ackedSentTime, 4444);
    ASSERT_EQ(acksOf(sent, 2).size(), 2u);
    EXPECT_EQ(acksOf(sent, 2)[0].ackedSentTime, 1111);
    // Command 4 is acknowledged although it had to wait for 3: an acknowledgement means received,
    // not delivered.
    EXPECT_EQ(acksOf(sent, 4).at(0).ackedSentTime, 2222);
    EXPECT_EQ(acksOf(sent, 4).at(0).length, 20);
    // Acknowledgements use no sequence number themselves; their own field stays 0 and the
    // acknowledged number follows in the body.
    EXPECT_EQ(acksOf(sent, 4).at(0).seq, 0);
}

TEST(UdpPeerTest, AGapOrAnEmptyQueueOnOneChannelDoesNotHoldBackAnother) {
    OfflinePeer p;
    // Channel 0 still lacks number 2, so its 3 has to wait, while channel 5 starts at 1 and can
    // deliver at once.
    p.deliver(Datagram(p.challenge()).reliable(0, 3, responseMessage(3, 1)).reliable(5, 1, responseMessage(51, 1)));
    p.service();
    EXPECT_EQ(codes(p.listener), (std::vector<int>{51}));
    p.deliver(Datagram(p.challenge()).reliable(5, 2, responseMessage(52, 1)).reliable(0, 2, responseMessage(2, 1)));
    p.service();
    // Once 2 closes the gap, channel 0 delivers 2 and 3 together. It comes before channel 5 even
    // though 52 stood first in the datagram, so delivery goes by channel and not by arrival.
    EXPECT_EQ(codes(p.listener), (std::vector<int>{51, 2, 3, 52}));
}

TEST(UdpPeerTest, UnreliableCommandsWaitForTheReliableOneTheyFollowAndStaleOnesAreDropped) {
    OfflinePeer p;
    // The command names reliable number 2 as the one it follows. That has not arrived yet, so it
    // must be kept and not dropped.
    p.deliver(Datagram(p.challenge()).unreliable(0, 2, 1, responseMessage(21, 1)));
    p.service();
    EXPECT_TRUE(p.listener.responses.empty());
    p.deliver(Datagram(p.challenge())
                  .reliable(0, 2, responseMessage(2, 1))
                  .unreliable(0, 2, 1, responseMessage(21, 1))  // duplicate
                  .unreliable(0, 2, 2, responseMessage(22, 1)));
    p.service();
    EXPECT_EQ(codes(p.listener), (std::vector<int>{2, 21, 22}));
    // Both are stale in different ways. The first repeats unreliable number 2, already delivered;
    // the second has a new number, 3, but follows reliable 1 when the channel has already reached
    // 2.
    p.deliver(Datagram(p.challenge())
                  .unreliable(0, 2, 2, responseMessage(22, 1))
                  .unreliable(0, 1, 3, responseMessage(23, 1)));
    p.service();
    EXPECT_EQ(codes(p.listener), (std::vector<int>{2, 21, 22}));
}

TEST(UdpPeerTest, JoinsFragmentsArrivingInAnyOrder) {
    OfflinePeer p;
    const Bytes message = responseOfLength(3000, 33);
    auto piece = [&](int n) {
        const int offset = n * 1155;
        // The last piece is shorter: 3000 - 2310 leaves 690 bytes.
        const int size = std::min(1155, 3000 - offset);
        return Bytes(message.begin() + offset, message.begin() + offset + size);
    };
    // The last fragment comes first. Its number 4 is start 2 plus fragment number 2, and its data
    // belongs at offset 2310.
    p.deliver(Datagram(p.challenge()).fragment(0, 4, 2, 3, 2, 3000, 2310, piece(2)));
    p.deliver(Datagram(p.challenge()).fragment(0, 2, 2, 3, 0, 3000, 0, piece(0)));
    p.service();
    EXPECT_TRUE(p.listener.responses.empty());
    // Fragments are queued and counted singly, as two commands here, until the message is whole.
    EXPECT_EQ(p.peer.getIncomingReliableCommandsCount(), 2);
    p.deliver(Datagram(p.challenge()).fragment(0, 3, 2, 3, 1, 3000, 1155, piece(1)));
    p.deliver(Datagram(p.challenge()).fragment(0, 3, 2, 3, 1, 3000, 1155, piece(1)));  // a copy
    // The message takes up numbers 2 to 4, so 5 is next. Its delivery shows that joining moved the
    // channel past all three and not just past the first.
    p.deliver(Datagram(p.challenge()).reliable(0, 5, responseMessage(5, 1)));
    p.service();
    ASSERT_EQ(codes(p.listener), (std::vector<int>{33, 5}));
    Bytes again;
    // The message came from this same encoder, so encoding the received response again must give
    // the same bytes if each piece landed at its offset.
    RT::MessageCodec::writeResponse(p.listener.responses[0], RT::MessageCodec::kOperationResponse, again);
    EXPECT_EQ(again, message);
    // Zero shows that the joined fragments left the queue and that the extra copy of number 3 did
    // not stay behind.
    EXPECT_EQ(p.peer.getIncomingReliableCommandsCount(), 0);
}

// The fields go into the fragment header unchanged, so a case can describe combinations that a
// sender following the rules would not produce. size is the number of data bytes that really
// follow.
struct BadFragment {
    const char* what;
    int seq, start, count, number, total, offset, size;
};

void PrintTo(const BadFragment& f, std::ostream* out) { *out << f.what; }

class BadFragmentTest : public ::testing::TestWithParam<BadFragment> {};

TEST_P(BadFragmentTest, IsRefusedWithoutAnAcknowledgement) {
    const BadFragment& f = GetParam();
    OfflinePeer p;
    // The first fragment of a message of 3 x 100 bytes is already queued.
    p.deliver(Datagram(p.challenge()).fragment(0, 2, 2, 3, 0, 300, 0, Bytes(100, 1)));
    p.service();
    ASSERT_EQ(p.peer.getIncomingReliableCommandsCount(), 1);
    const std::size_t before = p.sockets.sent.size();
    p.deliver(Datagram(p.challenge())
                  .fragment(0, f.seq, f.start, f.count, f.number, f.total, f.offset,
                            Bytes(static_cast<std::size_t>(f.size), 2)));
    p.service();
    // The count must stay at the one good fragment: the bad one is neither queued nor allowed to
    // push out what was there.
    EXPECT_EQ(p.peer.getIncomingReliableCommandsCount(), 1) << f.what;
    // An acknowledgement would tell the server that the fragment had arrived, and it would not
    // send a proper one under that number again.
    EXPECT_TRUE(acksOf(sentCommands(p.sockets, before), f.seq).empty()) << f.what;
    EXPECT_EQ(p.peer.getPeerState(), 3);
}

// In the first two cases start is chosen so that start plus number still gives 10, which leaves
// the fragment number itself as the fault. In "bytes past the total", 250 + 100 = 350 exceeds 300.
// The last two use number 3, inside the message queued on 2 to 4, and are consistent in
// themselves; they clash only with the total of 300 and the count of 3 that its first fragment
// set.
INSTANTIATE_TEST_SUITE_P(Cases, BadFragmentTest,
                         ::testing::Values(BadFragment{"number at the count", 10, 7, 3, 3, 300, 0, 100},
                                           BadFragment{"negative number", 10, 11, 3, -1, 300, 0, 100},
                                           BadFragment{"no fragments", 10, 10, 0, 0, 300, 0, 100},
                                           BadFragment{"bytes past the total", 10, 10, 3, 0, 300, 250, 100},
                                           BadFragment{"negative offset", 10, 10, 3, 0, 300, -1, 100},
                                           BadFragment{"total above 1 MiB", 10, 10, 3, 0, (1 << 20) + 1, 0, 100},
                                           BadFragment{"zero total", 10, 10, 3, 0, 0, 0, 0},
                                           BadFragment{"too many fragments", 10, 10, 100000, 0, 1 << 20, 0, 100},
                                           BadFragment{"sequence not start plus number", 10, 10, 3, 1, 300, 100, 100},
                                           BadFragment{"total disagrees", 3, 2, 3, 1, 400, 100, 100},
                                           BadFragment{"count disagrees", 3, 2, 4, 1, 300, 100, 100}));

// A command taking sequence numbers of a fragmented message queued before it,
// whichever of the two starts first, is refused unacknowledged; the queued
// message's own fragments are still taken and the channel goes on.
struct Clash {
    const char* what;
    int seq, start, count, number;  // count 0: a send reliable command
};

void PrintTo(const Clash& c, std::ostream* out) { *out << c.what; }

class FragmentClashTest : public ::testing::TestWithParam<Clash> {};

TEST_P(FragmentClashTest, IsRefusedUnacknowledgedAndTheQueuedMessageStillCompletes) {
    const Clash& c = GetParam();
    OfflinePeer p;
    const Bytes message = responseOfLength(400, 44);
    // The message is 400 bytes in four pieces of 100, so piece n belongs at offset n * 100 under
    // number 3 + n.
    auto piece = [&](int n) { return Bytes(message.begin() + n * 100, message.begin() + (n + 1) * 100); };
    // Fragments 0 and 2 of a message on 3 to 6; 4 and 6 are missing.
    p.deliver(Datagram(p.challenge()).fragment(0, 3, 3, 4, 0, 400, 0, piece(0)));
    p.deliver(Datagram(p.challenge()).fragment(0, 5, 3, 4, 2, 400, 200, piece(2)));
    p.service();
    const std::size_t before = p.sockets.sent.size();
    Datagram clash(p.challenge());
    if (c.count == 0) clash.reliable(0, c.seq, responseMessage(99, 1));
    else clash.fragment(0, c.seq, c.start, c.count, c.number, c.count * 10, c.number * 10, Bytes(10, 7));
    p.deliver(clash);
    p.service();
    EXPECT_TRUE(acksOf(sentCommands(p.sockets, before), c.seq).empty()) << c.what;

    // Number 2 has been missing until now, which kept the queued message from being delivered
    // while the clash was played.
    p.deliver(Datagram(p.challenge()).reliable(0, 2, responseMessage(2, 1)));
    p.deliver(Datagram(p.challenge())
                  .fragment(0, 4, 3, 4, 1, 400, 100, piece(1))
                  .fragment(0, 6, 3, 4, 3, 400, 300, piece(3))
                  .reliable(0, 7, responseMessage(7, 1)));
    for (int i = 0; i < 4; ++i) p.service();
    const auto sent = sentCommands(p.sockets, before);
    // Exactly one acknowledgement means that the genuine fragment was taken. None would mean that
    // the clashing command had blocked its place, and two that both were accepted.
    EXPECT_EQ(acksOf(sent, 4).size(), 1u) << c.what;
    EXPECT_EQ(acksOf(sent, 6).size(), 1u) << c.what;
    // The joined message sits between its neighbours 2 and 7, and the refused command's code 99
    // does not appear.
    EXPECT_EQ(codes(p.listener), (std::vector<int>{2, 44, 7})) << c.what;
    EXPECT_EQ(p.peer.getIncomingReliableCommandsCount(), 0) << c.what;
}

// The queued message covers 3 to 6. The clashing fragments claim 4 to 5, 6 to 8, 2 to 7, 2 to 4
// and 5 to 6, and the reliable command claims 4 alone. The last case repeats a number already
// received, so a check for duplicates by number alone would acknowledge it as a harmless copy.
INSTANTIATE_TEST_SUITE_P(Cases, FragmentClashTest,
                         ::testing::Values(Clash{"first fragment starting inside", 4, 4, 2, 0},
                                           Clash{"first fragment on a missing number inside", 6, 6, 3, 0},
                                           Clash{"first fragment of a range around it", 2, 2, 6, 0},
                                           Clash{"later fragment whose message starts before", 4, 2, 3, 2},
                                           Clash{"send reliable command inside", 4, 0, 0, 0},
                                           Clash{"another message's copy of a queued number", 5, 5, 2, 0}));

TEST(UdpPeerTest, WithAGapOpenAFullQueueRefusesWithoutAcknowledgingAndTheResendIsTaken) {
    OfflinePeer p;
    p.listener.statuses.clear();
    const std::size_t before = p.sockets.sent.size();
    // 150 commands, numbers 3 to 152, go out ten to a datagram. Number 2 is missing, so none of
    // them can be delivered and all have to queue.
    for (int seq = 3; seq < 153; seq += 10) {
        Datagram d(p.challenge());
        for (int s = seq; s < seq + 10; ++s) d.reliable(0, s, responseMessage(static_cast<unsigned char>(s % 200), 1));
        p.deliver(d);
    }
    for (int i = 0; i < 10; ++i) p.service();
    // The queue stops at 100 commands, here numbers 3 to 102, so 102 is the last one acknowledged
    // and 103 the first one refused.
    EXPECT_EQ(p.peer.getIncomingReliableCommandsCount(), 100);
    // The warning comes once, not again for each of the fifty refused commands.
    EXPECT_EQ(std::count(p.listener.statuses.begin(), p.listener.statuses.end(), 1033), 1);
    const auto sent = sentCommands(p.sockets, before);
    EXPECT_EQ(acksOf(sent, 102).size(), 1u);
    EXPECT_TRUE(acksOf(sent, 103).empty());
    EXPECT_TRUE(acksOf(sent, 152).empty());

    p.deliver(Datagram(p.challenge()).reliable(0, 2, responseMessage(2, 1)));
    p.service();
    // The missing command releases itself and the hundred that were waiting, which empties the
    // queue for the resends.
    EXPECT_EQ(p.listener.responses.size(), 101u);
    for (int s = 103; s < 153; ++s)
        p.deliver(Datagram(p.challenge()).reliable(0, s, responseMessage(static_cast<unsigned char>(s % 200), 1)));
    for (int i = 0; i < 5; ++i) p.service();
    ASSERT_EQ(p.listener.responses.size(), 151u);
    // The responses must run through 2 to 152 without a gap or a repeat, so refusing a command did
    // not spoil its number for the resend.
    for (int s = 2; s < 153; ++s)
        EXPECT_EQ(p.listener.responses[static_cast<std::size_t>(s - 2)].getOperationCode(), s % 200);
}

TEST(UdpPeerTest, ADatagramWithAnotherChallengeIsDroppedWhole) {
    OfflinePeer p;
    p.listener.statuses.clear();
    const std::size_t before = p.sockets.sent.size();
    // The datagram is well formed apart from the challenge, and it carries a disconnect. If the
    // commands were read despite the mismatch, the connection would end.
    p.deliver(Datagram(p.challenge() + 1).reliable(0, 2, responseMessage(2, 1)).disconnect(1));
    p.service();
    p.service();
    EXPECT_TRUE(p.listener.statuses.empty());
    EXPECT_TRUE(p.listener.responses.empty());
    // Even an acknowledgement would be wrong here, since the datagram does not belong to this
    // connection.
    EXPECT_TRUE(sentCommands(p.sockets, before).empty());
    EXPECT_EQ(p.peer.getPeerState(), 3);
}

struct DisconnectCase {
    int reason;
    int status;
};

class ServerDisconnectTest : public ::testing::TestWithParam<DisconnectCase> {};

TEST_P(ServerDisconnectTest, StopsReportsTheReasonThen1025AndEndsTheDatagram) {
    OfflinePeer p;
    p.listener.statuses.clear();
    const int closed = p.sockets.closed;
    const std::size_t before = p.sockets.sent.size();
    // The disconnect stands between two good commands. The one before it has been read but not yet
    // delivered when the connection stops, and the one after it must not be read at all.
    p.deliver(Datagram(p.challenge())
                  .reliable(0, 2, responseMessage(2, 1))
                  .disconnect(static_cast<unsigned char>(GetParam().reason))
                  .reliable(0, 3, responseMessage(3, 1)));
    p.service();
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{GetParam().status, 1025}));
    EXPECT_EQ(p.peer.getPeerState(), 0);
    EXPECT_EQ(p.sockets.closed, closed + 1);
    EXPECT_TRUE(p.listener.responses.empty());
    // Nothing goes out after the stop, not even the acknowledgement of the command that came
    // before it.
    EXPECT_TRUE(sentCommands(p.sockets, before).empty());
    // Another pass on the stopped peer must not report the disconnect a second time.
    p.service();
    EXPECT_EQ(p.listener.statuses.size(), 2u);
}

// Reasons 1 and 3 have statuses of their own. Others, such as 0, 2 and 200, share 1041.
INSTANTIATE_TEST_SUITE_P(Reasons, ServerDisconnectTest,
                         ::testing::Values(DisconnectCase{1, 1043}, DisconnectCase{3, 1042}, DisconnectCase{2, 1041},
                                           DisconnectCase{0, 1041}, DisconnectCase{200, 1041}));

TEST(UdpPeerTest, DisconnectWhileConnectedWaitsForTheAcknowledgement) {
    OfflinePeer p;
    p.listener.statuses.clear();
    // This request is queued without a service pass, so it is still unsent when the disconnect
    // comes.
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(2), true));
    const std::size_t before = p.sockets.sent.size();
    p.peer.disconnect();
    // State 4 lasts until the server acknowledges the disconnect command; only then does the peer
    // reach state 0 and report.
    EXPECT_EQ(p.peer.getPeerState(), 4);
    EXPECT_EQ(p.peer.getQueuedOutgoingCommands(), 0);  // the request was dropped
    p.service();
    const auto sent = sentCommands(p.sockets, before);
    // The disconnect command must go out alone, which confirms that the queued request was dropped
    // and not just left out of the count.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 4);
    EXPECT_EQ(sent[0].channel, 255);
    EXPECT_EQ(sent[0].flags, 1);
    EXPECT_TRUE(p.listener.statuses.empty());
    // The disconnect command is flagged reliable, so the general helper finds and acknowledges it
    // like any other.
    p.acknowledgeAll();
    p.service();
    // A disconnect asked for by the client reports 1025 alone, without the reason status that
    // precedes it when the server ends the connection.
    EXPECT_EQ(p.listener.statuses, (std::vector<int>{1025}));
    EXPECT_EQ(p.peer.getPeerState(), 0);
}

TEST(UdpPeerTest, DisconnectWhileConnectingOrDisconnectedReports1025AtTheEndOfThePass) {
    // The ready-made offline peer would already be connected, so the parts are set up singly. The
    // peer is declared last and therefore destroyed first, while the clock, sockets and listener
    // still exist.
    MsClock clock;
    TestSockets sockets(false);
    RecordingListener listener;
    RT::RealtimePeer peer(&listener);
    peer.disconnect();
    // disconnect() does not call the listener itself. The report comes from the next service pass,
    // so callers are not called back in the middle of their own call.
    EXPECT_TRUE(listener.statuses.empty());
    peer.service();
    EXPECT_EQ(listener.statuses, (std::vector<int>{1025}));

    ASSERT_TRUE(peer.connect(RT::JString(L"127.0.0.1:5055"), "test"));
    peer.service();
    ASSERT_EQ(peer.getPeerState(), 1);
    const std::size_t sent = sockets.sent.size();
    peer.disconnect();
    // A connection still being set up stops at once. It does not pass through state 4, because no
    // acknowledgement is waited for.
    EXPECT_EQ(peer.getPeerState(), 0);
    peer.service();
    EXPECT_EQ(listener.statuses, (std::vector<int>{1025, 1025}));
    EXPECT_EQ(sockets.sent.size(), sent);  // the disconnect command went with the stop
}

TEST(UdpPeerTest, AHandshakeTheServerNeverFinishesTimesOut) {
    // The handshake is held up at two points: with the connect command acknowledged but not
    // verified, and with the connection verified but the init message unanswered.
    for (bool verify : {false, true}) {
        MsClock clock;
        TestSockets sockets(false);
        RecordingListener listener;
        RT::RealtimePeer peer(&listener);
        ASSERT_TRUE(peer.connect(RT::JString(L"127.0.0.1:5055"), "test"));
        peer.service();
        // The server acknowledges everything but never answers the init message.
        Datagram d(peer.getCore()->getChallenge());
        // A send time of 0 fits because the clock has not moved since connect, so the round trip
        // measured is zero.
        d.ack(1, 0, 255);
        if (verify) d.verifyConnect(4);
        sockets.pushDatagram(d.bytes());
        peer.service();
        if (verify) {
            // In the verified case the init message was sent in the pass before. Acknowledging it
            // leaves no unacknowledged command that could cause the time-out in its place.
            sockets.pushDatagram(Datagram(peer.getCore()->getChallenge()).ack(1, 0, 0).bytes());
            peer.service();
        }
        // The two variants must really wait in different states, or the second would repeat the
        // first.
        EXPECT_EQ(peer.getPeerState(), verify ? 2 : 1);
        // Twenty steps of 500 ms reach exactly 10000 ms without a report, and the extra
        // millisecond afterwards ends the attempt.
        for (int ms = 0; ms < 10000; ms += 500) {
            clock.advance(500);
            peer.service();
        }
        EXPECT_TRUE(listener.statuses.empty()) << verify;
        clock.advance(1);
        peer.service();
        EXPECT_EQ(listener.statuses, (std::vector<int>{1040, 1025})) << verify;
        EXPECT_EQ(peer.getPeerState(), 0);
    }
}

// ---- bad datagrams

Bytes command(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) out.push_back(static_cast<unsigned char>(b));
    return out;
}

// The datagram is built through a function because the challenge is known only once the test's own
// peer is connected. The two counts state what the good part before the fault has already
// achieved.
struct BadDatagram {
    const char* what;
    Bytes (*build)(int challenge);
    int responses;  // delivered before the bad part
    int consumed;   // channel-0 sequence numbers it used up
};

class BadDatagramTest : public ::testing::TestWithParam<BadDatagram> {};

TEST_P(BadDatagramTest, IsDroppedFromTheBadCommandOnAndTheConnectionStaysUsable) {
    OfflinePeer p;
    p.listener.statuses.clear();
    p.sockets.pushDatagram(GetParam().build(p.challenge()));
    p.service();
    EXPECT_EQ(static_cast<int>(p.listener.responses.size()), GetParam().responses) << GetParam().what;
    EXPECT_EQ(p.peer.getPeerState(), 3) << GetParam().what;
    EXPECT_TRUE(p.listener.statuses.empty()) << GetParam().what;
    // The channel expects 2 after the handshake, and each number used up moves that by one. A
    // wrong value leaves the final command waiting behind a gap or dropped as a repeat, so its
    // delivery checks the count.
    const int next = 2 + GetParam().consumed;
    p.deliver(Datagram(p.challenge()).reliable(0, next, responseMessage(99, 1)));
    p.service();
    ASSERT_EQ(static_cast<int>(p.listener.responses.size()), GetParam().responses + 1) << GetParam().what;
    EXPECT_EQ(p.listener.responses.back().getOperationCode(), 99);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDatagramTest,
    ::testing::Values(
        BadDatagram{"empty", [](int) { return Bytes{}; }, 0, 0},
        BadDatagram{"shorter than its header",
                    [](int c) {
                        Bytes b = Datagram(c).bytes();
                        // One byte less than the 12-byte datagram header.
                        b.resize(11);
                        return b;
                    },
                    0, 0},
        BadDatagram{"commands announced, none there", [](int c) { return Datagram(c).announce(3).bytes(); }, 0, 0},
        BadDatagram{"header of a command cut",
                    [](int c) {
                        return Datagram(c).raw(command({6, 0, 1, 4, 0, 0})).bytes();
                    },
                    0, 0},
        BadDatagram{"length shorter than the header",
                    [](int c) {
                        // The length field says 8, less than the 12 bytes of the command header
                        // itself. Accepting it would put the next command inside this one.
                        return Datagram(c).raw(command({6, 0, 1, 4, 0, 0, 0, 8, 0, 0, 0, 2})).bytes();
                    },
                    0, 0},
        BadDatagram{"length past the datagram",
                    [](int c) {
                        // The length field claims 40 bytes where only 14 follow.
                        return Datagram(c).raw(command({6, 0, 1, 4, 0, 0, 0, 40, 0, 0, 0, 2, 0xF3, 3})).bytes();
                    },
                    0, 0},
        BadDatagram{"negative length",
                    [](int c) {
                        // The four length bytes read as -16. A check against the upper end alone
                        // would let that through and move the reader backwards.
                        return Datagram(c).raw(command({6, 0, 1, 4, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 2})).bytes();
                    },
                    0, 0},
        BadDatagram{"acknowledgement cut",
                    [](int c) {
                        // The length of 20 is right for an acknowledgement, but only 15 bytes are
                        // there.
                        return Datagram(c).raw(command({1, 0, 0, 4, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0})).bytes();
                    },
                    0, 0},
        BadDatagram{"verify connect cut",
                    [](int c) {
                        return Datagram(c).raw(command({3, 255, 1, 4, 0, 0, 0, 44, 0, 0, 0, 1, 0, 9})).bytes();
                    },
                    0, 0},
        BadDatagram{"unreliable shorter than its header",
                    [](int c) {
                        // The length of 14 matches the bytes present, so the general checks pass.
                        // Only the 16 bytes that this type needs before its data rule it out.
                        return Datagram(c).raw(command({7, 0, 0, 4, 0, 0, 0, 14, 0, 0, 0, 1, 0, 0})).bytes();
                    },
                    0, 0},
        BadDatagram{
            "fragment shorter than its header",
            [](int c) {
                // Again the length agrees with the 20 bytes present, but a fragment needs 32 bytes
                // before its data.
                return Datagram(c).raw(command({8, 0, 1, 4, 0, 0, 0, 20, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1})).bytes();
            },
            0, 0},
        BadDatagram{
            "good command, then a cut one",
            [](int c) {
                Bytes cut =
                    Datagram(c).reliable(0, 2, responseMessage(2, 1)).reliable(0, 3, responseMessage(3, 1)).bytes();
                // Three bytes are missing from the second command only. The first is intact, so it
                // must be delivered and use up number 2.
                cut.resize(cut.size() - 3);
                return cut;
            },
            1, 1},
        BadDatagram{"unknown command type",
                    [](int c) {
                        return Datagram(c).raw(command({99, 0, 1, 4, 0, 0, 0, 12, 0, 0, 0, 2})).bytes();
                    },
                    0, 0},
        BadDatagram{"unknown channel",
                    [](int c) {
                        // The same number, 2, is used on channels the client does not have.
                        // Channel 0 must still be waiting for its own 2 afterwards.
                        return Datagram(c)
                            .reliable(21, 2, responseMessage(2, 1))
                            .reliable(254, 2, responseMessage(2, 1))
                            .bytes();
                    },
                    0, 0},
        BadDatagram{"unknown flags", [](int c) { return Datagram(c).reliable(0, 2, responseMessage(2, 1), 7).bytes(); },
                    0, 0},
        BadDatagram{"malformed message body",
                    [](int c) {
                        // The command is framed correctly and only its content cannot be read. It
                        // therefore uses up its sequence number without delivering a response, and
                        // the channel moves on to 3.
                        return Datagram(c).reliable(0, 2, Bytes{0xF3, 0x03, 5, 0, 1, 'q', 0, 0}).bytes();
                    },
                    0, 1}));

// Times and sequence numbers at the ends of their range must neither
// overflow (UBSan aborts on that here) nor upset the connection.
TEST(UdpPeerTest, SurvivesExtremeNumbersFromTheWire) {
    constexpr int kMax = 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the literal with a minus
    // sign would have another type.
    constexpr int kMin = -kMax - 1;
    OfflinePeer p;
    const int rtt = p.peer.getRoundTripTime();
    const std::size_t before = p.sockets.sent.size();
    ASSERT_TRUE(p.peer.opCustom(RT::OperationRequest(4), true));
    ASSERT_TRUE(p.peer.fetchServerTimestamp());
    p.service();
    const auto sent = parseDatagram(p.sockets.sent.at(before));
    ASSERT_EQ(sent.commands.size(), 2u);
    // The two commands are told apart by type, so the test does not depend on the order in which
    // the client packs them.
    const SentCommand& time = sent.commands[0].type == 12 ? sent.commands[0] : sent.commands[1];
    const SentCommand& request = sent.commands[0].type == 12 ? sent.commands[1] : sent.commands[0];
    // The clock minus the smallest int would overflow, and so would the end of either fragmented
    // message: from kMax - 1, a third fragment would have number kMax + 1. Only the
    // acknowledgement of the time request carries a plausible send time.
    p.deliver(Datagram(p.challenge(), kMax)
                  .ack(request.seq, kMin, 0)  // a round trip that would be negative
                  .ack(time.seq, sent.sentTime, 20)
                  .reliable(0, kMax, responseMessage(1, 1))
                  .fragment(0, kMax, kMax, 2, 0, 10, 0, Bytes(5, 1))
                  .fragment(0, kMax - 1, kMax - 1, 3, 0, 10, 0, Bytes(5, 1))
                  .unreliable(0, kMax, kMax, responseMessage(2, 1)));
    p.service();
    // The impossible send time must leave the round trip untouched; a sample taken from it would
    // distort the resend waits of the whole connection.
    EXPECT_EQ(p.peer.getRoundTripTime(), rtt);
    // The good acknowledgement in the same datagram still counts, so the extreme one before it did
    // not end the reading.
    EXPECT_NE(p.peer.getServerTimeOffset(), 0);
    EXPECT_GE(p.peer.getIncomingReliableCommandsCount(), 1);
    // Number 2 has not arrived, so commands near the top of the range stay queued behind the gap.
    EXPECT_TRUE(p.listener.responses.empty());
    EXPECT_EQ(p.peer.getPeerState(), 3);
}

// Every cut and a sweep of bit flips of a realistic datagram: nothing may
// crash or read past the bytes (the sanitizers watch), whatever is parsed.
TEST(UdpPeerTest, SurvivesEveryTruncationAndBitFlipOfARealisticDatagram) {
    engine::platform::setLogSink([](engine::platform::LogLevel, std::string_view, std::string_view) {});
    // The fixed seed makes the flips the same on each run, so a failing variant can be repeated.
    engine::platform::SeededRandom random(20240611);
    auto build = [](int c) {
        const Bytes big = responseOfLength(600, 30);
        return Datagram(c, 777)
            .ack(1, 0, 255)
            .reliable(0, 2, responseMessage(5, -3, params({{1, 2}, {90, 4}})))
            .unreliable(0, 2, 1, eventMessage(6))
            .fragment(0, 3, 3, 2, 0, 600, 0, Bytes(big.begin(), big.begin() + 300))
            .fragment(0, 4, 3, 2, 1, 600, 300, Bytes(big.begin() + 300, big.end()))
            .bytes();
    };
    for (int variant = 0; variant < 1500; ++variant) {
        OfflinePeer p;
        Bytes bytes = build(p.challenge());
        // The variant number is first used as the length, from 0 up to one byte short of the
        // whole. Once it reaches the full size, the remaining variants flip bits.
        if (variant < static_cast<int>(bytes.size())) {
            bytes.resize(static_cast<std::size_t>(variant));
        } else {
            for (int flips = 1 + static_cast<int>(random.next() % 4); flips > 0; --flips) {
                // The flips start behind the 12-byte datagram header. One in the challenge would
                // get the datagram dropped whole, and its commands would never be parsed.
                const std::size_t at = 12 + random.next() % (bytes.size() - 12);
                bytes[at] ^= static_cast<unsigned char>(1u << (random.next() % 8));
            }
        }
        p.sockets.pushDatagram(bytes);
        p.service();
        p.service();
        // As built, the datagram carries three messages: one reliable, one unreliable and one in
        // two fragments. Damage may lose some of them or turn the event into a response, but must
        // not yield more than three.
        ASSERT_LE(p.listener.responses.size(), 3u);
    }
    // Replaces the silencing sink with an empty one, so it does not stay installed for the tests
    // that follow.
    engine::platform::setLogSink({});
}

}  // namespace
}  // namespace transporttest
