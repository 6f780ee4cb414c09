/*
 * Forwards each socket call to the operating system and turns its errno into a return value or an
 * out parameter straight after the call, before anything else can overwrite it. Callers reach it
 * through current(), which picks the installed replacement or else the BSD object.
 */
#include "net/realtime/SocketSystem.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace RT {
namespace {
SocketSystem bsdSockets;
// A plain pointer without a lock: install a system before other threads use sockets, and keep it
// alive until another one or null replaces it.
SocketSystem* installed = nullptr;
}  // namespace

int SocketSystem::openSocket(int family, int type, int protocol, int& error) {
    const int s = ::socket(family, type, protocol);
    error = s < 0 ? errno : 0;
    return s;
}

int SocketSystem::setNonBlocking(int socket) {
    const int flags = ::fcntl(socket, F_GETFL, 0);
    // Adds O_NONBLOCK to the flags already set; writing it alone would clear the others.
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
    return 0;
}

int SocketSystem::connectSocket(int socket, const sockaddr_in& address) {
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
    return errno;
}

long SocketSystem::sendBytes(int socket, const void* bytes, std::size_t length, int& error) {
    // Without MSG_NOSIGNAL, a send on a stream the other side has closed would raise SIGPIPE,
    // which ends the process by default; with it the send fails with EPIPE.
    const long sent = ::send(socket, bytes, length, MSG_NOSIGNAL);
    error = sent < 0 ? errno : 0;
    return sent;
}

long SocketSystem::receiveBytes(int socket, void* buffer, std::size_t size, int& error) {
    // A result of 0 is no error: on a stream it means the other side has closed.
    const long got = ::recv(socket, buffer, size, 0);
    error = got < 0 ? errno : 0;
    return got;
}

void SocketSystem::closeSocket(int socket) { ::close(socket); }

int SocketSystem::pollWritable(int socket) {
    pollfd check{socket, POLLOUT, 0};
    // The timeout of 0 makes this a check, not a wait. An interrupted check counts as not ready
    // yet, so the caller simply asks again.
    const int ready = ::poll(&check, 1, 0);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    // An error or hang-up is ready too: connecting again tells which.
    return ready > 0 ? 1 : 0;
}

bool SocketSystem::lookupHost(const char* host, in_addr& out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in address;
            // Copied out rather than read through a cast pointer, which keeps clear of alignment
            // and aliasing rules.
            std::memcpy(&address, a->ai_addr, sizeof address);
            out = address.sin_addr;
            ok = true;
            break;
        }
    }
    ::freeaddrinfo(found);
    return ok;
}

SocketSystem& SocketSystem::current() { return installed ? *installed : bsdSockets; }

void SocketSystem::install(SocketSystem* system) { installed = system; }

}  // namespace RT
