#pragma once

#include <cstddef>
#include <vector>

#include "net/realtime/RealtimeConnect.h"
#include "net/realtime/TcpProtocol.h"

namespace RT {

// The socket layer for the TCP variant: an IPv4 stream socket, default port
// 4530. A receive hands over one unit of the stream: a 9-byte ping answer, or
// the message of one frame without its header.
//
// Choices made here where a stream differs from datagrams:
// - The connect check never waits: it looks whether the socket is writable
//   and, when it is, connects again to learn the outcome; a refused connect
//   is reported as a failed start.
// - Sends append to one outgoing stream: what the socket does not take now
//   (a would-block, or a short write) is kept and goes first in a later
//   pass, and nothing sent meanwhile is lost. The owner hears that a send
//   finished once the stream has drained. The stream is bounded; a send past
//   the bound fails.
// - Received bytes are kept until their unit is whole, across passes. A
//   unit that starts with neither marker, a frame length below the header or
//   above the bound, and the end of the stream end the receiving with a
//   failure (lastError kErrorBadStream or kErrorStreamEnded).
// - While the owner holds kMaxQueuedMessages undispatched messages, nothing
//   more is read, so the server is held back by the stream itself.
class TConnect : public RealtimeConnect {
public:
    static constexpr int kDefaultPort = TcpProtocol::kDefaultPort;
    static constexpr std::size_t kMaxPendingBytes = 4u << 20;
    static constexpr int kMaxQueuedMessages = 1024;

    explicit TConnect(PeerBase* owner) : RealtimeConnect(owner) {}

    int sendPackage(const nByte* bytes, int length) override;
    void stopConnection() override;

    using RealtimeConnect::recvBuffer;
    // Bytes waiting to be sent.
    std::size_t getPendingBytes() const { return outgoing_.size() - sentOffset_; }

protected:
    int socket() override;
    int getDefaultPort() const override { return kDefaultPort; }
    bool checkConnection() override;
    int recvBuffer(std::unique_ptr<nByte[]>& bytes, int& length) override;
    int sendPending() override;

private:
    // Writes what the socket takes: kSent when nothing is left, kWouldBlock, kFailed.
    int writeOutgoing();
    // The length of the unit at the head of the received bytes: 0 while it
    // is incomplete, -1 when it cannot be one.
    long nextUnitLength() const;

    std::vector<nByte> outgoing_;
    std::size_t sentOffset_ = 0;
    std::vector<nByte> incoming_;
    std::size_t readOffset_ = 0;
    int receiveCapacity_ = 0;
};

}  // namespace RT
