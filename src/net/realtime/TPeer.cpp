/*
 * Carries messages over one TCP stream: outgoing ones are framed, queued and joined into one piece
 * per send pass, while received ones wait in a queue for dispatchIncomingCommands.
 * sendOutgoingCommands drives the sending side and looks for a failed stream, an overdue handshake
 * or send, and an unconnected socket before it sends frames. The in-progress flag goes up before
 * sendPackage, and onSendCommands lowers it. A receive failure is only noted in streamFailure, for
 * the next sendOutgoingCommands to report.
 */
#include "net/realtime/TPeer.h"

#include <cstring>

#include "engine/Platform.h"
#include "net/realtime/MessageCodec.h"
#include "net/realtime/RealtimeListener.h"
#include "net/realtime/TimeFunctions.h"

namespace RT {

namespace {
using engine::platform::LogLevel;
using engine::platform::logf;
using namespace TcpProtocol;
}  // namespace

// send overwrites bytes 1 to 6 with the real length and the two bytes after it, so their zeros
// here only hold the place.
const nByte TPeer::mTcpHeader[9] = {
    kFrameMarker, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, MessageCodec::kMarker, MessageCodec::kOperation};

TPeer::TPeer() { setConnection(std::make_unique<TConnect>(this)); }

TPeer::~TPeer() {
    // The connection was given a pointer to this peer, so it is stopped while the queues and the
    // rest of the peer still exist.
    connection().stopConnection();
    cleanup();
}

bool TPeer::startConnection(const char* address) {
    if (!connection().startConnection(address)) return false;
    // It leaves with the first send pass once the socket has connected.
    sendInit();
    setPeerState(kConnecting);
    return true;
}

void TPeer::connectService() { connection().service(); }

void TPeer::reset() {
    PeerBase::reset();
    outgoingFrames.clear();
    incomingMessages.clear();
    lastSendTime = getTimeMs();
    streamFailure = 0;
}

void TPeer::cleanup() {
    outgoingFrames.clear();
    incomingMessages.clear();
    streamFailure = 0;
    PeerBase::cleanup();
}

void TPeer::clearAllQueues() {
    outgoingFrames.clear();
    incomingMessages.clear();
}

// ---- outgoing

bool TPeer::serializeOperation(const OperationRequest& request, std::vector<nByte>& out, bool encrypt,
                               nByte messageType) {
    // The header's seven bytes come first, so send can later fill in the length without moving the
    // message. On failure the buffer is emptied, which leaves no bare header behind.
    out.assign(mTcpHeader, mTcpHeader + kFrameHeaderSize);
    if (PeerBase::serializeOperation(request, out, encrypt, messageType)) return true;
    out.clear();
    return false;
}

bool TPeer::send(nByte, const nByte* bytes, int length, nByte) {
    if (!bytes || length <= 0) return false;
    // The length includes the header, so 7 bytes would be a frame without a message and are
    // refused; 8 is the smallest that passes.
    if (length <= kFrameHeaderSize || length > kMaxFrameLength) {
        logf(LogLevel::Warn, "RT", "frame of %d bytes not sent: outside what the stream carries", length);
        return false;
    }
    std::vector<nByte> frame(bytes, bytes + length);
    writeFrameHeader(frame.data(), static_cast<std::uint32_t>(length));
    outgoingFrames.push_back(std::move(frame));
    reportQueueLength(kOutgoingReliableQueue, outgoingFrames.size());
    return true;
}

bool TPeer::sendInit() {
    nByte frame[kFrameHeaderSize + kInitMessageLength];
    std::memcpy(frame, mTcpHeader, kFrameHeaderSize);
    std::memcpy(frame + kFrameHeaderSize, getInitMessage(), kInitMessageLength);
    return send(UdpProtocol::kSendReliable, frame, sizeof frame, 0);
}

bool TPeer::sendPing() {
    nByte ping[kPingSize] = {kPingMarker};
    const int now = getTimeMs();
    UdpProtocol::writeInt(ping + 1, now);
    // Raised before the call: set afterwards, it would overwrite a completion that onSendCommands
    // reported from inside sendPackage.
    setSendInProgress(true);
    lastSendTime = now;
    const int result = connection().sendPackage(ping, kPingSize);
    // Without a socket nothing is under way, and a flag left up would hold back later passes until
    // the drain allowance ran out.
    if (result == RealtimeConnect::kNoSocket) setSendInProgress(false);
    return result != RealtimeConnect::kNoSocket && result != RealtimeConnect::kFailed;
}

// True means only that the ping was handed over; the server time comes with the answer, in
// readPingFromBuffer.
bool TPeer::fetchServerTimestamp() {
    if (peerState() == kDisconnected || peerState() == kDisconnecting) return false;
    return sendPing();
}

void TPeer::timeOut(const char* why) {
    logf(LogLevel::Warn, "RT", "connection timed out: %s", why);
    if (reportStatus(StatusCode::kTimeout)) onDisconnected();
}

void TPeer::sendOutgoingCommands() {
    if (peerState() == kDisconnected) return;
    if (streamFailure != 0) {
        // What arrived before the failure has been dispatched by now.
        const int status = streamFailure;
        // Cleared before the report, so a pass started from within it does not report the same
        // failure again.
        streamFailure = 0;
        if (reportStatus(status)) onDisconnected();
        return;
    }
    const int now = getTimeMs();
    const int elapsedTime = refreshElapsedTime();
    if (!isInitialized() && elapsedTime > limits().sentTimeAllowance) {
        timeOut("the server did not finish the handshake");
        return;
    }
    if (isSendInProgress()) {
        // lastSendTime is when this send began. The signed difference survives a clock wrap: now 5
        // against 4294967291 gives 10 ms.
        if (RT_Time_difference(now, lastSendTime) > limits().sentTimeAllowance) timeOut("a send did not drain");
        return;
    }
    // Frames wait until the socket has connected.
    if (connection().getConnectionState() != RealtimeConnect::kConnected) return;
    // Frames and pings both move lastSendTime, so a ping leaves only after a quiet interval; an
    // interval below 1 turns these pings off.
    if (outgoingFrames.empty()) {
        // Nothing to say for a while: a ping keeps the round-trip time fresh.
        if (peerState() == kConnected && limits().timePingInterval >= 1 &&
            RT_Time_difference(now, lastSendTime) > limits().timePingInterval)
            sendPing();
        return;
    }

    setSendInProgress(true);
    lastSendTime = now;
    // Every queued frame goes in this pass, in order, as one piece of the stream.
    std::vector<nByte> stream;
    // Adding up the sizes first lets the buffer be allocated once: frames of 19 and 30 bytes
    // reserve 49.
    std::size_t total = 0;
    for (const auto& frame : outgoingFrames) total += frame.size();
    stream.reserve(total);
    for (const auto& frame : outgoingFrames) stream.insert(stream.end(), frame.begin(), frame.end());
    // The joined copy now holds the bytes, and what the socket does not take stays with the
    // connection, so keeping the frames would send them twice.
    outgoingFrames.clear();
    const int result = connection().sendPackage(stream.data(), static_cast<int>(stream.size()));
    if (result == RealtimeConnect::kFailed || result == RealtimeConnect::kNoSocket) {
        if (reportStatus(StatusCode::kTimeout)) onDisconnected();
    }
}

// ---- connection

void TPeer::onConnectCallback(int error) {
    // Success needs no step here, because the next sendOutgoingCommands sees the connected socket
    // and sends the queued init frame.
    if (error == 0) return;
    // Back to disconnected, so the peer can connect again.
    stopConnection();
    reportStatus(StatusCode::kConnectFailed);
}

void TPeer::onSendCommands(int error) {
    setSendInProgress(false);
    if (error == 0) return;
    logf(LogLevel::Warn, "RT", "stream send failed");
    if (reportStatus(StatusCode::kTimeout)) onDisconnected();
}

void TPeer::disconnect() {
    // Since the state changes first, a repeated call ends here. Messages not yet dispatched are
    // dropped together with the unsent frames.
    if (peerState() == kDisconnected || peerState() == kDisconnecting) return;
    setPeerState(kDisconnecting);
    clearAllQueues();
    stopConnection();
    setDisconnectPending();
}

void TPeer::initCallback() {
    // Only a connecting peer moves on, so an init answer that comes after disconnect() cannot undo
    // kDisconnecting.
    if (peerState() == kConnecting) setPeerState(kConnected);
    PeerBase::initCallback();
}

// ---- incoming

void TPeer::onReceiveDataCallback(const nByte* bytes, int length, int error) {
    if (error != 0) {
        // The stream is stopped once what came before has been dispatched.
        streamFailure = connection().getLastError() == RealtimeConnect::kErrorStreamEnded
                            ? StatusCode::kServerDisconnect
                            : StatusCode::kReceiveFailed;
        return;
    }
    if (!bytes || length <= 0 || peerState() == kDisconnected) return;
    // readPingFromBuffer uses the elapsed time as the upper bound of a round trip, so it is
    // brought up to date first.
    refreshElapsedTime();
    if (bytes[0] == kPingMarker && length == kPingAnswerSize) {
        readPingFromBuffer(bytes);
        return;
    }
    // The unit was framed correctly, so only this message is lost and the stream can be read on.
    if (bytes[0] != MessageCodec::kMarker) {
        logf(LogLevel::Warn, "RT", "frame of %d bytes without the marker dropped", length);
        return;
    }
    incomingMessages.emplace_back(bytes, bytes + length);
    reportQueueLength(kIncomingReliableQueue, incomingMessages.size());
}

void TPeer::readPingFromBuffer(const nByte* bytes) {
    setLastServerSentTime(UdpProtocol::readInt(bytes + 1));
    // Bytes 1 to 4 hold the server's clock and bytes 5 to 8 our own, as sent in the ping. With now
    // at 10500 and 10420 echoed, the round trip is 80 ms; it is ignored if the connection is only
    // 60 ms old.
    const int echoed = UdpProtocol::readInt(bytes + 5);
    const int rtt = RT_Time_difference(getTimeMs(), echoed);
    if (rtt < 0 || rtt > timing().elapsedTime) {
        logf(LogLevel::Debug, "RT", "ping answer of no ping of this connection ignored");
        return;
    }
    // Read before the updates below, so both first-answer steps follow the same decision. The
    // first sample replaces the starting round-trip time instead of being averaged into it.
    const bool first = !timing().serverTimeAvailable;
    if (first) setRoundTripTime(rtt);
    updateRoundTripTimeAndVariance(rtt);
    if (first) takeServerTime(rtt);
}

bool TPeer::dispatchIncomingCommands() {
    if (incomingMessages.empty()) return false;
    // Out of the queue first: the listener may clear it.
    const std::vector<nByte> message = std::move(incomingMessages.front());
    incomingMessages.pop_front();
    return deserializeOperation(message.data(), static_cast<int>(message.size()));
}

}  // namespace RT
