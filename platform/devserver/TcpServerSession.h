#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SessionCipher.h"
#include "net/realtime/TcpProtocol.h"

namespace devserver {

using RT::nByte;

// The server's side of one client's TCP stream: reads frames and pings
// across short reads, answers the pings itself, hands up the messages of
// the frames in order, and frames what it is given to send, keeping what the
// socket does not take at once. Owns the socket.
//
// The stream is over, and the session to be removed, when the client closes
// it, a read or write fails, a unit starts with neither marker, a frame
// length lies outside the header and the bound, or more than kMaxPendingBytes
// wait to be sent (the client stopped reading).
class TcpServerSession {
public:
    static constexpr std::size_t kMaxPendingBytes = 8u << 20;
    // Read at most this much per pass, so one busy client holds up no other.
    static constexpr std::size_t kMaxReadPerPass = 1u << 20;

    TcpServerSession(int socket, std::uint16_t peerId, int now);
    ~TcpServerSession();
    TcpServerSession(const TcpServerSession&) = delete;
    TcpServerSession& operator=(const TcpServerSession&) = delete;

    int socket() const { return socket_; }
    std::uint16_t peerId() const { return peerId_; }
    int lastHeard() const { return lastHeard_; }
    int openedAt() const { return openedAt_; }
    // The client's init message has arrived.
    bool established() const { return established_; }
    void setEstablished() { established_ = true; }
    int framesIn() const { return framesIn_; }
    int framesOut() const { return framesOut_; }
    // Why the stream is over, once receive or flush has said so.
    const std::string& endReason() const { return endReason_; }
    bool wantsToWrite() const { return sentOffset_ < outgoing_.size(); }
    // The session's key, once the client has exchanged one.
    SessionCipher& cipher() { return cipher_; }
    const SessionCipher& cipher() const { return cipher_; }

    // Reads what waits; the message of every complete frame is appended to
    // delivered, and every ping answered. False when the stream is over.
    bool receive(int now, std::vector<std::vector<nByte>>& delivered);
    // Queues one message in a frame.
    void sendMessage(const std::vector<nByte>& message);
    // Writes what the socket takes. False when the stream is over.
    bool flush();

private:
    bool end(std::string reason);
    // Takes the complete units at the head of the received bytes.
    bool takeUnits(int now, std::vector<std::vector<nByte>>& delivered);

    int socket_;
    std::uint16_t peerId_;
    int lastHeard_;
    int openedAt_;
    bool established_ = false;
    int framesIn_ = 0;
    int framesOut_ = 0;
    std::vector<nByte> incoming_;
    std::vector<nByte> outgoing_;
    std::size_t sentOffset_ = 0;
    std::string endReason_;
    SessionCipher cipher_;
};

}  // namespace devserver
