/*
 * Runs one peer's connection on top of a transport that supplies the queues and the sending.
 * connect() resets the state and builds the init message; service() then drives the socket, lets
 * messages come up through deserializeOperation(), checks the key exchange's time and sends.
 * opCustom() frames requests for the transport's send(), and the key exchange takes the same path
 * as an internal operation. Callbacks may end or replace the connection, so reset() and cleanup()
 * bump generation_, and reportStatus() tells its caller whether the connection outlived the call.
 */
#include "net/realtime/PeerBase.h"

#include <openssl/crypto.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/Platform.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/MessageCodec.h"
#include "net/realtime/RealtimePlatformLayer.h"
#include "net/realtime/RealtimeListener.h"
#include "net/realtime/TimeFunctions.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/UdpProtocol.h"
#include "net/realtime/ValueObject.h"

namespace RT {

int PeerBase::peerCount = 0;

namespace {
using engine::platform::LogLevel;
using engine::platform::logf;

// Marker, init type, then seven fixed bytes; the application id follows.
constexpr nByte kInitHeader[9] = {0xF3, 0x00, 0x01, 0x06, 0x01, 0x03, 0x00, 0x03, 0x07};
}  // namespace

PeerBase::PeerBase() {
    ++peerCount;
    std::memcpy(initMessage_, kInitHeader, sizeof kInitHeader);
}

PeerBase::~PeerBase() {
    forgetKeys();
    --peerCount;
}

// The casts keep the low 32 bits, so the value wraps and can be negative. Compare two readings
// through RT_Time_difference, not with a plain less-than.
int PeerBase::getTimeMs() { return static_cast<int>(static_cast<std::uint32_t>(engine::platform::wallMilliseconds())); }

// reset() leaves limits and callbacks alone, so settings made before connecting hold for the new
// connection.
bool PeerBase::connect(const wchar_t* address, const nByte* appId) {
    if (!address || session_.peerState != kDisconnected) return false;
    reset();
    session_.serverAddress = UTF8String(address).cstr();

    // Clearing the whole field keeps the tail of a longer id from an earlier connect out of this
    // message.
    std::memset(initMessage_ + sizeof kInitHeader, 0, kAppIdFieldLength);
    const char* id = appId ? reinterpret_cast<const char*>(appId) : "Lite";
    // Stops at 31 bytes so that the last of the 32 stays zero. "Lite" fills four bytes and leaves
    // 28 zeros.
    std::size_t length = 0;
    while (length < kAppIdFieldLength - 1 && id[length]) ++length;
    std::memcpy(initMessage_ + sizeof kInitHeader, id, length);

    return startConnection(session_.serverAddress.c_str());
}

// The connection object itself is kept; its socket is closed. cleanup() does not touch the
// challenge, so it is renewed here from the clock.
void PeerBase::stopConnection() {
    if (connection_) connection_->stopConnection();
    cleanup();
    session_.challenge = timing_.connectionStartTime = getTimeMs();
}

// Stopping comes first, so the callback already finds the peer disconnected and may call connect()
// itself.
void PeerBase::onDisconnected() {
    stopConnection();
    reportStatus(StatusCode::kDisconnected);
}

// Sending comes last, so whatever the callbacks queued during dispatch can leave in the same pass.
void PeerBase::service(bool dispatch) {
    serviceBasic();
    if (dispatch) {
        while (dispatchIncomingCommands()) {
        }
    }
    checkKeyExchangeTime();
    sendOutgoingCommands();
    // The flag is cleared before the report, so a callback that calls service() again does not get
    // the status twice.
    if (session_.disconnectPending) {
        session_.disconnectPending = false;
        reportStatus(StatusCode::kDisconnected);
    }
}

void PeerBase::serviceBasic() {
    if (connection_) connection_->service();
}

// Tests the raw peerState, so requests are accepted even while getPeerState() still answers 2.
// Channels are counted from 0: with the default count of 20, channel 19 passes and 20 is refused.
bool PeerBase::opCustom(const OperationRequest& request, bool sendReliable, nByte channelId, bool encrypt,
                        nByte messageType) {
    if (encrypt && !encryption_.available) return false;
    if (session_.peerState != kConnected || channelId >= limits_.channelCount) return false;
    std::vector<nByte> message;
    if (!serializeOperation(request, message, encrypt, messageType) || message.empty()) {
        logf(LogLevel::Warn, "RT", "operation %d not sent: a parameter cannot be written", request.getOperationCode());
        return false;
    }
    const nByte command = sendReliable ? UdpProtocol::kSendReliable : UdpProtocol::kSendUnreliable;
    return send(command, message.data(), static_cast<int>(message.size()), channelId);
}

bool PeerBase::establishEncryption() { return opExchangeKeysForEncryption(); }

// Draws a fresh secret, sends its public value as an internal operation and starts the timeout
// clock. The answer comes back through deserializeOperation() to deriveSharedKey().
bool PeerBase::opExchangeKeysForEncryption() {
    if (session_.peerState != kConnected) return false;
    // A second request would leave the client's secret matching one answer and the server's key the other.
    if (encryption_.exchange.started()) {
        logf(LogLevel::Warn, "RT", "key exchange not started: one is under way");
        return false;
    }
    // The old key goes before the new secret is drawn, so a failure from here on leaves the peer
    // without encryption.
    forgetKeys();
    if (!encryption_.exchange.start()) {
        logf(LogLevel::Error, "RT", "key exchange not started: no secret could be drawn");
        return false;
    }
    const std::vector<nByte>& value = encryption_.exchange.publicValue();
    Hashtable parameters;
    parameters.put(KeyObject<nByte>(kKeyExchangeValueKey),
                   ValueObject<nByte*>(value.data(), static_cast<short>(value.size())));
    // Must go unenciphered, as forgetKeys() has just removed the key. It goes reliably, on channel
    // 0.
    if (opCustom(OperationRequest(kKeyExchangeCode, parameters), true, 0, false, MessageCodec::kInternalOperation)) {
        encryption_.startedAt = getTimeMs();
        return true;
    }
    // If the exchange stayed marked as started, the next attempt would be refused as already under
    // way.
    encryption_.exchange.clear();
    return false;
}

// The exchange is cleared and the debt counted before the report, because the callback may start a
// new exchange at once.
void PeerBase::abandonKeyExchange(bool answerMayFollow) {
    encryption_.exchange.clear();
    if (answerMayFollow) ++encryption_.answersOwed;
    reportStatus(StatusCode::kEncryptionFailed);
}

void PeerBase::checkKeyExchangeTime() {
    // The limit itself still counts as in time: with 10000 ms the exchange is given up at 10001.
    if (!encryption_.exchange.started() ||
        RT_Time_difference(getTimeMs(), encryption_.startedAt) <= limits_.keyExchangeTimeout)
        return;
    logf(LogLevel::Warn, "RT", "key exchange given up: no answer within %d ms", limits_.keyExchangeTimeout);
    abandonKeyExchange(true);
}

// Each path clears the exchange and reports one outcome. A refusal, a missing value and an
// unusable value all end as kEncryptionFailed.
void PeerBase::deriveSharedKey(const OperationResponse& response) {
    KeyExchange::Key key;
    bool derived = false;
    if (response.getReturnCode() != 0) {
        logf(LogLevel::Warn, "RT", "key exchange refused by the server: return code %d", response.getReturnCode());
    } else {
        const ValueObject<nByte*> value(response.getParameterForCode(kKeyExchangeValueKey));
        derived =
            value.getDataAddress() &&
            encryption_.exchange.deriveKey(value.getDataAddress(), static_cast<std::size_t>(value.getCount()), key);
        if (!derived) logf(LogLevel::Warn, "RT", "key exchange failed: the server's public value is not usable");
    }
    // The secret has served its purpose whether or not a key came of it. Clearing it before the
    // report also lets the callback start another exchange.
    encryption_.exchange.clear();
    if (!derived) {
        reportStatus(StatusCode::kEncryptionFailed);
        return;
    }
    encryption_.sharedKey = key;
    // Wipes the local copy; the key lives on in encryption_.sharedKey. available is set before the
    // report, so the callback can already send enciphered requests.
    OPENSSL_cleanse(key.data(), key.size());
    encryption_.available = true;
    reportStatus(StatusCode::kEncryptionEstablished);
}

// Leaves answersOwed alone: a new exchange on the same connection must still skip the late
// answers. cleanup() zeroes it when the connection ends.
void PeerBase::forgetKeys() {
    encryption_.exchange.clear();
    OPENSSL_cleanse(encryption_.sharedKey.data(), encryption_.sharedKey.size());
    encryption_.available = false;
}

bool PeerBase::serializeOperation(const OperationRequest& request, std::vector<nByte>& out, bool encrypt,
                                  nByte messageType) {
    // out may already hold data, so offsets count from its old end. With 10 bytes there, the
    // marker lands at 10, the type byte at 11 and the body starts at 12.
    const std::size_t start = out.size();
    if (encrypt && !encryption_.available) return false;
    if (!MessageCodec::writeRequest(request, messageType, out)) return false;
    if (!encrypt) return true;
    // The marker and type byte stay clear; the body after them is enciphered.
    nByte* body = out.data() + start + 2;
    const std::size_t bodyLength = out.size() - start - 2;
    std::vector<nByte> cipher;
    const bool ok = RealtimePlatformLayer::encrypt(body, bodyLength, encryption_.sharedKey.data(), cipher);
    // The resize below shortens the vector without erasing its memory, so the plaintext is wiped
    // first.
    OPENSSL_cleanse(body, bodyLength);
    out.resize(start + 2);
    if (!ok) {
        out.resize(start);
        return false;
    }
    // The flag tells the receiver to decipher the body, so it is set once the enciphering has
    // succeeded.
    out[start + 1] |= MessageCodec::kEncipheredFlag;
    out.insert(out.end(), cipher.begin(), cipher.end());
    return true;
}

// False means only that the marker or the type byte is missing. A message dropped for another
// reason answers true, so the dispatch goes on to the next one.
bool PeerBase::deserializeOperation(const nByte* bytes, int length) {
    if (!bytes || length < 2 || bytes[0] != MessageCodec::kMarker) {
        logf(LogLevel::Warn, "RT", "message of %d bytes without the marker dropped", length);
        return false;
    }
    const nByte type = bytes[1] & MessageCodec::kTypeMask;
    const nByte* body = bytes + 2;
    auto bodyLength = static_cast<std::size_t>(length - 2);
    std::vector<nByte> plain;
    if (bytes[1] & MessageCodec::kEncipheredFlag) {
        if (!encryption_.available) {
            logf(LogLevel::Warn, "RT", "enciphered message of type %d dropped: no key", type);
            return true;
        }
        // The padding stays: the value format knows where the body ends.
        if (!RealtimePlatformLayer::decrypt(body, bodyLength, encryption_.sharedKey.data(), plain, false)) {
            logf(LogLevel::Warn, "RT", "enciphered message of type %d dropped: %zu bytes are no whole blocks", type,
                 bodyLength);
            return true;
        }
        // body now points into plain, which is declared outside this block so that it lasts
        // through the switch.
        body = plain.data();
        bodyLength = plain.size();
    }
    std::string error;
    switch (type) {
        case MessageCodec::kInitResponse: initCallback(); break;
        case MessageCodec::kOperationResponse: {
            OperationResponse response;
            if (!MessageCodec::readResponse(body, bodyLength, response, error)) {
                logf(LogLevel::Warn, "RT", "malformed operation response dropped: %s", error.c_str());
                break;
            }
            if (onOperationResponseCallback) onOperationResponseCallback(operationResponseUser, response);
            break;
        }
        case MessageCodec::kInternalOperationResponse: {
            // Only the key exchange answers internally.
            OperationResponse response;
            const bool readable = MessageCodec::readResponse(body, bodyLength, response, error);
            if (readable && response.getOperationCode() != kKeyExchangeCode) {
                logf(LogLevel::Warn, "RT", "internal response %d is no key-exchange answer",
                     response.getOperationCode());
                // The exchange's own answer may still come after it.
                if (encryption_.exchange.started()) abandonKeyExchange(true);
                break;
            }
            // Tested before readability, since even a malformed answer settles one debt. If
            // exchange A timed out and B was started, answersOwed is 1: the first answer is A's
            // and is dropped, the second reaches deriveSharedKey().
            if (encryption_.answersOwed > 0) {
                --encryption_.answersOwed;
                logf(LogLevel::Info, "RT", "late answer to a key exchange given up dropped");
                break;
            }
            if (!encryption_.exchange.started()) {
                logf(LogLevel::Warn, "RT", "key-exchange answer dropped: no exchange is under way");
                break;
            }
            if (!readable) {
                logf(LogLevel::Warn, "RT", "malformed key-exchange answer: %s", error.c_str());
                // This was the answer itself, so no further one is owed.
                abandonKeyExchange(false);
                break;
            }
            deriveSharedKey(response);
            break;
        }
        case MessageCodec::kEvent: {
            EventData event;
            if (!MessageCodec::readEvent(body, bodyLength, event, error)) {
                logf(LogLevel::Warn, "RT", "malformed event dropped: %s", error.c_str());
                break;
            }
            if (onEventCallback) onEventCallback(eventUser, event);
            break;
        }
        default: break;
    }
    return true;
}

void PeerBase::initCallback() {
    if (session_.isInitialized) return;  // a second answer changes nothing
    // Set before the report, so a callback that asks getPeerState() no longer gets kInitializing.
    session_.isInitialized = true;
    fetchServerTimestamp();
    reportStatus(StatusCode::kConnected);
}

// Moves the average an eighth of the way to the sample, then mixes a quarter of the new deviation
// with three quarters of the old variance. From 300 and 0, a sample of 100 gives 300 - 25 = 275,
// then a deviation of 175 and a variance of 43. Negative samples are ignored.
void PeerBase::updateRoundTripTimeAndVariance(int rtt) {
    if (rtt < 0) return;
    Timing& t = timing_;
    t.roundTripTime += (rtt - t.roundTripTime) / 8;
    // Measured against the average just updated, and in 64 bits so that neither the difference nor
    // the product below overflows.
    const std::int64_t deviation = std::int64_t{rtt} - t.roundTripTime;
    const std::int64_t variance =
        (deviation < 0 ? -deviation : deviation) / 4 + std::int64_t{t.roundTripTimeVariance} * 3 / 4;
    t.roundTripTimeVariance = variance > INT_MAX ? INT_MAX : static_cast<int>(variance);
}

int PeerBase::refreshElapsedTime() {
    timing_.elapsedTime = RT_Time_difference(getTimeMs(), timing_.connectionStartTime);
    return timing_.elapsedTime;
}

// Assumes the answer spent half the round trip on its way. With a server clock of 5000, a round
// trip of 80 and a local clock of 1000, the offset is 5040 - 1000 = 4040. setLastServerSentTime()
// must have been called first.
void PeerBase::takeServerTime(int rtt) {
    timing_.serverTimeOffset =
        RT_Time_difference(timing_.lastServerSentTime + static_cast<std::uint32_t>(rtt / 2), getTimeMs());
    timing_.serverTimeAvailable = true;
}

void PeerBase::takePeerId(short peerId) {
    if (session_.peerId == -1) session_.peerId = peerId;
}

// A failure while connecting reports kConnectFailed, a later one kSendFailed; both are then
// followed by kDisconnected.
void PeerBase::onSendCommands(int error) {
    session_.sendInProgress = false;
    if (error == 0) return;
    // If the callback has ended or replaced the connection, stopping now would hit the wrong one.
    if (!reportStatus(session_.peerState == kConnecting ? StatusCode::kConnectFailed : StatusCode::kSendFailed)) return;
    onDisconnected();
}

// Timing, counters and the peer id are left as they are, so they can still be read after a
// disconnect; reset() clears them at the next connect.
void PeerBase::cleanup() {
    ++generation_;
    session_.peerState = kDisconnected;
    session_.serverAddress.clear();
    session_.isInitialized = false;
    forgetKeys();
    encryption_.answersOwed = 0;
}

// Peer id -1 stands for none given, which is what lets takePeerId() accept the first one.
void PeerBase::reset() {
    ++generation_;
    session_.peerId = -1;
    session_.sendInProgress = false;
    session_.isInitialized = false;
    timing_ = Timing{};
    counters_ = Counters{};
    session_.challenge = timing_.connectionStartTime = getTimeMs();
}

// Added as unsigned so that the sum wraps like the clock. Until an offset is known it counts as 0
// and this is the local time.
int PeerBase::getServerTime() const {
    return static_cast<int>(static_cast<std::uint32_t>(getTimeMs()) +
                            static_cast<std::uint32_t>(getServerTimeOffset()));
}

int PeerBase::getPeerState() const {
    return session_.peerState == kConnected && !session_.isInitialized ? static_cast<int>(kInitializing)
                                                                       : session_.peerState;
}

// A level outside 0 to 4 is refused and the current one stays.
bool PeerBase::setDebugOutputLevel(int level) {
    if (level < 0 || level > 4) return false;
    debugOutputLevel_ = level;
    return true;
}

void PeerBase::setCBOnOperationResponse(OperationResponseCallback callback, void* user) {
    onOperationResponseCallback = callback;
    operationResponseUser = user;
}

void PeerBase::setCBOnStatusChanged(StatusChangedCallback callback, void* user) {
    onStatusChangedCallback = callback;
    statusChangedUser = user;
}

void PeerBase::setCBOnEvent(EventCallback callback, void* user) {
    onEventCallback = callback;
    eventUser = user;
}

void PeerBase::setCBDebugReturn(DebugReturnCallback callback, void* user) {
    if (!user) return;
    onDebugReturnCallback = callback;
    debugReturnUser = user;
}

// Without a callback nothing can end the connection, so the answer is true.
bool PeerBase::reportStatus(int statusCode) {
    const Epoch before = epoch();
    if (onStatusChangedCallback) onStatusChangedCallback(statusChangedUser, statusCode);
    return isCurrent(before);
}

// kStatus must keep the order of the Warning enum, which indexes it. Equality makes a queue
// growing one by one warn at 100 but not at 101; it warns again if it shrinks and returns to 100.
bool PeerBase::reportQueueLength(Warning queue, std::size_t length) {
    static constexpr int kStatus[kWarningCount] = {
        StatusCode::kOutgoingReliableWarning,   StatusCode::kOutgoingUnreliableWarning,
        StatusCode::kAcknowledgementWarning,    StatusCode::kIncomingReliableWarning,
        StatusCode::kIncomingUnreliableWarning, StatusCode::kSentReliableWarning};
    if (length != static_cast<std::size_t>(limits_.warningSizes[queue])) return true;
    return reportStatus(kStatus[queue]);
}

}  // namespace RT
