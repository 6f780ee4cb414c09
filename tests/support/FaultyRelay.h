#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/Platform.h"

namespace testsupport {

// What the relay does to each datagram, decided with its own seeded random.
struct RelayFaults {
    double dropRate = 0;       // lost
    double duplicateRate = 0;  // delivered twice (each copy delayed on its own)
    double delayRate = 0;      // held back, so later datagrams overtake it
    int maxDelayMs = 0;        // a held datagram waits 1 to maxDelayMs ms
    std::uint64_t seed = 1;
};

struct RelayCounters {
    int received = 0;
    int forwarded = 0;
    int dropped = 0;
    int duplicated = 0;
    int delayed = 0;
};

// A UDP relay on 127.0.0.1 between one client and a server: the client
// sends to port(); the relay forwards to the server and back to the last
// client address it heard from. Time is the platform's wall clock, so tests
// step it with their injected clock. Nothing happens outside pump().
class FaultyRelay {
public:
    FaultyRelay(std::uint16_t serverPort, RelayFaults faults);
    ~FaultyRelay();
    FaultyRelay(const FaultyRelay&) = delete;
    FaultyRelay& operator=(const FaultyRelay&) = delete;

    bool start();
    std::uint16_t port() const { return port_; }
    // Takes every waiting datagram from both sides and forwards the ones due.
    // Answers how many datagrams it received or forwarded.
    int pump();
    // Datagrams held for later.
    int held() const { return static_cast<int>(held_.size()); }
    const RelayCounters& counters() const { return counters_; }
    void setFaults(const RelayFaults& faults) { faults_ = faults; }
    // Sees every datagram the relay receives, before its fate is decided.
    using Tap = std::function<void(bool toServer, const unsigned char* data, std::size_t length)>;
    void setTap(Tap tap) { tap_ = std::move(tap); }

private:
    struct Held {
        std::int64_t due;
        std::uint64_t order;
        bool toServer;
        std::vector<unsigned char> bytes;
    };

    double chance();
    void schedule(bool toServer, const unsigned char* data, std::size_t length, std::int64_t now);
    int receiveFrom(int socket, bool toServer, std::int64_t now);
    void forward(const Held& datagram);

    std::uint16_t serverPort_;
    RelayFaults faults_;
    engine::platform::SeededRandom random_;
    int front_ = -1;  // faces the client
    int back_ = -1;   // faces the server
    std::uint16_t port_ = 0;
    bool haveClient_ = false;
    unsigned char clientAddress_[16] = {};
    std::uint64_t order_ = 0;
    std::vector<Held> held_;
    RelayCounters counters_;
    Tap tap_;
};

}  // namespace testsupport
