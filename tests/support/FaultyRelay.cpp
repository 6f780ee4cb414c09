/*
 * Relays UDP datagrams between a client and a server over two non-blocking loopback sockets,
 * losing, repeating or delaying some by seeded random draws. Each pump() drains the client side,
 * then the server side, into one held list, sorts that list by due time and sends what is due.
 * start() must have succeeded first, and replies can go out only once a client datagram has
 * supplied the return address.
 */
#include "FaultyRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace testsupport {
namespace {

// Port 0 lets the system pick a free port, which getsockname then reads back into `bound`; on
// failure `bound` is left untouched.
int openLoopbackSocket(std::uint16_t port, std::uint16_t& bound) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t size = sizeof address;
    // Non-blocking mode is what ends the receive loop: with nothing waiting, recvfrom returns -1
    // instead of stalling the test.
    if (::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL, 0) | O_NONBLOCK) < 0 ||
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(s);
        return -1;
    }
    bound = ntohs(address.sin_port);
    return s;
}

}  // namespace

FaultyRelay::FaultyRelay(std::uint16_t serverPort, RelayFaults faults)
    : serverPort_(serverPort), faults_(faults), random_(faults.seed) {}

FaultyRelay::~FaultyRelay() {
    if (front_ >= 0) ::close(front_);
    if (back_ >= 0) ::close(back_);
}

bool FaultyRelay::start() {
    std::uint16_t unused = 0;
    front_ = openLoopbackSocket(0, port_);
    back_ = openLoopbackSocket(0, unused);
    // A socket that did open stays in its member, and the destructor closes it.
    if (front_ < 0 || back_ < 0) return false;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(serverPort_);
    // Connecting a UDP socket sends nothing; it fixes the peer, so forward() can use plain send().
    return ::connect(back_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
}

// Scales by 2^32: a draw of 2147483648 gives 0.5. Callers compare with a strict less-than, so a
// rate of 0 never fires.
double FaultyRelay::chance() { return random_.next() / 4294967296.0; }

void FaultyRelay::schedule(bool toServer, const unsigned char* data, std::size_t length, std::int64_t now) {
    std::int64_t due = now;
    if (faults_.maxDelayMs > 0 && chance() < faults_.delayRate) {
        // With maxDelayMs 20, a draw of 45 gives 1 + 45 % 20 = 6 ms.
        due += 1 + static_cast<std::int64_t>(random_.next() % static_cast<std::uint32_t>(faults_.maxDelayMs));
        ++counters_.delayed;
    }
    held_.push_back(Held{due, order_++, toServer, std::vector<unsigned char>(data, data + length)});
}

int FaultyRelay::receiveFrom(int socket, bool toServer, std::int64_t now) {
    int moved = 0;
    unsigned char buffer[2048];
    // Bounded: a pass takes what waits now, not a flood that keeps coming.
    for (int i = 0; i < 4096; ++i) {
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const long got = ::recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 0) break;
        ++moved;
        ++counters_.received;
        if (toServer) {
            std::memcpy(clientAddress_, &from, sizeof from);
            haveClient_ = true;
        }
        if (tap_) tap_(toServer, buffer, static_cast<std::size_t>(got));
        // The order of draws (drop, delay, duplicate, the copy's delay) decides what a seed
        // produces; reordering them changes every seeded run.
        if (chance() < faults_.dropRate) {
            ++counters_.dropped;
            continue;
        }
        schedule(toServer, buffer, static_cast<std::size_t>(got), now);
        if (chance() < faults_.duplicateRate) {
            ++counters_.duplicated;
            schedule(toServer, buffer, static_cast<std::size_t>(got), now);
        }
    }
    return moved;
}

void FaultyRelay::forward(const Held& datagram) {
    if (datagram.toServer) {
        ::send(back_, datagram.bytes.data(), datagram.bytes.size(), 0);
    } else if (haveClient_) {
        ::sendto(front_, datagram.bytes.data(), datagram.bytes.size(), 0,
                 reinterpret_cast<const sockaddr*>(clientAddress_), sizeof(sockaddr_in));
    }
    ++counters_.forwarded;
}

int FaultyRelay::pump() {
    if (front_ < 0 || back_ < 0) return 0;
    const std::int64_t now = engine::platform::wallMilliseconds();
    int moved = receiveFrom(front_, true, now) + receiveFrom(back_, false, now);
    // Equal due times keep arrival order. At time 102, a datagram due at 100 goes out while an
    // earlier arrival due at 105 stays held.
    std::stable_sort(held_.begin(), held_.end(),
                     [](const Held& a, const Held& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    std::size_t due = 0;
    while (due < held_.size() && held_[due].due <= now) forward(held_[due++]);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(due));
    // A datagram received and forwarded in the same pass counts twice here.
    return moved + static_cast<int>(due);
}

}  // namespace testsupport
