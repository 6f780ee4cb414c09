#pragma once

#include <netinet/in.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DropLog.h"
#include "OperationHandler.h"
#include "ServerSession.h"
#include "TcpServerSession.h"
#include "net/realtime/EventData.h"

namespace devserver {

struct DevServerOptions {
    // 0 picks a free port.
    std::uint16_t port = 0;
    // A connect beyond this many sessions replaces the oldest one that has
    // not completed its handshake; with none such, it is refused with reason 3.
    int maxSessions = 64;
    // A session whose client has not acknowledged the verify-connect this
    // long after its connect is forgotten.
    int handshakeTimeoutMs = 2000;
    // Bytes all sessions together may hold of incomplete messages; past it
    // the session holding some for longest is ended with reason 1 (its held
    // commands were acknowledged, so it could not go on without them).
    std::size_t maxHeldBytes = 4u << 20;
    // A session that sends nothing for this long is ended with reason 2; a
    // connected client pings every two seconds when it has nothing to say.
    int idleTimeoutMs = 30000;
    SessionLimits limits;
    // Also listen for the client's TCP variant, on the same port number. With
    // port 0 both take one free port; with a given port a TCP port in use
    // leaves the server on UDP alone.
    bool tcp = true;
    // For tests of clients: key exchanges are answered, refused (a return
    // code other than 0) or left unanswered.
    enum class KeyExchanges { Answered, Refused, Unanswered };
    KeyExchanges keyExchanges = KeyExchanges::Answered;
    // Set by a signal handler: poll() stops reading between two datagrams.
    const volatile std::sig_atomic_t* stopRequested = nullptr;
};

struct DevServerStats {
    int datagramsIn = 0;
    int datagramsOut = 0;
    // Datagrams of no session that open none: wrong challenge, old sessions.
    int datagramsWithoutSession = 0;
    int malformedMessages = 0;
    int operations = 0;
    int keyExchanges = 0;
    int sessionsOpened = 0;
    int sessionsClosed = 0;
    // The TCP listener's: units read and written, streams accepted and ended.
    int framesIn = 0;
    int framesOut = 0;
    int streamsOpened = 0;
    int streamsClosed = 0;
};

// The development server's transport: a UDP socket on 127.0.0.1 that keeps
// sessions by client address, port and challenge, and a TCP listener on the
// same port whose every stream is a session of its own; both answer the
// operations they receive through the handler. Peer ids are shared, so a
// peer id names one session of either kind. Single-threaded; poll() does one
// pass.
//
// A TCP session is refused when maxSessions streams are open, forgotten when
// its init message has not come within handshakeTimeoutMs, and ended when it
// has been silent for idleTimeoutMs (the client pings every two seconds).
class DevServer {
public:
    // Disconnect reasons this server sends.
    static constexpr nByte kReasonServerEnded = 1;
    static constexpr nByte kReasonIdle = 2;
    static constexpr nByte kReasonUserLimit = 3;

    // handler is not owned.
    explicit DevServer(OperationHandler& handler, DevServerOptions options = {});
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds 127.0.0.1 and the port; false (with a log line) when it cannot.
    bool start();
    // Tells every session it is over (reason 1, or the end of its stream)
    // and closes the sockets.
    void stop();
    bool running() const { return socket_ >= 0; }
    std::uint16_t port() const { return port_; }
    int socketHandle() const { return socket_; }
    // The TCP listener's port (that of UDP), 0 when there is none.
    std::uint16_t tcpPort() const { return listener_ >= 0 ? port_ : 0; }

    // Every waiting datagram (a bounded number) and stream, then each
    // session's sends, time-outs and idle checks.
    void poll();
    // Waits up to timeoutMs of real time for a datagram or stream bytes, then polls.
    void pollFor(int timeoutMs);

    // UDP sessions; TCP ones are counted apart.
    int sessionCount() const { return static_cast<int>(sessions_.size()); }
    int tcpSessionCount() const { return static_cast<int>(streams_.size()); }
    const TcpServerSession* tcpSession(int peerId) const;
    std::size_t heldBytes() const;
    // Of every session, UDP ones first.
    std::vector<int> peerIds() const;
    const ServerSession* session(int peerId) const;
    // The client's IP address of a session of either kind; "" for none.
    std::string peerAddress(int peerId) const;
    // Ends a session with the reason (a TCP one by ending its stream); false
    // when there is none.
    bool disconnectSession(int peerId, nByte reason);
    bool sendEvent(int peerId, const RT::EventData& event);
    const DevServerStats& stats() const { return stats_; }

    // The server's clock: wall milliseconds, wrapping at 32 bits.
    static int nowMs();

    static constexpr int kMaxReceivesPerPoll = 1024;

private:
    // Where the answers to one message go.
    using Reply = std::function<void(std::vector<nByte> message)>;

    ServerSession* find(const sockaddr_in& from, int challenge);
    void receiveDatagram(const nByte* data, std::size_t length, const sockaddr_in& from, int now);
    // One message of a session of either kind: the init message, operations
    // (enciphered ones once the session has a key, answered enciphered) and
    // the key exchange.
    void handleMessage(int peerId, SessionCipher& cipher, const std::vector<nByte>& bytes, int now, const Reply& reply);
    bool startListening(std::uint16_t port);
    std::uint16_t nextPeerId();
    void acceptStreams(int now);
    void serviceStreams(int now);
    void sendDatagram(const sockaddr_in& to, const std::vector<nByte>& datagram);
    // False when the session's client has stopped answering.
    bool flushSession(ServerSession& session, int now);
    void removeSession(std::size_t index);
    // A session slot for a new connect: false when every session has
    // completed its handshake.
    bool makeRoom(int now);
    void boundHeldBytes(int now);

    OperationHandler& handler_;
    DevServerOptions options_;
    int socket_ = -1;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::uint16_t nextPeerId_ = 1;
    std::vector<std::unique_ptr<ServerSession>> sessions_;
    std::vector<std::unique_ptr<TcpServerSession>> streams_;
    DevServerStats stats_;
    DropLog drops_;
};

}  // namespace devserver
