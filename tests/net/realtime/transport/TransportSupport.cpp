/*
 * Builds the server's datagrams byte by byte, reads the client's datagrams back into structs, and
 * joins both into a scripted server for tests without a network. The builder and the parser share
 * one layout: a 12-byte datagram header, then commands that each start with a 12-byte header whose
 * length field includes itself. The offline peer reads the challenge, sequence numbers and send
 * times out of what the client sent and echoes them in its answers, so each answer has to be built
 * after the pass that sent the datagram it answers. Message bodies come from the client's own
 * codec.
 */
#include "TransportSupport.h"

#include <algorithm>

#include "net/realtime/KeyObject.h"
#include "net/realtime/MessageCodec.h"
#include "net/realtime/UdpProtocol.h"
#include "net/realtime/ValueObject.h"

namespace transporttest {

using RT::UdpProtocol::read32;
using RT::UdpProtocol::readInt;

bool RecordingListener::saw(int status) const {
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

namespace {
void put32(Bytes& out, std::uint32_t v) {
    // Most significant byte first: 300 is written as 00 00 01 2C.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}
}  // namespace

Datagram::Datagram(int challenge, int sentTime, std::uint16_t peerId) {
    // The fourth byte is a placeholder for the command count, which is known only once the
    // commands have been added; bytes() fills it in.
    bytes_ = {static_cast<unsigned char>(peerId >> 8), static_cast<unsigned char>(peerId), 0, 0};
    put32(bytes_, static_cast<std::uint32_t>(sentTime));
    put32(bytes_, static_cast<std::uint32_t>(challenge));
}

Datagram& Datagram::header(unsigned char type, unsigned char channel, unsigned char flags, unsigned char reserved,
                           int length, int seq) {
    // The caller passes the full command length, these 12 bytes included, and must append exactly
    // the rest itself. Nothing checks that the two agree.
    bytes_.insert(bytes_.end(), {type, channel, flags, reserved});
    put32(bytes_, static_cast<std::uint32_t>(length));
    put32(bytes_, static_cast<std::uint32_t>(seq));
    ++count_;
    return *this;
}

Datagram& Datagram::ack(int seq, int ackedSentTime, unsigned char channel) {
    header(1, channel, 0, 4, 20, 0);
    put32(bytes_, static_cast<std::uint32_t>(seq));
    put32(bytes_, static_cast<std::uint32_t>(ackedSentTime));
    return *this;
}

Datagram& Datagram::verifyConnect(std::uint16_t peerId, int seq) {
    // 44 is the 12-byte header, 2 bytes of peer id and 30 zero bytes.
    header(3, 255, 1, 4, 44, seq);
    bytes_.push_back(static_cast<unsigned char>(peerId >> 8));
    bytes_.push_back(static_cast<unsigned char>(peerId));
    bytes_.insert(bytes_.end(), 30, 0);
    return *this;
}

Datagram& Datagram::disconnect(unsigned char reason, int seq) { return header(4, 255, 1, reason, 12, seq); }

Datagram& Datagram::reliable(unsigned char channel, int seq, const Bytes& message, unsigned char flags) {
    header(6, channel, flags, 4, 12 + static_cast<int>(message.size()), seq);
    bytes_.insert(bytes_.end(), message.begin(), message.end());
    return *this;
}

Datagram& Datagram::unreliable(unsigned char channel, int reliableSeq, int unreliableSeq, const Bytes& message) {
    header(7, channel, 0, 4, 16 + static_cast<int>(message.size()), reliableSeq);
    put32(bytes_, static_cast<std::uint32_t>(unreliableSeq));
    bytes_.insert(bytes_.end(), message.begin(), message.end());
    return *this;
}

Datagram& Datagram::fragment(unsigned char channel, int seq, int start, int count, int number, int total, int offset,
                             const Bytes& bytes) {
    // 32 is the 12-byte header plus the five 4-byte numbers that precede the data.
    header(8, channel, 1, 4, 32 + static_cast<int>(bytes.size()), seq);
    for (int v : {start, count, number, total, offset}) put32(bytes_, static_cast<std::uint32_t>(v));
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Datagram& Datagram::raw(const Bytes& command) {
    bytes_.insert(bytes_.end(), command.begin(), command.end());
    ++count_;
    return *this;
}

Datagram& Datagram::announce(int count) {
    announced_ = count;
    return *this;
}

Bytes Datagram::bytes() const {
    Bytes out = bytes_;
    // The count is written into a copy, so the datagram can be extended and read again. It is a
    // single byte, so a count of 256 would be sent as 0.
    out[3] = static_cast<unsigned char>(announced_ >= 0 ? announced_ : count_);
    return out;
}

SentDatagram parseDatagram(const Bytes& b) {
    SentDatagram d;
    // On a short or inconsistent datagram the parser returns what it has read so far and leaves
    // complete false, so tests that care about the framing must check that flag.
    if (b.size() < 12) return d;
    d.peerId = (b[0] << 8) | b[1];
    d.zero = b[2];
    d.count = b[3];
    d.sentTime = readInt(&b[4]);
    d.challenge = readInt(&b[8]);
    std::size_t at = 12;
    for (int i = 0; i < d.count; ++i) {
        // at never passes the end of the buffer, because each length is checked before it is
        // added, so this unsigned subtraction cannot wrap.
        if (b.size() - at < 12) return d;
        SentCommand c;
        const unsigned char* p = &b[at];
        c.type = p[0];
        c.channel = p[1];
        c.flags = p[2];
        c.reserved = p[3];
        c.length = readInt(p + 4);
        c.seq = readInt(p + 8);
        if (c.length < 12 || static_cast<std::size_t>(c.length) > b.size() - at) return d;
        std::size_t body = 12;
        if (c.type == 1) {
            c.ackedSeq = readInt(p + 12);
            c.ackedSentTime = readInt(p + 16);
            body = 20;
        } else if (c.type == 7) {
            c.unreliableSeq = readInt(p + 12);
            body = 16;
        } else if (c.type == 8) {
            c.start = readInt(p + 12);
            c.count = readInt(p + 16);
            c.number = readInt(p + 20);
            c.total = readInt(p + 24);
            c.offset = readInt(p + 28);
            body = 32;
        }
        c.payload.assign(p + body, p + c.length);
        at += static_cast<std::size_t>(c.length);
        d.commands.push_back(std::move(c));
    }
    d.complete = at == b.size();
    return d;
}

std::vector<SentCommand> sentCommands(const TestSockets& sockets, std::size_t from) {
    std::vector<SentCommand> out;
    for (std::size_t i = from; i < sockets.sent.size(); ++i) {
        auto d = parseDatagram(sockets.sent[i]);
        out.insert(out.end(), d.commands.begin(), d.commands.end());
    }
    return out;
}

Bytes initAnswer() { return {0xF3, 0x01}; }

Bytes responseMessage(unsigned char code, short returnCode, const RT::Hashtable& parameters) {
    Bytes out;
    RT::MessageCodec::writeResponse(RT::OperationResponse(code, returnCode, RT::JString(), parameters),
                                    RT::MessageCodec::kOperationResponse, out);
    return out;
}

Bytes eventMessage(unsigned char code, const RT::Hashtable& parameters) {
    Bytes out;
    RT::MessageCodec::writeEvent(RT::EventData(code, parameters), out);
    return out;
}

RT::Hashtable blobParameters(std::size_t tableBytes, int seed) {
    // count (2), then per entry: key, 'y', count (2), 'b' and the bytes.
    RT::Hashtable table;
    std::size_t remaining = tableBytes > 2 ? tableBytes - 2 : 0;
    for (int key = 1; remaining >= 6; ++key) {
        std::size_t take = std::min<std::size_t>(remaining, 30005);
        const std::size_t left = remaining - take;
        // A remainder of 1 to 5 bytes could not hold another entry, which needs 5 bytes of
        // overhead and at least one of data. This entry therefore shrinks until exactly 6 are
        // left. For a table of 30010 bytes, 30008 remain after the count; taking 30005 would leave
        // 3, so 30002 are taken and the last entry carries a single byte.
        if (left > 0 && left < 6) take -= 6 - left;
        Bytes bytes(take - 5);
        // The pattern depends on position, key and seed, so swapped or shifted pieces show up in a
        // comparison.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + key * 13 + seed);
        table.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)),
                  RT::ValueObject<RT::nByte*>(bytes.data(), static_cast<short>(bytes.size())));
        remaining -= take;
    }
    return table;
}

Bytes responseOfLength(std::size_t length, unsigned char code) {
    // The length must be at least 14: six bytes go to the message around the table, and the table
    // needs eight. Below six the unsigned subtraction would wrap.
    return responseMessage(code, 1, blobParameters(length - 6));
}

RT::Hashtable params(std::initializer_list<std::pair<int, int>> entries) {
    RT::Hashtable table;
    for (const auto& [key, value] : entries)
        table.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)), RT::ValueObject<int>(value));
    return table;
}

int intParam(const RT::Hashtable& table, int key) {
    // A missing key reads as -1, so a stored -1 cannot be told apart from it.
    return RT::readValue<int>(table, RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)), -1);
}

OfflinePeer::OfflinePeer(int handshakeRtt) {
    peer.connect(RT::JString(L"127.0.0.1:5055"), "test");
    service();  // the connect command
    clock.advance(handshakeRtt);
    // Echoing the send time of the client's own datagram makes the measured round trip equal
    // handshakeRtt. The challenge can be read only now, after connect.
    deliver(Datagram(challenge()).ack(1, parseDatagram(sockets.sent.at(0)).sentTime, 255).verifyConnect(7));
    service();  // the init message
    clock.advance(handshakeRtt);
    deliver(Datagram(challenge()).ack(1, parseDatagram(sockets.sent.at(1)).sentTime, 0).reliable(0, 1, initAnswer()));
    service();  // 1024, and the server time asked for
    clock.advance(handshakeRtt);
    // The first two datagrams were answered by hand above, so the general acknowledging starts
    // behind them.
    acknowledged = 2;
    acknowledgeAll();
    service();
}

void OfflinePeer::acknowledgeAll(int serverTime) {
    Datagram d(challenge(), serverTime);
    int n = 0;
    for (; acknowledged < sockets.sent.size(); ++acknowledged) {
        const SentDatagram sent = parseDatagram(sockets.sent[acknowledged]);
        for (const SentCommand& c : sent.commands) {
            // Only commands flagged 1 expect an acknowledgement. Acknowledging the rest, such as
            // the client's own acknowledgements, would answer commands that are not waiting.
            if (c.flags != 1) continue;
            d.ack(c.seq, sent.sentTime, static_cast<unsigned char>(c.channel));
            // Fifty acknowledgements make a datagram of 12 + 50 * 20 = 1012 bytes, and the count
            // still fits its single byte.
            if (++n == 50) {
                deliver(d);
                d = Datagram(challenge(), serverTime);
                n = 0;
            }
        }
    }
    if (n) deliver(d);
}

}  // namespace transporttest
