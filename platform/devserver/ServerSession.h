#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "net/realtime/UdpProtocol.h"

namespace devserver {

using RT::nByte;

// Timing and flow limits of a session's own sending.
struct SessionLimits {
    int initialResendTimeoutMs = 200;
    int maxResendTimeoutMs = 2000;
    // A reliable command unacknowledged this long ends the session.
    int resendGiveUpMs = 10000;
    // Reliable commands in flight at once, so a long answer does not
    // overflow the client's receive buffer.
    int sendWindow = 32;
    // Datagrams one flush may build.
    int maxDatagramsPerFlush = 64;
};

// The server's side of one client connection, found by the client's address,
// port and challenge: acknowledges every reliable command with its channel
// and the exact sent time of its datagram, delivers messages per channel in
// order and once, joins fragments, and numbers, fragments, sends and resends
// its own commands.
class ServerSession {
public:
    struct Message {
        nByte channel = 0;
        bool reliable = true;
        std::vector<nByte> bytes;
    };

    struct Counters {
        int delivered = 0;
        int duplicates = 0;
        int resends = 0;
        int malformed = 0;
    };

    ServerSession(const sockaddr_in& address, int challenge, std::uint16_t peerId, int now, const SessionLimits& limits);

    const sockaddr_in& address() const { return address_; }
    int challenge() const { return challenge_; }
    std::uint16_t peerId() const { return peerId_; }
    int lastHeard() const { return lastHeard_; }
    // The client sent its disconnect.
    bool closedByClient() const { return closed_; }
    const Counters& counters() const { return counters_; }
    int inFlight() const { return static_cast<int>(inFlight_.size()); }

    // One datagram of this session (its header already matched); complete
    // messages are appended to delivered in order.
    void receive(const nByte* data, std::size_t length, int now, std::vector<Message>& delivered);
    // Queues a message for sending; a long one goes in reliable fragments.
    void sendMessage(nByte channel, std::vector<nByte> message, bool reliable);
    // Appends the datagrams due now: acknowledgements, resends, then new
    // commands within the window. False when a reliable command has gone
    // unacknowledged past the give-up time: the client is gone.
    bool flush(int now, std::vector<std::vector<nByte>>& datagrams);
    // One datagram that tells the client the session is over.
    std::vector<nByte> disconnectDatagram(nByte reason, int now);

    // A datagram's header fields, for the server to find the session.
    static bool readHeader(const nByte* data, std::size_t length, int& challenge, int& commandCount);
    // Whether the datagram holds a connect command (a new session's first).
    static bool holdsConnect(const nByte* data, std::size_t length);
    // A one-command disconnect datagram for a client that gets no session.
    static std::vector<nByte> refusalDatagram(int challenge, nByte reason, int now);

private:
    struct Outgoing {
        nByte type = 0;
        nByte channel = 0;  // as on the wire: 255 for control commands
        nByte flags = RT::UdpProtocol::kFlagReliable;
        nByte reserved = 4;
        int reliableSeq = 0;
        int unreliableSeq = 0;
        int start = 0, count = 0, number = 0, total = 0, offset = 0;
        std::vector<nByte> payload;
        int sends = 0;
        int firstSent = 0;
        int lastSent = 0;
        int timeout = 0;
        int size() const;
        void write(nByte* out) const;
    };
    struct Ack {
        int seq;
        nByte channel;
        int sentTime;
    };
    struct Incoming {
        nByte type = 0;
        int reliableSeq = 0;
        int start = 0, count = 0, number = 0, total = 0, offset = 0;
        std::vector<nByte> bytes;
    };
    struct Channel {
        int outReliable = 0;
        int outUnreliable = 0;
        int deliveredReliable = 0;
        int deliveredUnreliable = 0;
        std::map<int, Incoming> reliable;    // by reliable sequence number
        std::map<int, Incoming> unreliable;  // by unreliable sequence number
    };

    static constexpr int kControlSlot = RT::UdpProtocol::kChannelCount;
    static constexpr std::size_t kMaxPending = RT::UdpProtocol::kMaxFragmentCount + 200;
    static constexpr std::size_t kMaxPendingUnreliable = 100;

    Channel& slot(nByte wireChannel) { return channels_[wireChannel >= kControlSlot ? kControlSlot : wireChannel]; }
    void queueReliable(Outgoing command);
    // False when the command is refused for room and must not be acknowledged.
    bool execute(const nByte* at, std::size_t length, std::vector<Message>& delivered);
    bool acceptFragment(const Incoming& f, const Channel& channel) const;
    void drain(nByte channelNumber, std::vector<Message>& delivered);

    sockaddr_in address_;
    int challenge_;
    std::uint16_t peerId_;
    int lastHeard_;
    SessionLimits limits_;
    bool verified_ = false;
    bool closed_ = false;
    Channel channels_[kControlSlot + 1];
    std::deque<Outgoing> queued_;
    std::vector<Outgoing> inFlight_;
    std::vector<Ack> acks_;
    Counters counters_;
};

}  // namespace devserver
