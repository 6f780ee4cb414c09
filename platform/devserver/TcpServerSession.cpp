/*
 * Moves bytes between one socket and two buffers. receive appends what it reads to incoming_, and
 * takeUnits cuts complete pings and frames off its head; ping answers and sendMessage append to
 * outgoing_, which goes out only when flush is called. The socket is expected to be non-blocking,
 * since both loops run until it reports that it would block. Once an end reason is set, receive
 * and flush return false without touching the socket.
 */
#include "TcpServerSession.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace devserver {

using namespace RT::TcpProtocol;
using RT::UdpProtocol::read32;
using RT::UdpProtocol::writeInt;

TcpServerSession::TcpServerSession(int socket, std::uint16_t peerId, int now)
    : socket_(socket), peerId_(peerId), lastHeard_(now), openedAt_(now) {}

TcpServerSession::~TcpServerSession() {
    if (socket_ < 0) return;
    // The end of the stream first; unread bytes would turn the close into a reset.
    ::shutdown(socket_, SHUT_WR);
    nByte chunk[4096];
    // Discards at most 64 * 4096 bytes (256 KiB) and never waits, so a client that keeps sending
    // cannot hold up the destructor.
    for (int i = 0; i < 64 && ::recv(socket_, chunk, sizeof chunk, MSG_DONTWAIT) > 0; ++i) {
    }
    ::close(socket_);
}

// The first reason stays, as later ones are usually its consequences. The result is false
// throughout, so callers can return it directly.
bool TcpServerSession::end(std::string reason) {
    if (endReason_.empty()) endReason_ = std::move(reason);
    return false;
}

// Messages completed before the stream ended are in delivered even when this returns false.
bool TcpServerSession::receive(int now, std::vector<std::vector<nByte>>& delivered) {
    if (!endReason_.empty()) return false;
    nByte chunk[16 * 1024];
    // The bound is tested before each read, so a pass may exceed it by less than one chunk.
    for (std::size_t read = 0; read < kMaxReadPerPass;) {
        const long got = ::recv(socket_, chunk, sizeof chunk, 0);
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
            return end(std::string("read failed: ") + std::strerror(errno));
        }
        if (got == 0) {
            takeUnits(now, delivered);
            return end("the client closed the stream");
        }
        lastHeard_ = now;
        read += static_cast<std::size_t>(got);
        incoming_.insert(incoming_.end(), chunk, chunk + got);
        if (!takeUnits(now, delivered)) return false;
    }
    return true;
}

// Walks at over whole units and leaves an incomplete last one for the next read. False means the
// stream broke its framing.
bool TcpServerSession::takeUnits(int now, std::vector<std::vector<nByte>>& delivered) {
    std::size_t at = 0;
    bool ok = true;
    while (at < incoming_.size()) {
        const nByte* p = incoming_.data() + at;
        const std::size_t available = incoming_.size() - at;
        if (p[0] == kPingMarker) {
            if (available < static_cast<std::size_t>(kPingSize)) break;
            // The answer is the marker, the server's time at offset 1 and the ping's own four
            // bytes, returned unchanged, at offset 5.
            nByte answer[kPingAnswerSize] = {kPingMarker};
            writeInt(answer + 1, now);
            std::memcpy(answer + 5, p + 1, 4);
            outgoing_.insert(outgoing_.end(), answer, answer + kPingAnswerSize);
            at += kPingSize;
            continue;
        }
        if (p[0] != kFrameMarker) {
            char why[64];
            std::snprintf(why, sizeof why, "a unit cannot start with 0x%02X", p[0]);
            ok = end(why);
            break;
        }
        if (available < static_cast<std::size_t>(kFrameHeaderSize)) break;
        const std::uint32_t length = read32(p + 1);
        // The length counts the header too. It is checked before the body is awaited: a zero would
        // never advance the loop, and a huge one would let incoming_ grow while waiting.
        if (length < static_cast<std::uint32_t>(kFrameHeaderSize) ||
            length > static_cast<std::uint32_t>(kMaxFrameLength)) {
            ok = end("frame length " + std::to_string(length) + " outside " + std::to_string(kFrameHeaderSize) +
                     " to " + std::to_string(kMaxFrameLength));
            break;
        }
        if (available < length) break;
        ++framesIn_;
        // A frame of header only is counted but delivers nothing.
        if (length > static_cast<std::uint32_t>(kFrameHeaderSize))
            delivered.emplace_back(p + kFrameHeaderSize, p + length);
        at += length;
    }
    // Erased once for all units, so the remaining bytes are moved a single time.
    incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(at));
    return ok;
}

void TcpServerSession::sendMessage(const std::vector<nByte>& message) {
    // An empty or over-long message is dropped silently; the stream goes on.
    if (message.empty() || message.size() > static_cast<std::size_t>(kMaxFrameLength - kFrameHeaderSize)) return;
    const std::size_t at = outgoing_.size();
    outgoing_.resize(at + kFrameHeaderSize);
    writeFrameHeader(outgoing_.data() + at, static_cast<std::uint32_t>(kFrameHeaderSize + message.size()));
    outgoing_.insert(outgoing_.end(), message.begin(), message.end());
    ++framesOut_;
}

bool TcpServerSession::flush() {
    if (!endReason_.empty()) return false;
    while (sentOffset_ < outgoing_.size()) {
        // MSG_NOSIGNAL turns a write to a closed stream into an error instead of a SIGPIPE that
        // could kill the process.
        const long sent = ::send(socket_, outgoing_.data() + sentOffset_, outgoing_.size() - sentOffset_, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
            return end(std::string("write failed: ") + std::strerror(errno));
        }
        sentOffset_ += static_cast<std::size_t>(sent);
    }
    if (sentOffset_ == outgoing_.size()) {
        outgoing_.clear();
        sentOffset_ = 0;
    } else if (outgoing_.size() - sentOffset_ > kMaxPendingBytes) {
        // Measured after writing, so only what the socket refused counts against the limit.
        return end("the client stopped reading");
    } else if (sentOffset_ >= kMaxReadPerPass) {
        // The sent part is cut off only once it reaches kMaxReadPerPass, which spares moving the
        // rest after every partial write.
        outgoing_.erase(outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(sentOffset_));
        sentOffset_ = 0;
    }
    return true;
}

}  // namespace devserver
