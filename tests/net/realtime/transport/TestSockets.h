#pragma once

#include <netinet/in.h>

#include <deque>
#include <vector>

#include "net/realtime/SocketSystem.h"

namespace transporttest {

using Bytes = std::vector<unsigned char>;

// The client's socket seam for tests, installed for its lifetime. Scripted
// outcomes are used first, in order; after them an online instance makes the
// real calls and an offline one has no network at all (sends succeed,
// receives would block, connects succeed at once). Every datagram (or piece
// of a stream) the client sends is kept.
class TestSockets : public RT::SocketSystem {
public:
    explicit TestSockets(bool online);
    ~TestSockets() override;

    // The next receive answers these bytes (cut to what the buffer holds).
    void pushDatagram(const Bytes& datagram);
    // Bytes of a stream: receives take them as far as the buffer holds, the
    // rest stays for the next receive.
    void pushStream(const Bytes& bytes);
    // The next receive answers 0 bytes: the end of a stream.
    void pushStreamEnd();
    void pushReceiveWouldBlock();
    void pushReceiveError(int error);
    void pushSendWouldBlock();
    void pushSendError(int error);
    // The next send takes only the first n bytes.
    void pushSendPartial(std::size_t n);
    // The next connect checks find the socket not yet writable.
    void pushNotWritable(int times = 1);
    // The connect check's second connect answers this error.
    void pushConnectCheckError(int error);
    // Everything sent, joined: the client's side of a stream.
    Bytes sentStream() const;
    void failLookups(bool fail) { lookupFails_ = fail; }
    // Answer of every name lookup that does not fail.
    void setLookupAddress(in_addr address) { lookupAddress_ = address; }

    std::vector<Bytes> sent;
    int sendAttempts = 0;
    int opened = 0;
    int closed = 0;
    int connects = 0;
    int writableChecks = 0;
    int lastSocketType = 0;
    sockaddr_in lastConnect{};

    int openSocket(int family, int type, int protocol, int& error) override;
    int setNonBlocking(int socket) override;
    int connectSocket(int socket, const sockaddr_in& address) override;
    long sendBytes(int socket, const void* bytes, std::size_t length, int& error) override;
    long receiveBytes(int socket, void* buffer, std::size_t size, int& error) override;
    void closeSocket(int socket) override;
    int pollWritable(int socket) override;
    bool lookupHost(const char* host, in_addr& out) override;

private:
    struct Outcome {
        int error = 0;  // 0: the bytes are the datagram
        Bytes bytes;
        bool stream = false;
    };
    struct SendOutcome {
        int error = 0;  // 0: a partial send of partial bytes
        std::size_t partial = 0;
    };

    bool online_;
    std::deque<Outcome> receives_;
    std::deque<SendOutcome> sends_;
    int notWritable_ = 0;
    std::deque<int> connectCheckErrors_;
    bool lookupFails_ = false;
    in_addr lookupAddress_{};
    int nextFake_ = 1000;
};

}  // namespace transporttest
