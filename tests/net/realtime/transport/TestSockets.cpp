#include "TestSockets.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

namespace transporttest {

TestSockets::TestSockets(bool online) : online_(online) {
    lookupAddress_.s_addr = htonl(INADDR_LOOPBACK);
    RT::SocketSystem::install(this);
}

TestSockets::~TestSockets() { RT::SocketSystem::install(nullptr); }

void TestSockets::pushDatagram(const Bytes& datagram) { receives_.push_back(Outcome{0, datagram}); }
void TestSockets::pushReceiveWouldBlock() { receives_.push_back(Outcome{EAGAIN, {}}); }
void TestSockets::pushReceiveError(int error) { receives_.push_back(Outcome{error, {}}); }
void TestSockets::pushSendWouldBlock() { sends_.push_back(EAGAIN); }
void TestSockets::pushSendError(int error) { sends_.push_back(error); }

int TestSockets::openSocket(int family, int type, int protocol, int& error) {
    ++opened;
    if (online_) return RT::SocketSystem::openSocket(family, type, protocol, error);
    error = 0;
    return nextFake_++;
}

int TestSockets::setNonBlocking(int socket) { return online_ ? RT::SocketSystem::setNonBlocking(socket) : 0; }

int TestSockets::connectSocket(int socket, const sockaddr_in& address) {
    ++connects;
    lastConnect = address;
    return online_ ? RT::SocketSystem::connectSocket(socket, address) : 0;
}

long TestSockets::sendBytes(int socket, const void* bytes, std::size_t length, int& error) {
    ++sendAttempts;
    if (!sends_.empty()) {
        error = sends_.front();
        sends_.pop_front();
        return -1;
    }
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (online_) {
        const long result = RT::SocketSystem::sendBytes(socket, bytes, length, error);
        if (result >= 0) sent.emplace_back(p, p + length);
        return result;
    }
    sent.emplace_back(p, p + length);
    error = 0;
    return static_cast<long>(length);
}

long TestSockets::receiveBytes(int socket, void* buffer, std::size_t size, int& error) {
    if (!receives_.empty()) {
        Outcome outcome = std::move(receives_.front());
        receives_.pop_front();
        error = outcome.error;
        if (outcome.error) return -1;
        const std::size_t n = outcome.bytes.size() < size ? outcome.bytes.size() : size;
        if (n) std::memcpy(buffer, outcome.bytes.data(), n);
        return static_cast<long>(n);
    }
    if (online_) return RT::SocketSystem::receiveBytes(socket, buffer, size, error);
    error = EAGAIN;
    return -1;
}

void TestSockets::closeSocket(int socket) {
    ++closed;
    if (online_) RT::SocketSystem::closeSocket(socket);
}

bool TestSockets::lookupHost(const char*, in_addr& out) {
    if (lookupFails_) return false;
    out = lookupAddress_;
    return true;
}

}  // namespace transporttest
