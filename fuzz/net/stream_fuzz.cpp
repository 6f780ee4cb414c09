// Arbitrary bytes as the server's side of a TCP stream to a connected
// client: the unit reader across short reads, frames, pings, message
// dispatch and the stops for what cannot be framed. The first byte seeds how
// the rest is cut into reads, one or more to a service pass; the client runs
// on a socket stand-in and a fixed clock, stepped between passes so pings and
// time-outs run too.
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

namespace {

using Bytes = std::vector<unsigned char>;

class StandInSockets : public RT::SocketSystem {
public:
    // Each entry one read; an empty one would block.
    std::deque<Bytes> incoming;

    int openSocket(int, int, int, int& error) override {
        error = 0;
        return 100;
    }
    int setNonBlocking(int) override { return 0; }
    int connectSocket(int, const sockaddr_in&) override { return 0; }
    int pollWritable(int) override { return 1; }
    long sendBytes(int, const void*, std::size_t length, int& error) override {
        error = 0;
        return static_cast<long>(length);
    }
    long receiveBytes(int, void* buffer, std::size_t size, int& error) override {
        if (incoming.empty() || incoming.front().empty()) {
            if (!incoming.empty()) incoming.pop_front();
            error = EAGAIN;
            return -1;
        }
        Bytes& head = incoming.front();
        const std::size_t n = head.size() < size ? head.size() : size;
        std::memcpy(buffer, head.data(), n);
        if (n < head.size()) head.erase(head.begin(), head.begin() + static_cast<long>(n));
        else incoming.pop_front();
        error = 0;
        return static_cast<long>(n);
    }
    void closeSocket(int) override {}
    bool lookupHost(const char*, in_addr&) override { return false; }
};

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::platform::setLogSink([](engine::platform::LogLevel, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    StepClock clock;
    StandInSockets sockets;
    engine::platform::setClock(&clock);
    RT::SocketSystem::install(&sockets);
    {
        QuietListener listener;
        RT::RealtimePeer peer(&listener, true);
        peer.connect(RT::JString(L"127.0.0.1:4530"), "fuzz");
        peer.service();
        sockets.incoming.push_back(Bytes{0xFB, 0, 0, 0, 9, 0, 1, 0xF3, 0x01});
        peer.service();

        std::uint32_t cut = data[0] * 2654435761u + 1;
        for (std::size_t at = 1; at < size;) {
            cut = cut * 1103515245u + 12345u;
            const std::size_t piece = 1 + (cut >> 16) % 300;
            const std::size_t end = size - at < piece ? size : at + piece;
            sockets.incoming.emplace_back(data + at, data + end);
            if ((cut >> 8) & 1) sockets.incoming.emplace_back();  // the pass ends here
            at = end;
        }
        for (int pass = 0; pass < 64 && !sockets.incoming.empty(); ++pass) {
            peer.service();
            clock.ms += 300;
        }
        peer.service();
        peer.disconnect();
        peer.service();
    }
    RT::SocketSystem::install(nullptr);
    engine::platform::setClock(nullptr);
    return 0;
}
