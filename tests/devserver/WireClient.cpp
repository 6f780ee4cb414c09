/*
 * Builds datagrams byte by byte and sends them over a connected UDP socket. Each sender starts
 * with header(), appends one command with putCommand() and its body, and passes the result to
 * send(). Replies are walked command by command, either for the verify-connect that completes the
 * handshake or for a disconnect. Nothing is resent or numbered here: sequence numbers come from
 * the caller, and sendConnect() uses 1.
 */
#include "WireClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/realtime/UdpProtocol.h"

namespace devservertest {
namespace {

using namespace RT::UdpProtocol;

void put32(Bytes& out, std::uint32_t v) {
    out.resize(out.size() + 4);
    // The address is taken after the resize, which may move the buffer.
    write32(out.data() + out.size() - 4, v);
}

// Writes the twelve bytes that open a command. The length covers these bytes and the body after
// them, so callers must count both.
void putCommand(Bytes& out, unsigned char type, unsigned char channel, unsigned char flags, int length, int seq) {
    out.insert(out.end(), {type, channel, flags, 4});
    put32(out, static_cast<std::uint32_t>(length));
    put32(out, static_cast<std::uint32_t>(seq));
}

}  // namespace

WireClient::WireClient(int serverPort, int challenge) : challenge_(challenge) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(serverPort));
    // Connecting a UDP socket sends nothing. It fixes the peer, so send() needs no address and
    // datagrams from elsewhere are not delivered. After a failure socket_ is -1, sends do nothing
    // and receive() gives nothing.
    if (socket_ >= 0 && ::connect(socket_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

WireClient::~WireClient() {
    if (socket_ >= 0) ::close(socket_);
}

Bytes WireClient::header(int commands) const {
    Bytes out{0xFF, 0xFF, 0, static_cast<unsigned char>(commands)};
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(challenge_));
    return out;
}

void WireClient::send(const Bytes& datagram) {
    if (socket_ >= 0) ::send(socket_, datagram.data(), datagram.size(), 0);
}

std::optional<Bytes> WireClient::receive(int timeoutMs) {
    pollfd p{socket_, POLLIN, 0};
    if (socket_ < 0 || ::poll(&p, 1, timeoutMs) != 1) return std::nullopt;
    // A longer datagram is cut to 2048 bytes.
    Bytes buffer(2048);
    const long got = ::recv(socket_, buffer.data(), buffer.size(), 0);
    if (got < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(got));
    return buffer;
}

void WireClient::sendConnect() {
    Bytes out = header(1);
    putCommand(out, kConnect, kControlChannel, kFlagReliable, kConnectSize, 1);
    // kConnectSize includes the command header already written, so only the rest is added, as
    // zeros.
    out.resize(out.size() + kConnectSize - kCommandHeaderSize, 0);
    send(out);
}

bool WireClient::handshake(int timeoutMs) {
    sendConnect();
    return acknowledgeVerify(timeoutMs);
}

bool WireClient::acknowledgeVerify(int timeoutMs) {
    // The timeout applies to each datagram, so other traffic before the verify-connect can make
    // the whole wait longer.
    while (auto datagram = receive(timeoutMs)) {
        const Bytes& d = *datagram;
        std::size_t at = kDatagramHeaderSize;
        // Byte 3 holds the number of commands. The size check ends the walk when no full command
        // header is left.
        for (int i = 0; i < d[3] && at + kCommandHeaderSize <= d.size(); ++i) {
            const int length = readInt(&d[at + 4]);
            if (d[at] == kVerifyConnect) {
                Bytes ack = header(1);
                putCommand(ack, kAcknowledge, kControlChannel, kFlagUnreliable, kAcknowledgeSize, 0);
                // The acknowledgement repeats the sequence number of the command it answers, then
                // the four bytes at offset 4 of the datagram's header.
                put32(ack, static_cast<std::uint32_t>(readInt(&d[at + 8])));
                put32(ack, static_cast<std::uint32_t>(readInt(&d[4])));
                send(ack);
                return true;
            }
            // A length of zero or less would keep the walk in place or send it backwards.
            if (length <= 0) break;
            at += static_cast<std::size_t>(length);
        }
    }
    return false;
}

void WireClient::sendReliable(int channel, int seq, const Bytes& message) {
    Bytes out = header(1);
    putCommand(out, kSendReliable, static_cast<unsigned char>(channel), kFlagReliable,
               kCommandHeaderSize + static_cast<int>(message.size()), seq);
    out.insert(out.end(), message.begin(), message.end());
    send(out);
}

void WireClient::sendFragment(int seq, int start, int count, int number, int total, const Bytes& bytes) {
    Bytes out = header(1);
    // kFragmentHeaderSize takes the place of the plain header size, because five more numbers
    // stand before the bytes.
    putCommand(out, kSendFragment, 0, kFlagReliable, kFragmentHeaderSize + static_cast<int>(bytes.size()), seq);
    // The last number is the offset in the whole message, taken from the fragment's number and not
    // from the size of bytes: number 2 starts at twice kFragmentSize. The other values go out as
    // given, even if they contradict each other.
    for (int v : {start, count, number, total, number * kFragmentSize}) put32(out, static_cast<std::uint32_t>(v));
    out.insert(out.end(), bytes.begin(), bytes.end());
    send(out);
}

bool WireClient::drainReplies(int timeoutMs) {
    while (auto datagram = receive(timeoutMs)) {
        const Bytes& d = *datagram;
        std::size_t at = kDatagramHeaderSize;
        for (int i = 0; i < d[3] && at + kCommandHeaderSize <= d.size(); ++i) {
            // Stays set, so later calls still answer true after the disconnect has been read.
            if (d[at] == kDisconnect) ended_ = true;
            const int length = readInt(&d[at + 4]);
            if (length <= 0) break;
            at += static_cast<std::size_t>(length);
        }
        // Only the first datagram is waited for; after it, just what is already queued is read.
        timeoutMs = 0;
    }
    return ended_;
}

}  // namespace devservertest
