// Operation round trips between the client and the development server on
// 127.0.0.1, both in this process and pumped as fast as they go (no frame
// limit), in the clear and enciphered, against the floor of a plain UDP echo
// of the same sizes; a new connection up to its first answer, with and
// without the key exchange the game's connection makes first; the bytes a
// login-sized request and its answer put on the wire; and the run of 200
// operations, 8 in flight, through a relay losing 30% each way.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DevServer.h"
#include "EchoHandler.h"
#include "FaultyRelay.h"
#include "engine/Platform.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/PeerBase.h"
#include "net/realtime/RealtimeListener.h"
#include "net/realtime/RealtimePeer.h"
#include "net/realtime/ValueObject.h"

namespace {

using RT::Hashtable;
using RT::JString;

class CountingListener : public RT::RealtimeListener {
public:
    void debugReturn(RT::RealtimePeer_DebugLevel, const JString&) override {}
    void onOperationResponse(const RT::OperationResponse&) override { ++responses; }
    void onStatusChanged(int status) override {
        connected |= status == 1024;
        keyed |= status == 1048;
        keyFailed |= status == 1049;
    }
    void onEvent(const RT::EventData&) override {}
    long responses = 0;
    bool connected = false;
    bool keyed = false;
    bool keyFailed = false;
};

RT::KeyObject<RT::nByte> key(int k) { return RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(k)); }

// What the login request carries: e-mail, password, device and version
// texts, the request id; the credentials of other requests are about as long.
Hashtable loginParameters() {
    Hashtable t;
    t.put(key(1), RT::ValueObject<JString>(JString("commander.of.the.north@example.com")));
    t.put(key(2), RT::ValueObject<JString>(JString("correct horse battery staple")));
    t.put(key(3), RT::ValueObject<JString>(JString("Android 13; Pixel 7; build TQ3A.230805.001")));
    t.put(key(4), RT::ValueObject<JString>(JString("2.4.1")));
    t.put(key(5), RT::ValueObject<int>(1));
    t.put(key(90), RT::ValueObject<int>(1));
    return t;
}

struct Loopback {
    Loopback() : server(echo) {
        engine::platform::setLogLevel(engine::platform::LogLevel::Warn);
        server.start();
        const std::wstring address = L"127.0.0.1:" + std::to_wstring(server.port());
        peer.connect(JString(address.c_str()), "VOSK_BENCH");
        for (int i = 0; i < 100000 && !listener.connected; ++i) pump();
    }
    void pump() {
        peer.service(true);
        server.poll();
    }
    bool establishKey() {
        if (!peer.establishEncryption()) return false;
        for (int i = 0; i < 100000 && !listener.keyed && !listener.keyFailed; ++i) pump();
        return listener.keyed;
    }
    // One request out and its answer back.
    bool roundTrip(const RT::OperationRequest& request, bool encrypt = false) {
        const long before = listener.responses;
        if (!peer.opCustom(request, true, 0, encrypt)) return false;
        for (int i = 0; i < 100000; ++i) {
            pump();
            if (listener.responses != before) return true;
        }
        return false;
    }

    devserver::EchoHandler echo;
    devserver::DevServer server;
    CountingListener listener;
    RT::RealtimePeer peer{&listener};
};

void BM_RoundTrip(benchmark::State& state) {
    const bool encrypt = state.range(0) != 0;
    Loopback loop;
    if (!loop.listener.connected || (encrypt && !loop.establishKey())) {
        state.SkipWithError("no connection");
        return;
    }
    const RT::OperationRequest request(14, loginParameters());
    for (auto _ : state) {
        if (!loop.roundTrip(request, encrypt)) {
            state.SkipWithError("no answer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundTrip)->ArgName("enciphered")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A new connection from its connect to the answer of its first request: the
// init round trip and the request's, and with key_exchange the exchange's
// round trip in between (the game's connection, whose requests all go
// enciphered). The closing of each connection is not timed.
void BM_ConnectionToFirstAnswer(benchmark::State& state) {
    const bool exchange = state.range(0) != 0;
    engine::platform::setLogLevel(engine::platform::LogLevel::Warn);
    devserver::EchoHandler echo;
    devserver::DevServer server(echo);
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    const std::wstring address = L"127.0.0.1:" + std::to_wstring(server.port());
    const RT::OperationRequest request(5, loginParameters());
    for (auto _ : state) {
        CountingListener listener;
        RT::RealtimePeer peer(&listener);
        const auto pump = [&] {
            peer.service(true);
            server.poll();
        };
        peer.connect(JString(address.c_str()), "VOSK_BENCH");
        for (int i = 0; i < 100000 && !listener.connected; ++i) pump();
        bool ok = listener.connected;
        if (ok && exchange) {
            ok = peer.establishEncryption();
            for (int i = 0; ok && i < 100000 && !listener.keyed && !listener.keyFailed; ++i) pump();
            ok = ok && listener.keyed;
        }
        ok = ok && peer.opCustom(request, true, 0, exchange);
        for (int i = 0; ok && i < 100000 && listener.responses == 0; ++i) pump();
        if (!ok || listener.responses == 0) {
            state.SkipWithError("no answer");
            break;
        }
        state.PauseTiming();
        peer.disconnect();
        for (int i = 0; i < 100000 && (peer.getPeerState() != 0 || server.sessionCount() > 0); ++i) pump();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConnectionToFirstAnswer)->ArgName("key_exchange")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoginSizedRequestOnTheWire(benchmark::State& state) {
    Loopback loop;
    if (!loop.listener.connected) {
        state.SkipWithError("no connection");
        return;
    }
    const RT::OperationRequest request(5, loginParameters());
    const long outBefore = loop.peer.getBytesOut();
    const long inBefore = loop.peer.getBytesIn();
    const int datagramsBefore = loop.server.stats().datagramsIn + loop.server.stats().datagramsOut;
    for (auto _ : state) {
        if (!loop.roundTrip(request)) {
            state.SkipWithError("no answer");
            break;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes_out_per_round_trip"] = static_cast<double>(loop.peer.getBytesOut() - outBefore) / n;
    state.counters["bytes_in_per_round_trip"] = static_cast<double>(loop.peer.getBytesIn() - inBefore) / n;
    state.counters["datagrams_per_round_trip"] =
        static_cast<double>(loop.server.stats().datagramsIn + loop.server.stats().datagramsOut - datagramsBefore) / n;
}
BENCHMARK(BM_LoginSizedRequestOnTheWire)->Unit(benchmark::kMicrosecond);

// A non-blocking UDP socket on 127.0.0.1 with a free port.
int loopbackSocket(sockaddr_in& address) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, IPPROTO_UDP);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return -1;
    return s;
}

// The floor under BM_RoundTrip: one datagram of the request's size out, one
// of the answer's size back, no protocol and no values, on the same spinning
// non-blocking sockets.
void BM_PlainUdpEchoFloor(benchmark::State& state) {
    const std::size_t requestBytes = static_cast<std::size_t>(state.range(0));
    const std::size_t answerBytes = static_cast<std::size_t>(state.range(1));
    sockaddr_in clientAddress{}, serverAddress{};
    const int client = loopbackSocket(clientAddress);
    const int server = loopbackSocket(serverAddress);
    if (client < 0 || server < 0) {
        state.SkipWithError("no socket");
        return;
    }
    ::connect(client, reinterpret_cast<sockaddr*>(&serverAddress), sizeof serverAddress);
    std::vector<unsigned char> request(requestBytes, 7), answer(answerBytes, 9), buffer(2048);
    for (auto _ : state) {
        ::send(client, request.data(), request.size(), 0);
        sockaddr_in from{};
        socklen_t size = sizeof from;
        while (::recvfrom(server, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &size) < 0) {
        }
        ::sendto(server, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
        while (::recv(client, buffer.data(), buffer.size(), 0) < 0) {
        }
    }
    state.SetItemsProcessed(state.iterations());
    ::close(client);
    ::close(server);
}
// The login-sized request's datagram and its answer's, as BM_LoginSizedRequestOnTheWire counts them.
BENCHMARK(BM_PlainUdpEchoFloor)->Args({198, 189})->Unit(benchmark::kMicrosecond);

// The platform clock in whole milliseconds, stepped by the lossy run.
class StepClock : public engine::platform::Clock {
public:
    StepClock() { engine::platform::setClock(this); }
    ~StepClock() override { engine::platform::setClock(nullptr); }
    void advance(std::int64_t ms) { ms_ += ms; }
    std::int64_t now() const { return ms_; }
    double wallSeconds() override { return static_cast<double>(ms_) / 1000.0; }
    std::int64_t wallMilliseconds() override { return ms_; }
    double processSeconds() override { return static_cast<double>(ms_ - kStart) / 1000.0; }

private:
    static constexpr std::int64_t kStart = 1'700'000'000'000;
    std::int64_t ms_ = kStart;
};

// 200 operations, 8 in flight, through a relay that loses 30% of the
// datagrams each way, on a stepped clock: 1 ms a step in which something
// moved, 20 ms one in which nothing did. The time is the real time of the
// whole run; protocol_ms the clock time it took, resends the client's.
void BM_LossyRelayRun(benchmark::State& state) {
    constexpr int kRequests = 200;
    constexpr int kInFlight = 8;
    engine::platform::setLogLevel(engine::platform::LogLevel::Error);
    double protocolMs = 0, resends = 0;
    for (auto _ : state) {
        StepClock clock;
        devserver::EchoHandler echo;
        devserver::DevServerOptions options;
        options.limits.resendGiveUpMs = 600000;
        options.idleTimeoutMs = 600000;
        devserver::DevServer server(echo, options);
        server.start();
        testsupport::RelayFaults faults;
        faults.dropRate = 0.3;
        faults.seed = 20240611;
        testsupport::FaultyRelay relay(server.port(), faults);
        relay.start();
        CountingListener listener;
        RT::RealtimePeer peer(&listener);
        peer.setSentCountAllowance(60);
        peer.setSentTimeAllowance(600000);
        const std::wstring address = L"127.0.0.1:" + std::to_wstring(relay.port());
        peer.connect(JString(address.c_str()), "VOSK_BENCH");
        const auto activity = [&] {
            return peer.getBytesIn() + peer.getBytesOut() + relay.counters().received + relay.counters().forwarded;
        };
        const auto step = [&] {
            const long before = activity();
            peer.service(true);
            relay.pump();
            server.poll();
            clock.advance(activity() == before ? 20 : 1);
        };
        for (int i = 0; i < 100000 && !listener.connected; ++i) step();
        const std::int64_t start = clock.now();
        int sent = 0;
        for (int i = 0; i < 1000000 && listener.responses < kRequests; ++i) {
            while (sent < kRequests && sent < listener.responses + kInFlight) {
                Hashtable parameters;
                parameters.put(key(90), RT::ValueObject<int>(sent));
                peer.opCustom(RT::OperationRequest(static_cast<RT::nByte>(10 + sent % 50), parameters), true);
                ++sent;
            }
            step();
        }
        if (listener.responses < kRequests) {
            state.SkipWithError("not every answer came");
            break;
        }
        protocolMs += static_cast<double>(clock.now() - start);
        resends += peer.getCore()->getResendCount();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["protocol_ms"] = protocolMs / n;
    state.counters["resends"] = resends / n;
}
BENCHMARK(BM_LossyRelayRun)->Unit(benchmark::kMillisecond);

}  // namespace
