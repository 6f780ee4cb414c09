/*
 * Drives one non-blocking socket for its owning peer. startConnection() resolves the address and
 * begins connecting, and service(), called repeatedly, finishes the connect, completes sends and
 * reads what has arrived, reporting each result through the owner's callbacks. At most one package
 * waits for the socket at a time, in a buffer of its own. connectionState and sendState carry the
 * progress between passes; both are changed before the owner is called, as a callback may stop or
 * restart the connection. All socket calls go through SocketSystem::current().
 */
#include "net/realtime/RealtimeConnect.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

#include "engine/Platform.h"
#include "net/realtime/PeerBase.h"
#include "net/realtime/SocketSystem.h"

namespace RT {

// Counts initialized instances; at 0xFFFF initialize() refuses, so the 16-bit count cannot wrap to
// 0.
std::uint16_t RealtimeConnect::mInstanceCount = 0;

namespace {
using engine::platform::LogLevel;
using engine::platform::logf;

// Accepts plain digits from 1 to 65535, with no sign or spaces. Checking the range at each digit
// stops "70000" at its fifth digit and keeps a long string from overflowing value.
bool parsePort(const char* text, int& port) {
    if (!*text) return false;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 65535) return false;
    }
    port = static_cast<int>(value);
    return port != 0;
}
}  // namespace

// The result of initialize() is not lost: if it fails, initialized stays false and
// startConnection() refuses.
RealtimeConnect::RealtimeConnect(PeerBase* owner_) : owner(owner_) { initialize(); }

RealtimeConnect::~RealtimeConnect() {
    if (socketHandle >= 0) stopConnection();
    deinitialize();
}

int RealtimeConnect::initialize() {
    if (mInstanceCount == 0xFFFF) return -2;
    ++mInstanceCount;
    initialized = true;
    return 0;
}

// The flag makes a second call harmless, so the count drops once per instance.
void RealtimeConnect::deinitialize() {
    if (!initialized) return;
    --mInstanceCount;
    initialized = false;
}

bool RealtimeConnect::startConnection(const char* address) {
    // Set in advance, so a failure up to creating the socket leaves this state and the next
    // service() reports it to the owner. The later failures set kIdle, and there only the return
    // value tells.
    connectionState = kStartFailed;
    if (!initialized) {
        lastError = kErrorOther;
        return false;
    }
    if (!address || !*address || address[0] == ':') {
        logf(LogLevel::Warn, "RT", "bad server address \"%s\"", address ? address : "");
        lastError = kErrorInvalidAddress;
        return false;
    }
    std::string host = address;
    int port = getDefaultPort();
    // The text after the last colon is the port: "host:4000" gives host and 4000. "host:" is
    // refused, while "host" alone takes the default port.
    if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        if (!parsePort(host.c_str() + colon + 1, port)) {
            logf(LogLevel::Warn, "RT", "bad server address \"%s\": no valid port", address);
            lastError = kErrorInvalidAddress;
            return false;
        }
        host.erase(colon);
    }

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    SocketSystem& sockets = SocketSystem::current();
    // A dotted IPv4 address is parsed directly; other text goes to a host lookup.
    if (::inet_pton(AF_INET, host.c_str(), &target.sin_addr) != 1 &&
        !sockets.lookupHost(host.c_str(), target.sin_addr)) {
        logf(LogLevel::Warn, "RT", "server host \"%s\" did not resolve", host.c_str());
        lastError = kErrorSocket;
        return false;
    }

    if (socketHandle < 0) {
        socketHandle = socket();
        if (socketHandle < 0) {
            lastError = kErrorSocket;
            return false;
        }
    }
    if (sockets.setNonBlocking(socketHandle) != 0) {
        closeSocket();
        connectionState = kIdle;
        lastError = kErrorSocket;
        return false;
    }
    const int error = sockets.connectSocket(socketHandle, target);
    // On a non-blocking socket these codes mean the connect is still going on; service() completes
    // it through checkConnection().
    if (error != 0 && error != EINPROGRESS && error != EWOULDBLOCK && error != EAGAIN) {
        closeSocket();
        lastError = (error == ENETDOWN || error == ENETUNREACH) ? kErrorNetworkDown : kErrorOther;
        connectionState = kIdle;
        return false;
    }
    lastError = kErrorNone;
    connectionState = kConnecting;
    serverSocketAddress = target;
    return true;
}

void RealtimeConnect::service() {
    switch (connectionState) {
        case kIdle: return;
        case kConnecting:
            if (checkConnection()) {
                connectionState = kConnected;
                owner->onConnectCallback(0);
                // The callback may have stopped the connection. Otherwise the same pass goes on to
                // sending and receiving.
                if (connectionState != kConnected) return;
                break;
            }
            if (connectionState != kStartFailed) return;
            [[fallthrough]];
        case kStartFailed:
            // Back to idle before the call, so the failure is reported once and a connect begun
            // inside the callback keeps its own state.
            connectionState = kIdle;
            if (lastError == kErrorNone) lastError = kErrorOther;
            owner->onConnectCallback(-1);
            return;
        default: break;
    }

    switch (sendState) {
        case kSendFinished:
            lastError = kErrorNone;
            // Reset before the callback, because the owner may send its next package from there
            // and that call sets sendState anew.
            sendState = kSendIdle;
            owner->onSendCommands(0);
            break;
        case kSendFailedState:
            if (lastError == kErrorNone) lastError = kErrorOther;
            sendState = kSendIdle;
            // The owner stops the connection.
            owner->onSendCommands(-1);
            break;
        case kSendWaiting: {
            const int result = sendPending();
            if (result != kWouldBlock) {
                sendState = kSendIdle;
                owner->onSendCommands(result == kSent ? 0 : -1);
            }
            break;
        }
        default: break;
    }

    // A callback may end the connection, or end it and start another.
    for (int i = 0; i < kMaxReceivesPerPass && connectionState == kConnected; ++i) {
        int length = 0;
        // The loop ends when nothing is waiting, on an error, or at the cap, so a steady stream of
        // datagrams cannot hold the pass forever.
        const int result = recvBuffer(receiveBuffer, length);
        if (result == kSent) {
            owner->onReceiveDataCallback(receiveBuffer.get(), length, 0);
        } else if (result == kFailed) {
            owner->onReceiveDataCallback(receiveBuffer.get(), 0, -1);
            break;
        } else {
            break;
        }
    }
}

// Completion is reported by a later service() pass, even when the bytes leave at once and kSent is
// returned. An empty package also returns kSent but changes no state, so no callback follows it.
int RealtimeConnect::sendPackage(const nByte* bytes, int length) {
    if (socketHandle < 0) return kNoSocket;
    if (sendState == kSendWaiting) return kWouldBlock;
    if (!bytes || length <= 0) return kSent;
    const int result = sendBuffer(bytes, length);
    if (result == kWouldBlock) {
        // The bytes are copied because the caller's buffer need not outlive this call. The buffer
        // is replaced only when too small and is otherwise reused.
        if (pendingCapacity < length) {
            pendingData = std::make_unique<nByte[]>(static_cast<std::size_t>(length));
            pendingCapacity = length;
        }
        std::memcpy(pendingData.get(), bytes, static_cast<std::size_t>(length));
        pendingLength = length;
        sendState = kSendWaiting;
        return kPending;
    }
    sendState = result == kSent ? kSendFinished : kSendFailedState;
    return result == kSent ? kSent : kFailed;
}

int RealtimeConnect::sendPending() { return sendBuffer(pendingData.get(), pendingLength); }

void RealtimeConnect::stopConnection() {
    connectionState = kIdle;
    // A datagram of the old connection must not leave on the next one.
    sendState = kSendIdle;
    pendingLength = 0;
    closeSocket();
}

// The handle becomes -1, which makes a repeated call do nothing and lets startConnection() create
// a new socket.
void RealtimeConnect::closeSocket() {
    if (socketHandle < 0) return;
    SocketSystem::current().closeSocket(socketHandle);
    socketHandle = -1;
}

bool RealtimeConnect::wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS; }

int RealtimeConnect::sendError(int error) {
    switch (error) {
        case EMSGSIZE: return kErrorTooLong;
        case ENETDOWN: return kErrorNetworkDown;
        case ENOTCONN: return kErrorNotConnected;
        default: return kErrorOther;
    }
}

int RealtimeConnect::sendBuffer(const nByte* bytes, int length) {
    int error = 0;
    const long sent = SocketSystem::current().sendBytes(socketHandle, bytes, static_cast<std::size_t>(length), error);
    if (sent < 0) {
        if (wouldBlock(error)) {
            lastError = kErrorNone;
            return kWouldBlock;
        }
        lastError = sendError(error);
        return kFailed;
    }
    // A package counts as sent only when whole; a partial send is a failure and is left out of
    // bytesOut.
    if (sent != length) {
        lastError = kErrorOther;
        return kFailed;
    }
    bytesOut += length;
    lastError = kErrorNone;
    return kSent;
}

// kSent here means a datagram was received. An empty one counts too, with length 0, and is passed
// on to the owner.
int RealtimeConnect::recvBuffer(nByte* buffer, int size, int& length) {
    int error = 0;
    const long got = SocketSystem::current().receiveBytes(socketHandle, buffer, static_cast<std::size_t>(size), error);
    if (got < 0) {
        length = 0;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            lastError = kErrorNone;
            return kWouldBlock;
        }
        lastError = (error == ENETDOWN || error == ECONNREFUSED) ? kErrorNetworkDown : kErrorOther;
        return kFailed;
    }
    // A stand-in socket may claim more than fits; the datagram is cut as the kernel cuts it.
    length = got > size ? size : static_cast<int>(got);
    bytesIn += length;
    lastError = kErrorNone;
    return kSent;
}

}  // namespace RT
