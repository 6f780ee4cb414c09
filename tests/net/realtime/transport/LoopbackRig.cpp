/*
 * Drives the client, any further peers, an optional relay and the server from a single thread on a
 * hand-moved clock. The constructor starts the server, useRelay() may then put the relay in front
 * of it, and connect() dials whichever of the two serverAddress() names. After that everything
 * moves through step(), which compares traffic counters before and after a round to decide how far
 * time advances, so quiet waits pass quickly.
 */
#include "LoopbackRig.h"

#include <algorithm>
#include <string>

#include "net/realtime/KeyObject.h"

namespace transporttest {

bool RecordingHandler::handle(int peerId, RT::nByte operationCode, const RT::Hashtable& parameters,
                              devserver::OperationReply& reply) {
    // Recorded before the silent check, so unanswered operations show up in seen too.
    seen.push_back(Seen{peerId, operationCode, parameters});
    if (operationCode == kSilent) return false;
    reply.returnCode = 1;
    reply.parameters = operationCode == kBigAnswer ? blobParameters(bigAnswerBytes, 5) : parameters;
    return true;
}

LoopbackRig::LoopbackRig(devserver::DevServerOptions options, bool tcp_)
    : server(handler, options), peer(std::make_unique<RT::RealtimePeer>(&listener, tcp_)), tcp(tcp_) {
    server.start();
}

void LoopbackRig::useRelay(const testsupport::RelayFaults& faults) {
    relay = std::make_unique<testsupport::FaultyRelay>(server.port(), faults);
    relay->start();
}

std::wstring LoopbackRig::serverAddress() const {
    return L"127.0.0.1:" + std::to_wstring(relay ? relay->port() : server.port());
}

bool LoopbackRig::connect() {
    if (!peer->connect(RT::JString(serverAddress().c_str()), "VOSK_TEST")) return false;
    // Statuses from earlier connections lie before this index and cannot end the wait.
    const std::size_t before = listener.statuses.size();
    auto reported = [&](int status) {
        return std::find(listener.statuses.begin() + static_cast<std::ptrdiff_t>(before), listener.statuses.end(),
                         status) != listener.statuses.end();
    };
    return runUntil([&] { return reported(1024) || reported(1025) || reported(1023); }) && peer->getPeerState() == 3;
}

RT::RealtimePeer& LoopbackRig::newPeer(RecordingListener& otherListener) {
    // Each peer is held by pointer, so the returned reference stays valid when the vector grows.
    others.push_back(std::make_unique<RT::RealtimePeer>(&otherListener, tcp));
    return *others.back();
}

long LoopbackRig::activity() const {
    long sum = peer->getBytesIn() + peer->getBytesOut() + server.stats().datagramsIn + server.stats().datagramsOut +
               server.stats().framesIn + server.stats().framesOut;
    for (const auto& other : others) sum += other->getBytesIn() + other->getBytesOut();
    if (relay) sum += relay->counters().received + relay->counters().forwarded;
    return sum;
}

void LoopbackRig::step() {
    const long before = activity();
    peer->service(true);
    for (auto& other : others) other->service(true);
    if (relay) relay->pump();
    server.poll();
    // Equal sums mean nothing moved, because the counters only grow.
    clock.advance(activity() == before ? idleStepMs : busyStepMs);
}

bool LoopbackRig::runUntil(const std::function<bool()>& done, int maxSteps) {
    for (int i = 0; i < maxSteps; ++i) {
        if (done()) return true;
        step();
    }
    // Checks once more, since the last step may have met the condition.
    return done();
}

void LoopbackRig::run(int steps) {
    for (int i = 0; i < steps; ++i) step();
}

}  // namespace transporttest
