/*
 * Answers the client's socket calls from scripts, so a test decides what the network appears to
 * do. The push methods fill separate queues for receives, sends, writability checks and connect
 * errors, and the matching override uses up the front entry before it considers anything else.
 * With no entry left, the call goes to the base class when online, or gets a fixed answer when
 * offline. Along the way the overrides count calls and keep the sent bytes, which tests read
 * directly from the public fields.
 */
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
void TestSockets::pushStream(const Bytes& bytes) { receives_.push_back(Outcome{0, bytes, true}); }
void TestSockets::pushStreamEnd() { receives_.push_back(Outcome{0, {}, false}); }
void TestSockets::pushReceiveWouldBlock() { receives_.push_back(Outcome{EAGAIN, {}}); }
void TestSockets::pushReceiveError(int error) { receives_.push_back(Outcome{error, {}}); }
void TestSockets::pushSendWouldBlock() { sends_.push_back(SendOutcome{EAGAIN, 0}); }
void TestSockets::pushSendError(int error) { sends_.push_back(SendOutcome{error, 0}); }
void TestSockets::pushSendPartial(std::size_t n) { sends_.push_back(SendOutcome{0, n}); }
void TestSockets::pushNotWritable(int times) { notWritable_ += times; }
void TestSockets::pushConnectCheckError(int error) { connectCheckErrors_.push_back(error); }

Bytes TestSockets::sentStream() const {
    Bytes out;
    for (const Bytes& piece : sent) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

int TestSockets::openSocket(int family, int type, int protocol, int& error) {
    ++opened;
    lastSocketType = type;
    if (online_) return RT::SocketSystem::openSocket(family, type, protocol, error);
    error = 0;
    // Invented descriptors count up from 1000. The offline paths never hand them to the system, so
    // they need not be valid.
    return nextFake_++;
}

int TestSockets::setNonBlocking(int socket) { return online_ ? RT::SocketSystem::setNonBlocking(socket) : 0; }

int TestSockets::connectSocket(int socket, const sockaddr_in& address) {
    ++connects;
    lastConnect = address;
    // The error is held back until writability has been checked at least once, so the connect that
    // starts a connection does not use it up. The counter is never reset, so from then on the next
    // connect takes it.
    if (writableChecks > 0 && !connectCheckErrors_.empty()) {
        const int error = connectCheckErrors_.front();
        connectCheckErrors_.pop_front();
        return error;
    }
    return online_ ? RT::SocketSystem::connectSocket(socket, address) : 0;
}

int TestSockets::pollWritable(int socket) {
    ++writableChecks;
    if (notWritable_ > 0) {
        --notWritable_;
        return 0;
    }
    return online_ ? RT::SocketSystem::pollWritable(socket) : 1;
}

long TestSockets::sendBytes(int socket, const void* bytes, std::size_t length, int& error) {
    ++sendAttempts;
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (!sends_.empty()) {
        const SendOutcome outcome = sends_.front();
        sends_.pop_front();
        error = outcome.error;
        if (outcome.error) return -1;
        // A scripted size beyond the request is clamped, so a send of 10 bytes scripted for 50
        // reports and records 10.
        const std::size_t n = outcome.partial < length ? outcome.partial : length;
        sent.emplace_back(p, p + n);
        return static_cast<long>(n);
    }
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
        Outcome& head = receives_.front();
        error = head.error;
        if (head.error) {
            receives_.pop_front();
            return -1;
        }
        const std::size_t n = head.bytes.size() < size ? head.bytes.size() : size;
        if (n) std::memcpy(buffer, head.bytes.data(), n);
        // Only a stream entry with bytes left over stays queued: 10 bytes read through a 4-byte
        // buffer arrive as 4, 4 and 2. A datagram is removed after one receive and its excess is
        // lost, as with UDP. An empty entry copies nothing and returns 0.
        if (head.stream && n < head.bytes.size())
            head.bytes.erase(head.bytes.begin(), head.bytes.begin() + static_cast<long>(n));
        else receives_.pop_front();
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
