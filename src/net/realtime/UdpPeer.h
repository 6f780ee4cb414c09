#pragma once

#include <memory>
#include <vector>

#include "net/realtime/PeerBase.h"
#include "net/realtime/UdpChannel.h"
#include "net/realtime/UdpCommand.h"

namespace RT {

// The reliable-UDP transport: commands packed into datagrams of at most 1199
// bytes, numbered per channel, acknowledged, resent until acknowledged or
// timed out, long messages split into fragments and joined again, complete
// messages handed up in order.
//
// Choices made here where the protocol leaves room or would misbehave:
// - Parsing never reads past the datagram, fixed-size commands included.
// - A fragment is taken only when its number is below its count, its
//   sequence number is its start plus its number, its bytes lie within its
//   total length, that length is at most 1 MiB and it agrees with the other
//   fragments of its message; a dropped one is still acknowledged. A fragment
//   whose first fragment can no longer come is dropped when its turn comes.
//   Messages longer than 1 MiB are not sent.
// - While a gap is open before it, a command arriving on a channel whose
//   incoming queue has reached its warning size is dropped unacknowledged,
//   so the server sends it again once the gap has closed.
// - Channels deliver independently: an empty queue or a gap on one channel
//   does not hold back the others.
// - A server disconnect ends the handling of its datagram: nothing after it
//   runs and it is not acknowledged.
// - The handshake (verify connect and init answer) must finish within the
//   sent-time allowance, or the connection times out (1040, then 1025).
// - A resend never waits less than kMinRoundTripTimeout, so a measured round
//   trip of 0 ms cannot turn the doubling wait into no wait at all, and the
//   doubling stops at kMaxRoundTripTimeout, the server's own ceiling.
// - The next resend check is the earliest moment any sent command falls due,
//   and one pass resends every command that is due: an old command with a
//   long wait holds back no other.
// - Times and sequence numbers from the wire are compared and summed without
//   overflowing.
class UdpPeer : public PeerBase {
public:
    static constexpr int kMinRoundTripTimeout = 50;
    static constexpr int kMaxRoundTripTimeout = 2000;
    // Hard bound of a channel's incoming queue: the fragments of the longest
    // message plus room for what arrives around it.
    static constexpr int kMaxIncomingQueue = UdpProtocol::kMaxFragmentCount + 2 * kWarningSize;

    UdpPeer();
    ~UdpPeer() override;

    bool startConnection(const char* address) override;
    void disconnect() override;
    void sendOutgoingCommands() override;
    bool dispatchIncomingCommands() override;
    bool fetchServerTimestamp() override;
    int getIncomingReliableCommandsCount() const override;
    int getQueuedIncomingCommands() const override;
    int getQueuedOutgoingCommands() const override;
    void onConnectCallback(int error) override;
    void onReceiveDataCallback(const nByte* bytes, int length, int error) override;
    // Runs the socket layer's pass alone.
    void connectService();

    bool sendInFragments(const nByte* bytes, int length, nByte channelId);

protected:
    void cleanup() override;
    void reset() override;
    bool send(nByte commandType, const nByte* bytes, int length, nByte channelId) override;
    void clearAllQueues() override;

private:
    enum class Queued { kAccepted, kDropped, kRefused };

    UdpChannel* channelFor(nByte channelId);
    // Each answers whether the connection outlived the queue's warning.
    bool queueOutgoingReliableCommand(UdpCommand command);
    bool queueOutgoingUnreliableCommand(UdpCommand command);
    bool queueOutgoingAcknowledgement(const UdpCommand& received);
    // False when the writing ended the connection under it.
    bool serializeToBuffer(std::deque<UdpCommand>& queue);
    bool removeSentReliableCommand(int reliableSequenceNumber, nByte channelId, UdpCommand& removed);
    // False when the command is not to be acknowledged.
    bool execute(UdpCommand& command);
    bool acceptFragment(const UdpCommand& command, const UdpChannel& channel) const;
    // Whether a reliable command takes sequence numbers that a queued message
    // of another shape holds (or holds one of the numbers its message takes).
    bool clashesWithQueuedMessage(const UdpCommand& command, const UdpChannel& channel) const;
    void countFragment(const UdpCommand& command, UdpChannel& channel);
    // Moves the command's payload into the queue when it is accepted.
    Queued queueIncomingCommand(UdpCommand& command);
    // Joins the message whose first fragment heads the channel's queue.
    bool deliverFragments(UdpChannel& channel);
    void timeOut(const char* why);
    // The earliest moment a command of the sent list falls due.
    void updateNextResendCheckTime();

    std::deque<UdpCommand> outgoingAcknowledgements;
    std::vector<UdpCommand> sentReliableCommands;
    std::vector<std::unique_ptr<UdpChannel>> channels;
    std::unique_ptr<nByte[]> datagramBuffer;
    // ms since the connection started: the earliest moment a sent command
    // may fall due, and when the last acknowledgement came.
    int nextResendCheckTime = 0;
    int lastAckReceivedTime = 0;
    int datagramLength = 0;
    nByte datagramCommandCount = 0;
};

}  // namespace RT
