#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

namespace RT {

using nByte = unsigned char;
class PeerBase;

// The socket layer under the connection core: resolves the server address,
// opens a non-blocking socket, connects it, sends and receives whole
// datagrams (or, for a stream, whole units of it) and reports every outcome
// to its owner from its service pass. It never blocks, the name lookup of a
// connection attempt excepted.
class RealtimeConnect {
public:
    // lastError values.
    static constexpr int kErrorNone = 0;
    static constexpr int kErrorOther = -1;
    static constexpr int kErrorSocket = 1;  // no address or no socket
    static constexpr int kErrorNoMemory = 2;
    static constexpr int kErrorInvalidAddress = 14;
    static constexpr int kErrorNetworkDown = 534;  // or connection refused
    static constexpr int kErrorTooLong = 539;
    static constexpr int kErrorNotConnected = 540;
    // Streams only: the server closed it, or it held what cannot be framed.
    static constexpr int kErrorStreamEnded = 541;
    static constexpr int kErrorBadStream = 542;

    // Answers of sendPackage, sendBuffer and recvBuffer.
    static constexpr int kSent = 0;
    static constexpr int kPending = 1;
    static constexpr int kNoSocket = 10;
    static constexpr int kWouldBlock = 32;
    static constexpr int kFailed = -1;

    enum ConnectionState { kIdle = 0, kConnecting = 1, kStartFailed = 2, kConnected = 3 };
    enum SendState { kSendIdle = 0, kSendWaiting = 1, kSendFinished = 2, kSendFailedState = 3 };

    explicit RealtimeConnect(PeerBase* owner);
    virtual ~RealtimeConnect();
    RealtimeConnect(const RealtimeConnect&) = delete;
    RealtimeConnect& operator=(const RealtimeConnect&) = delete;

    // address: host, or host ':' port. True when the socket is connecting; a
    // failure that leaves connectionState at 2 is reported by the next service.
    bool startConnection(const char* address);
    // Reports the connection and send outcomes, then receives what waits.
    void service();
    // One datagram; the owner hears the outcome in the next service pass.
    virtual int sendPackage(const nByte* bytes, int length);
    virtual void stopConnection();

    // One receive into buffer (at most size bytes) and one send.
    int recvBuffer(nByte* buffer, int size, int& length);
    int sendBuffer(const nByte* bytes, int length);

    int getBytesIn() const { return bytesIn; }
    int getBytesOut() const { return bytesOut; }
    int getLastError() const { return lastError; }
    int getConnectionState() const { return connectionState; }
    int getSendState() const { return sendState; }
    int getSocketHandle() const { return socketHandle; }
    const sockaddr_in& getServerSocketAddress() const { return serverSocketAddress; }

    static std::uint16_t getInstanceCount() { return mInstanceCount; }

    // A flood of datagrams is taken over several passes.
    static constexpr int kMaxReceivesPerPass = 256;

protected:
    virtual int socket() = 0;
    virtual int getDefaultPort() const = 0;
    // Whether the connection is usable; a check that finds it failed sets
    // connectionState to kStartFailed, which reports it.
    virtual bool checkConnection() = 0;
    // Receives one datagram into bytes, a buffer of the transport's size that
    // it makes when bytes holds none and that is kept for every later receive.
    virtual int recvBuffer(std::unique_ptr<nByte[]>& bytes, int& length) = 0;
    // Sends again what would have blocked: kSent once it has all gone,
    // kWouldBlock while some waits, kFailed.
    virtual int sendPending();

    // A send's errno: whether it only would have blocked, and its lastError otherwise.
    static bool wouldBlock(int error);
    static int sendError(int error);

    int initialize();
    void deinitialize();
    void closeSocket();

    PeerBase* owner;
    int lastError = kErrorNone;
    int socketHandle = -1;
    int connectionState = kIdle;
    int sendState = kSendIdle;
    std::unique_ptr<nByte[]> receiveBuffer;
    std::unique_ptr<nByte[]> pendingData;
    int pendingCapacity = 0;
    int pendingLength = 0;
    int bytesOut = 0;
    int bytesIn = 0;
    sockaddr_in serverSocketAddress{};

private:
    static std::uint16_t mInstanceCount;
    bool initialized = false;
};

}  // namespace RT
