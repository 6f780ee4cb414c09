/*
 * Carries messages over a TCP stream, which has no message boundaries of its own. On the way out,
 * sendPackage appends to outgoing_ and writeOutgoing sends from sentOffset_ until all has gone or
 * the socket is full. On the way in, recvBuffer collects bytes in incoming_, has nextUnitLength
 * measure the unit at readOffset_, and hands over one unit per call. Each offset belongs to its
 * buffer and must be reset whenever that buffer is cleared. checkConnection settles how the
 * non-blocking connect went.
 */
#include "net/realtime/TConnect.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "engine/Platform.h"
#include "net/realtime/PeerBase.h"
#include "net/realtime/SocketSystem.h"

namespace RT {

namespace {
using engine::platform::LogLevel;
using engine::platform::logf;
using namespace TcpProtocol;

constexpr int kReadChunk = 64 * 1024;
}  // namespace

int TConnect::socket() {
    int error = 0;
    return SocketSystem::current().openSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, error);
}

bool TConnect::checkConnection() {
    SocketSystem& sockets = SocketSystem::current();
    const int ready = sockets.pollWritable(socketHandle);
    if (ready == 0) return false;
    // Asking a ready socket to connect again yields the outcome of the first attempt: EISCONN when
    // it succeeded, or the error that stopped it. A failed poll is given EBADF, so it ends below
    // as kErrorOther.
    const int error = ready < 0 ? EBADF : sockets.connectSocket(socketHandle, serverSocketAddress);
    if (error == 0 || error == EISCONN) return true;
    if (error == EALREADY || error == EINPROGRESS || error == EINTR) return false;
    logf(LogLevel::Warn, "RT", "TCP connection failed: %s", std::strerror(error));
    lastError = (error == ECONNREFUSED || error == ENETDOWN || error == ENETUNREACH) ? kErrorNetworkDown : kErrorOther;
    closeSocket();
    connectionState = kStartFailed;
    return false;
}

// ---- sending

int TConnect::sendPackage(const nByte* bytes, int length) {
    if (socketHandle < 0) return kNoSocket;
    if (sendState == kSendFailedState) return kFailed;  // reported by the next pass
    if (!bytes || length <= 0) return kSent;
    // The limit is checked before anything is appended, so a refused message leaves no part of
    // itself in the stream.
    if (getPendingBytes() + static_cast<std::size_t>(length) > kMaxPendingBytes) {
        logf(LogLevel::Warn, "RT", "send of %d bytes failed: %zu bytes already wait for the stream", length,
             getPendingBytes());
        lastError = kErrorOther;
        sendState = kSendFailedState;
        return kFailed;
    }
    outgoing_.insert(outgoing_.end(), bytes, bytes + length);
    // Only appended here: the bytes leave in order when sendPending next runs writeOutgoing.
    if (sendState == kSendWaiting) return kPending;  // goes after what waits
    const int result = writeOutgoing();
    sendState = result == kSent ? kSendFinished : result == kWouldBlock ? kSendWaiting : kSendFailedState;
    return result == kWouldBlock ? kPending : result;
}

// Needs no message, since outgoing_ holds what waits; unlike sendPackage it leaves sendState
// alone.
int TConnect::sendPending() { return writeOutgoing(); }

// Sends as much as the socket takes and remembers how far it got. If 1000 bytes wait and 600 are
// taken, sentOffset_ becomes 600 and the next attempt starts with the remaining 400.
int TConnect::writeOutgoing() {
    SocketSystem& sockets = SocketSystem::current();
    while (sentOffset_ < outgoing_.size()) {
        int error = 0;
        const long sent =
            sockets.sendBytes(socketHandle, outgoing_.data() + sentOffset_, outgoing_.size() - sentOffset_, error);
        if (sent < 0 && (wouldBlock(error) || error == EINTR)) {
            lastError = kErrorNone;
            return kWouldBlock;
        }
        if (sent < 0) {
            lastError = sendError(error);
            // A hard error drops the whole queue, including messages that had not begun to leave.
            outgoing_.clear();
            sentOffset_ = 0;
            return kFailed;
        }
        // Nothing was taken and no error given: leaving the loop keeps it from spinning, and the
        // rest waits for the next attempt.
        if (sent == 0) return kWouldBlock;
        sentOffset_ += static_cast<std::size_t>(sent);
        bytesOut += static_cast<int>(sent);
    }
    outgoing_.clear();
    sentOffset_ = 0;
    lastError = kErrorNone;
    return kSent;
}

void TConnect::stopConnection() {
    RealtimeConnect::stopConnection();
    // Nothing of the old stream may reach the next connection.
    outgoing_.clear();
    sentOffset_ = 0;
    incoming_.clear();
    readOffset_ = 0;
}

// ---- receiving

long TConnect::nextUnitLength() const {
    const std::size_t available = incoming_.size() - readOffset_;
    if (available == 0) return 0;
    const nByte* p = incoming_.data() + readOffset_;
    if (p[0] == kPingMarker) return available >= kPingAnswerSize ? kPingAnswerSize : 0;
    if (p[0] != kFrameMarker) return -1;
    if (available < static_cast<std::size_t>(kFrameHeaderSize)) return 0;
    const std::uint32_t frame = UdpProtocol::read32(p + 1);
    // The lower bound matters: a length of 0 would read as incomplete for good, and one below the
    // header size would give recvBuffer a negative body size. The upper bound limits how much is
    // gathered for one unit.
    if (frame < static_cast<std::uint32_t>(kFrameHeaderSize) || frame > static_cast<std::uint32_t>(kMaxFrameLength))
        return -1;
    return available >= frame ? static_cast<long>(frame) : 0;
}

// Looks for a complete unit before touching the socket, so when one read brings three units, the
// next calls deliver them without reading again.
int TConnect::recvBuffer(std::unique_ptr<nByte[]>& bytes, int& length) {
    length = 0;
    for (;;) {
        const long unit = nextUnitLength();
        if (unit < 0) {
            const nByte* p = incoming_.data() + readOffset_;
            if (p[0] == kFrameMarker)
                logf(LogLevel::Warn, "RT", "stream ended: frame length %u outside %d to %d", UdpProtocol::read32(p + 1),
                     kFrameHeaderSize, kMaxFrameLength);
            else logf(LogLevel::Warn, "RT", "stream ended: a unit cannot start with 0x%02X", p[0]);
            lastError = kErrorBadStream;
            return kFailed;
        }
        if (unit > 0) {
            const nByte* p = incoming_.data() + readOffset_;
            const bool ping = p[0] == kPingMarker;
            // A ping answer is passed on whole, marker included, while a frame loses its header.
            const int size = static_cast<int>(ping ? unit : unit - kFrameHeaderSize);
            // receiveCapacity_ describes the buffer made here, so callers must pass the same bytes
            // each time. It is replaced only when too small, and a frame with no body still gets
            // one byte.
            if (!bytes || receiveCapacity_ < size) {
                receiveCapacity_ = size > 0 ? size : 1;
                bytes = std::make_unique_for_overwrite<nByte[]>(static_cast<std::size_t>(receiveCapacity_));
            }
            if (size > 0) std::memcpy(bytes.get(), ping ? p : p + kFrameHeaderSize, static_cast<std::size_t>(size));
            // Only the offset moves; the bytes are erased later in one go, so many small units do
            // not each shift the buffer.
            readOffset_ += static_cast<std::size_t>(unit);
            length = size;
            return kSent;
        }
        // Stops reading while the owner's queue is full. Unread bytes stay with the system, and
        // TCP's flow control then slows the server. Units already complete in incoming_ are still
        // delivered, as they return above.
        if (owner->getQueuedIncomingCommands() >= kMaxQueuedMessages) return kWouldBlock;

        // The unit at the head is incomplete: keep it, and read more behind it.
        if (readOffset_ > 0) {
            incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(readOffset_));
            readOffset_ = 0;
        }
        const std::size_t at = incoming_.size();
        incoming_.resize(at + kReadChunk);
        int got = 0;
        const int result = RealtimeConnect::recvBuffer(incoming_.data() + at, kReadChunk, got);
        // Trims the room made for the read to what arrived: with 100 bytes held and 40 received,
        // 140 remain. Left untrimmed, the unused room would be parsed as stream data.
        incoming_.resize(at + (result == kSent ? static_cast<std::size_t>(got) : 0));
        if (result != kSent) return result;
        // A successful read of no bytes is the end of the stream; an incomplete unit still held is
        // not delivered.
        if (got == 0) {
            logf(LogLevel::Info, "RT", "the server closed the stream");
            lastError = kErrorStreamEnded;
            return kFailed;
        }
    }
}

}  // namespace RT
