// The transport over a network that loses, duplicates and reorders.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "LoopbackRig.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UdpPeer.h"
#include "net/realtime/ValueObject.h"

namespace transporttest {
namespace {

// A rig through a relay that drops, duplicates and delays, with limits
// no side gives up under.
struct FaultyRig {
    // Puts the relay in place before a test connects, so the handshake suffers the faults too. A
    // fixed seed per test keeps the relay's settings the same from run to run. The time allowance
    // is left to the tests, which raise it themselves.
    explicit FaultyRig(std::uint64_t seed) : rig(patientOptions()) {
        testsupport::RelayFaults faults;
        faults.dropRate = 0.3;
        faults.duplicateRate = 0.1;
        faults.delayRate = 0.3;
        faults.maxDelayMs = 40;
        faults.seed = seed;
        rig.useRelay(faults);
        // The client's half of the patience; the server's half is in patientOptions.
        rig.peer->setSentCountAllowance(60);
    }
    // Static because it is called in the initializer list, before rig exists.
    static devserver::DevServerOptions patientOptions() {
        devserver::DevServerOptions options;
        // Under this much loss a command may need many sends; neither side may give up.
        options.limits.resendGiveUpMs = 600000;
        options.idleTimeoutMs = 600000;
        return options;
    }
    LoopbackRig rig;
};

// Queues all requests before the first pass, then compares what the server's handler saw and what
// the client received, position by position. A lost, repeated or swapped message shifts the
// indexes and fails the comparison.
TEST(RelayTest, DeliversInOrderAndOnceThroughLossDuplicatesAndReordering) {
    FaultyRig faulty(424242);
    LoopbackRig& rig = faulty.rig;
    rig.peer->setSentTimeAllowance(600000);
    ASSERT_TRUE(rig.connect());

    constexpr int kRequests = 80;
    for (int i = 0; i < kRequests; ++i) {
        // Every tenth request is long enough to travel in fragments.
        RT::Hashtable parameters = i % 10 == 3 ? blobParameters(4000, i) : RT::Hashtable();
        // The index under key 90 identifies a request. The operation code cannot do so alone: it
        // runs from 10 to 59 and repeats, so requests 0 and 50 both carry 10.
        parameters.put(RT::KeyObject<RT::nByte>(90), RT::ValueObject<int>(i));
        ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(static_cast<RT::nByte>(10 + i % 50), parameters), true));
    }
    // Waiting for at least the full number lets a surplus answer end the wait as well; the exact
    // count is asserted after the extra run.
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.responses.size() >= kRequests; }, 200000))
        << rig.listener.responses.size() << " answers";
    rig.run(200);  // late duplicates must not show up as extra answers

    // The server side is checked on its own, since a request handled twice there would not have to
    // show in the client's answers.
    ASSERT_EQ(rig.handler.seen.size(), static_cast<std::size_t>(kRequests));
    ASSERT_EQ(rig.listener.responses.size(), static_cast<std::size_t>(kRequests));
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(intParam(rig.handler.seen[static_cast<std::size_t>(i)].parameters, 90), i);
        const RT::OperationResponse& response = rig.listener.responses[static_cast<std::size_t>(i)];
        EXPECT_EQ(intParam(response.getParameters(), 90), i);
        EXPECT_EQ(response.getOperationCode(), 10 + i % 50);
        if (i % 10 == 3) {
            // The handler echoes the parameters, so a long answer holds the blob's entries and the
            // one index entry, hence the + 1.
            EXPECT_EQ(response.getParameters().size(), blobParameters(4000, i).size() + 1);
        }
    }
    EXPECT_EQ(rig.peer->getPeerState(), 3);
    const auto& relay = rig.relay->counters();
    // These keep the test from passing on a quiet network: each kind of fault must have happened,
    // and the client must have resent something.
    EXPECT_GT(relay.dropped, 0);
    EXPECT_GT(relay.duplicated, 0);
    EXPECT_GT(relay.delayed, 0);
    EXPECT_GT(rig.peer->getCore()->getResendCount(), 0);
}

TEST(RelayTest, KeysAreExchangedAndEncipheredMessagesGoBothWaysThroughLossAndReordering) {
    FaultyRig faulty(1049);
    LoopbackRig& rig = faulty.rig;
    rig.peer->setSentTimeAllowance(600000);
    // The key exchange has a timeout of its own, so raising the sent time allowance is not enough
    // when its messages get lost.
    rig.peer->getCore()->setKeyExchangeTimeout(600000);
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.peer->establishEncryption());
    // Either status ends the wait, so an exchange that ends in 1049 fails on the next line at once
    // and does not use up the whole limit.
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.saw(1048) || rig.listener.saw(1049); }, 200000));
    EXPECT_EQ(rig.listener.statuses, (std::vector<int>{1024, 1048}));

    constexpr int kRequests = 20;
    for (int i = 0; i < kRequests; ++i) {
        // Requests 2, 7, 12 and 17 carry a blob, so enciphering is tried on long messages as well
        // as short ones.
        RT::Hashtable parameters = i % 5 == 2 ? blobParameters(3000, i) : RT::Hashtable();
        parameters.put(RT::KeyObject<RT::nByte>(90), RT::ValueObject<int>(i));
        ASSERT_TRUE(
            rig.peer->opCustom(RT::OperationRequest(static_cast<RT::nByte>(10 + i), parameters), true, 0, true));
    }
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.responses.size() >= kRequests; }, 200000));
    ASSERT_EQ(rig.handler.seen.size(), static_cast<std::size_t>(kRequests));
    for (int i = 0; i < kRequests; ++i)
        EXPECT_EQ(intParam(rig.listener.responses[static_cast<std::size_t>(i)].getParameters(), 90), i);
    // A message the server could not read after deciphering would be counted here, even if the
    // answers looked complete.
    EXPECT_EQ(rig.server.stats().malformedMessages, 0);
    EXPECT_GT(rig.relay->counters().dropped, 0);
}

// Records when each reliable client command leaves, then checks that the gap between two sends of
// one command stays under the ceiling. Loss is the only fault set, unlike in FaultyRig.
TEST(RelayTest, UnderLossBothWaysWithEightInFlightNoResendWaitsLongerThanTheCeiling) {
    devserver::DevServerOptions options;
    options.limits.resendGiveUpMs = 600000;
    options.idleTimeoutMs = 600000;
    LoopbackRig rig(options);
    testsupport::RelayFaults faults;
    faults.dropRate = 0.3;
    faults.seed = 20240611;
    rig.useRelay(faults);
    rig.peer->setSentCountAllowance(60);
    rig.peer->setSentTimeAllowance(600000);
    // Every send of each of the client's reliable commands, by channel and
    // sequence number, at the client's clock.
    std::map<std::pair<int, int>, std::vector<int>> sends;
    // Installed before connect, so commands of the handshake are recorded too. A resend carries
    // the same channel and sequence number as the first send, so all its times gather under one
    // key. Commands of type 1 are left out.
    rig.relay->setTap([&](bool toServer, const unsigned char* data, std::size_t length) {
        if (!toServer) return;
        const SentDatagram datagram = parseDatagram(Bytes(data, data + length));
        for (const SentCommand& c : datagram.commands)
            if (c.flags == 1 && c.type != 1) sends[{c.channel, c.seq}].push_back(datagram.sentTime);
    });
    ASSERT_TRUE(rig.connect());

    constexpr int kRequests = 200;
    constexpr std::size_t kInFlight = 8;
    int sent = 0;
    const bool done = rig.runUntil(
        [&] {
            // Keeps eight requests open. With no answers yet it sends 0 to 7 and stops at sent ==
            // 8, because 8 < 0 + 8 is false; each answer then lets one more out.
            while (sent < kRequests && static_cast<std::size_t>(sent) < rig.listener.responses.size() + kInFlight) {
                // A refused request ends the wait with true. The check of sent against kRequests
                // after the run then fails and shows how far it came.
                if (!rig.peer->opCustom(
                        RT::OperationRequest(static_cast<RT::nByte>(10 + sent % 50), params({{90, sent}})), true))
                    return true;
                ++sent;
            }
            return rig.listener.responses.size() >= static_cast<std::size_t>(kRequests);
        },
        400000);
    ASSERT_TRUE(done);
    ASSERT_EQ(sent, kRequests);
    rig.run(200);  // late copies must not show up as extra answers

    ASSERT_EQ(rig.listener.responses.size(), static_cast<std::size_t>(kRequests));
    ASSERT_EQ(rig.handler.seen.size(), static_cast<std::size_t>(kRequests));
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(intParam(rig.handler.seen[static_cast<std::size_t>(i)].parameters, 90), i);
        EXPECT_EQ(intParam(rig.listener.responses[static_cast<std::size_t>(i)].getParameters(), 90), i);
    }
    EXPECT_EQ(rig.peer->getPeerState(), 3);

    // A due command leaves in the pass that finds it due: at most one idle
    // step after its wait, which never passes the ceiling.
    int longest = 0, resent = 0;
    for (const auto& [command, times] : sends) {
        // Only neighbouring sends are compared. Times of 0, 300 and 900 give gaps of 300 and 600
        // and add 2 to resent; a command sent once gives no gap and adds 0.
        for (std::size_t i = 1; i < times.size(); ++i) longest = std::max(longest, times[i] - times[i - 1]);
        resent += static_cast<int>(times.size()) - 1;
    }
    // The ceiling means little unless many resends were measured, so more than 100 are required.
    EXPECT_GT(resent, 100);
    EXPECT_LE(longest, RT::UdpPeer::kMaxRoundTripTimeout + rig.idleStepMs);
    EXPECT_GT(rig.relay->counters().dropped, 0);
}

}  // namespace
}  // namespace transporttest
