// Arbitrary bytes as datagrams from the server to a connected client: the
// datagram parser, command execution, queueing, fragment joining and message
// dispatch. The input is cut into datagrams of at most 1200 bytes (what the
// socket hands over); each gets the connection's challenge so the commands
// are read rather than the datagram dropped at the door. The client runs on
// a socket stand-in and a fixed clock, stepped between passes so resends,
// pings and time-outs run too.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/Platform.h"
#include "net/realtime/RealtimeListener.h"
#include "net/realtime/RealtimePeer.h"
#include "net/realtime/SocketSystem.h"
#include "net/realtime/UdpProtocol.h"

namespace {

using Bytes = std::vector<unsigned char>;
using namespace RT::UdpProtocol;

// Replaces the network: opening and connecting succeed at once, sent bytes vanish but count as
// sent in full, and reads are served from the incoming queue, one datagram a call.
class StandInSockets : public RT::SocketSystem {
public:
    std::deque<Bytes> incoming;

    int openSocket(int, int, int, int& error) override {
        error = 0;
        return 100;
    }
    int setNonBlocking(int) override { return 0; }
    int connectSocket(int, const sockaddr_in&) override { return 0; }
    long sendBytes(int, const void*, std::size_t length, int& error) override {
        error = 0;
        return static_cast<long>(length);
    }
    long receiveBytes(int, void* buffer, std::size_t size, int& error) override {
        if (incoming.empty()) {
            // An empty queue looks like a non-blocking socket with nothing to read, not like a
            // closed or broken one.
            error = EAGAIN;
            return -1;
        }
        const Bytes datagram = std::move(incoming.front());
        incoming.pop_front();
        // A datagram larger than the buffer is cut and its rest lost, as with a real UDP socket.
        const std::size_t n = datagram.size() < size ? datagram.size() : size;
        // An empty vector may have a null data pointer, which memcpy must not be given even for a
        // length of 0.
        if (n) std::memcpy(buffer, datagram.data(), n);
        error = 0;
        return static_cast<long>(n);
    }
    void closeSocket(int) override {}
    bool lookupHost(const char*, in_addr&) override { return false; }
};

// Time moves only when the fuzz loop changes ms, so one input takes the same course on every run.
class StepClock : public engine::platform::Clock {
public:
    std::int64_t ms = 1'700'000'000'000;
    double wallSeconds() override { return static_cast<double>(ms) / 1000.0; }
    std::int64_t wallMilliseconds() override { return ms; }
    double processSeconds() override { return 0; }
};

class QuietListener : public RT::RealtimeListener {
public:
    void debugReturn(RT::RealtimePeer_DebugLevel, const RT::JString&) override {}
    void onOperationResponse(const RT::OperationResponse&) override {}
    void onStatusChanged(int) override {}
    void onEvent(const RT::EventData&) override {}
};

// Starts from zeros, so the bytes not set here stay 0. The command count must match the number of
// commands appended afterwards.
Bytes header(int challenge, int commands) {
    Bytes d(kDatagramHeaderSize, 0);
    write16(d.data(), 1);
    d[3] = static_cast<unsigned char>(commands);
    writeInt(d.data() + 8, challenge);
    return d;
}

// Appends at the current end, so several commands can follow one header. The length field covers
// the command header as well as the body. Pointers into d are taken only after the resize, which
// may move its storage.
void appendCommand(Bytes& d, unsigned char type, unsigned char channel, int seq, const Bytes& body) {
    const std::size_t at = d.size();
    d.resize(at + kCommandHeaderSize);
    d[at] = type;
    d[at + 1] = channel;
    d[at + 2] = kFlagReliable;
    d[at + 3] = 4;
    writeInt(&d[at + 4], static_cast<int>(kCommandHeaderSize + body.size()));
    writeInt(&d[at + 8], seq);
    d.insert(d.end(), body.begin(), body.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::platform::setLogSink([](engine::platform::LogLevel, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StepClock clock;
    StandInSockets sockets;
    engine::platform::setClock(&clock);
    RT::SocketSystem::install(&sockets);
    {
        QuietListener listener;
        // The inner block destroys the peer and its listener while the clock and sockets on the
        // stack are still installed.
        RT::RealtimePeer peer(&listener);
        peer.connect(RT::JString(L"127.0.0.1:5055"), "fuzz");
        peer.service();
        const int challenge = peer.getCore()->getChallenge();

        // Plays the server's part in two steps, each with its own service call, so the connection
        // is verified before the answer on channel 0 arrives. Both commands carry sequence number
        // 1, on different channels.
        Bytes verify = header(challenge, 1);
        Bytes body(kVerifyConnectSize - kCommandHeaderSize, 0);
        write16(body.data(), 1);
        appendCommand(verify, kVerifyConnect, kControlChannel, 1, body);
        sockets.incoming.push_back(verify);
        peer.service();
        Bytes answer = header(challenge, 1);
        appendCommand(answer, kSendReliable, 0, 1, Bytes{0xF3, 0x01});
        sockets.incoming.push_back(answer);
        peer.service();

        // 2,500 bytes become datagrams of 1200, 1200 and 100. Comparing size - at with 1200 keeps
        // the end within the input; an empty input queues nothing.
        for (std::size_t at = 0; at < size; at += 1200) {
            Bytes datagram(data + at, data + (size - at < 1200 ? size : at + 1200));
            // Only the four challenge bytes are overwritten, so the rest of the header stays
            // arbitrary. A piece too short for a header goes in unchanged.
            if (datagram.size() >= static_cast<std::size_t>(kDatagramHeaderSize))
                writeInt(datagram.data() + 8, challenge);
            sockets.incoming.push_back(std::move(datagram));
        }
        for (int pass = 0; pass < 4; ++pass) {
            peer.service();
            // The four passes run at 0, 700, 1400 and 2100 ms, and the disconnect follows at 2800.
            clock.ms += 700;
        }
        peer.disconnect();
        peer.service();
    }
    // Both globals point at objects on this stack frame, so they are cleared before it ends.
    RT::SocketSystem::install(nullptr);
    engine::platform::setClock(nullptr);
    return 0;
}
