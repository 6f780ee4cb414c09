#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "DevServer.h"
#include "FaultyRelay.h"
#include "TransportSupport.h"

namespace transporttest {

// Echoes like the development server's test handler and records what it was
// asked, in order. Operation kBigAnswer answers bigAnswerBytes of parameters;
// operation kSilent is never answered.
class RecordingHandler : public devserver::OperationHandler {
public:
    static constexpr RT::nByte kBigAnswer = 200;
    static constexpr RT::nByte kSilent = 201;

    bool handle(int peerId, RT::nByte operationCode, const RT::Hashtable& parameters,
                devserver::OperationReply& reply) override;

    struct Seen {
        int peerId;
        RT::nByte code;
        RT::Hashtable parameters;
    };
    std::vector<Seen> seen;
    std::size_t bigAnswerBytes = 200 * 1024;
};

// The client and the development server in-process on 127.0.0.1, optionally
// with the faulty relay between them, all driven by hand on the injected
// clock: each step services the client, pumps the relay and polls the
// server; a step in which nothing moved advances the clock by idleStepMs,
// any other by busyStepMs.
class LoopbackRig {
public:
    // tcp: the client speaks the TCP variant, to the server's TCP listener.
    explicit LoopbackRig(devserver::DevServerOptions options = {}, bool tcp = false);

    // Puts the relay between client and server; call before connect().
    void useRelay(const testsupport::RelayFaults& faults);
    // Connects the client and steps until it reports 1024 (or gives up).
    bool connect();
    // Steps until done() holds or maxSteps have passed.
    bool runUntil(const std::function<bool()>& done, int maxSteps = 20000);
    // Steps n times.
    void run(int steps);
    // Another client of the rig's transport, stepped with the first;
    // listener must outlive the rig.
    RT::RealtimePeer& newPeer(RecordingListener& listener);
    std::wstring serverAddress() const;

    MsClock clock;
    RecordingHandler handler;
    devserver::DevServer server;
    std::unique_ptr<testsupport::FaultyRelay> relay;
    RecordingListener listener;
    std::unique_ptr<RT::RealtimePeer> peer;
    std::vector<std::unique_ptr<RT::RealtimePeer>> others;
    int busyStepMs = 1;
    int idleStepMs = 20;
    bool tcp;

private:
    long activity() const;
    void step();
};

}  // namespace transporttest
