// Operation round trips between the client and the development server on
// 127.0.0.1, both in this process and pumped as fast as they go (no frame
// limit), and the bytes a login-sized request and its answer put on the wire.
#include <benchmark/benchmark.h>

#include <string>

#include "DevServer.h"
#include "EchoHandler.h"
#include "engine/Platform.h"
#include "net/realtime/KeyObject.h"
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
    void onStatusChanged(int status) override { connected |= status == 1024; }
    void onEvent(const RT::EventData&) override {}
    long responses = 0;
    bool connected = false;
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
    // One request out and its answer back.
    bool roundTrip(const RT::OperationRequest& request) {
        const long before = listener.responses;
        if (!peer.opCustom(request, true)) return false;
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
    Loopback loop;
    if (!loop.listener.connected) {
        state.SkipWithError("no connection");
        return;
    }
    const RT::OperationRequest request(14, loginParameters());
    for (auto _ : state) {
        if (!loop.roundTrip(request)) {
            state.SkipWithError("no answer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond);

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

}  // namespace
