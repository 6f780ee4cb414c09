#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "SessionCipher.h"
#include "net/realtime/UdpProtocol.h"

namespace devserver {

using RT::nByte;
class DropLog;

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
    // Bytes of received commands a session may hold while it waits for
    // missing ones (the parts of a long message, those after a gap): room
    // for one message of the longest length. Beyond it commands go
    // unacknowledged, so the client sends them again later.
    std::size_t maxHeldBytes = RT::UdpProtocol::kMaxFragmentedLength + (256u << 10);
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

    // Refusals and drops are counted in drops when given, else logged.
    ServerSession(const sockaddr_in& address, int challenge, std::uint16_t peerId, int now, const SessionLimits& limits,
                  DropLog* drops = nullptr);

    const sockaddr_in& address() const { return address_; }
    int challenge() const { return challenge_; }
    std::uint16_t peerId() const { return peerId_; }
    int lastHeard() const { return lastHeard_; }
    int openedAt() const { return openedAt_; }
    // The client acknowledged the server's verify-connect.
    bool established() const { return established_; }
    // Bytes held of commands waiting for missing ones (with a bookkeeping
    // share per command), and since when some have been held.
    std::size_t heldBytes() const { return heldBytes_; }
    int heldSince() const { return heldSince_; }
    // The client sent its disconnect.
    bool closedByClient() const { return closed_; }
    const Counters& counters() const { return counters_; }
    int inFlight() const { return static_cast<int>(inFlight_.size()); }
    // The session's key, once the client has exchanged one.
    SessionCipher& cipher() { return cipher_; }
    const SessionCipher& cipher() const { return cipher_; }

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
        std::size_t held = 0;  // what it counts in heldBytes_
    };
    using Queue = std::map<int, Incoming>;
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
    // Acknowledgements waiting for a flush; beyond it one is left out and
    // the client's resend is acknowledged instead.
    static constexpr std::size_t kMaxPendingAcks = 4096;
    // What a held command costs beyond its bytes: its node and header.
    static constexpr std::size_t kHeldOverhead = 96;

    Channel& slot(nByte wireChannel) { return channels_[wireChannel >= kControlSlot ? kControlSlot : wireChannel]; }
    void queueReliable(Outgoing command);
    // False when the command is refused for room and must not be acknowledged.
    bool execute(const nByte* at, std::size_t length, std::vector<Message>& delivered);
    bool acceptFragment(const Incoming& f, const Channel& channel) const;
    void drain(nByte channelNumber, std::vector<Message>& delivered);
    // False, with nothing held, when the command would pass the bound (the
    // next one in order passes it).
    bool hold(Queue& queue, int key, Incoming&& in, bool next);
    void forget(Queue& queue, Queue::iterator it);
    void dropped(const char* kind, const std::string& detail);

    sockaddr_in address_;
    int challenge_;
    std::uint16_t peerId_;
    int lastHeard_;
    int openedAt_;
    SessionLimits limits_;
    DropLog* drops_;
    bool verified_ = false;
    bool established_ = false;
    bool closed_ = false;
    std::size_t heldBytes_ = 0;
    int heldSince_ = 0;
    Channel channels_[kControlSlot + 1];
    std::deque<Outgoing> queued_;
    std::vector<Outgoing> inFlight_;
    std::vector<Ack> acks_;
    Counters counters_;
    SessionCipher cipher_;
};

}  // namespace devserver
