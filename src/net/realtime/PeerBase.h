#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/realtime/EventData.h"
#include "net/realtime/KeyExchange.h"
#include "net/realtime/OperationRequest.h"
#include "net/realtime/OperationResponse.h"
#include "net/realtime/RealtimeConnect.h"

namespace RT {

// The transport-independent connection core: peer state, connecting and the
// init message, the framing of operation messages and their dispatch to the
// callbacks, status codes, round-trip time and server time. A transport
// (UdpPeer, TPeer) supplies the commands, queues and sending under it.
class PeerBase {
public:
    using OperationResponseCallback = void (*)(void* user, const OperationResponse& response);
    using StatusChangedCallback = void (*)(void* user, int statusCode);
    using EventCallback = void (*)(void* user, const EventData& event);
    using DebugReturnCallback = void (*)(void* user, int level, const JString& text);

    enum PeerState { kDisconnected = 0, kConnecting = 1, kInitializing = 2, kConnected = 3, kDisconnecting = 4 };

    static constexpr int kInitMessageLength = 41;
    static constexpr int kAppIdFieldLength = 32;
    static constexpr int kWarningSize = 100;
    // The key exchange: an internal operation of this code, the public value under this key.
    static constexpr nByte kKeyExchangeCode = 0;
    static constexpr nByte kKeyExchangeValueKey = 1;

    virtual ~PeerBase();
    PeerBase(const PeerBase&) = delete;
    PeerBase& operator=(const PeerBase&) = delete;

    // address: host ':' port as wide text; appId at most 31 bytes are used,
    // "Lite" when null. False unless disconnected, or when the socket layer
    // could not start.
    virtual bool connect(const wchar_t* address, const nByte* appId);
    virtual bool startConnection(const char* address) = 0;
    virtual void disconnect() = 0;
    virtual void stopConnection();
    // Socket pass, then (when asked) every deliverable message, then one send pass.
    virtual void service(bool dispatch);
    virtual void serviceBasic();
    virtual void sendOutgoingCommands() = 0;
    // Hands at most one complete message up.
    virtual bool dispatchIncomingCommands() = 0;
    virtual bool opCustom(const OperationRequest& request, bool sendReliable, nByte channelId, bool encrypt,
                          nByte messageType);
    virtual bool fetchServerTimestamp() = 0;
    // Starts the key exchange: false unless connected with no exchange under
    // way and its request was queued. The key there was is forgotten. The
    // outcome is 1048 (a key: requests may ask to be enciphered) or 1049 (no
    // key).
    virtual bool establishEncryption();

    void setCBOnOperationResponse(OperationResponseCallback callback, void* user);
    void setCBOnStatusChanged(StatusChangedCallback callback, void* user);
    void setCBOnEvent(EventCallback callback, void* user);
    void setCBDebugReturn(DebugReturnCallback callback, void* user);

    int getServerTimeOffset() const { return timing_.serverTimeAvailable ? timing_.serverTimeOffset : 0; }
    int getServerTime() const;
    int getBytesOut() const { return connection_ ? connection_->getBytesOut() : 0; }
    int getBytesIn() const { return connection_ ? connection_->getBytesIn() : 0; }
    // As peerState, but 2 while connected and the init message is unanswered.
    int getPeerState() const;
    int getSentCountAllowance() const { return limits_.sentCountAllowance; }
    void setSentCountAllowance(int count) { limits_.sentCountAllowance = count; }
    int getTimePingInterval() const { return limits_.timePingInterval; }
    void setTimePingInterval(int ms) { limits_.timePingInterval = ms; }
    int getRoundTripTime() const { return timing_.roundTripTime; }
    int getRoundTripTimeVariance() const { return timing_.roundTripTimeVariance; }
    virtual int getIncomingReliableCommandsCount() const = 0;
    int getDebugOutputLevel() const { return debugOutputLevel_; }
    bool setDebugOutputLevel(int level);
    short getPeerID() const { return session_.peerId; }
    int getSentTimeAllowance() const { return limits_.sentTimeAllowance; }
    void setSentTimeAllowance(int ms) { limits_.sentTimeAllowance = ms; }
    virtual int getQueuedIncomingCommands() const = 0;
    virtual int getQueuedOutgoingCommands() const = 0;
    const char* getServerAdress() const { return session_.serverAddress.c_str(); }
    bool getIsEncryptionAvailable() const { return encryption_.available; }
    // A key exchange has been asked for and not yet answered.
    bool isKeyExchangeUnderWay() const { return encryption_.exchange.started(); }
    int getKeyExchangeTimeout() const { return limits_.keyExchangeTimeout; }
    void setKeyExchangeTimeout(int ms) { limits_.keyExchangeTimeout = ms; }
    int getResendCount() const { return counters_.resendCount; }
    // Sent in every datagram header and required in every received one.
    int getChallenge() const { return session_.challenge; }
    RealtimeConnect* getConnection() { return connection_.get(); }

    // The socket layer's reports.
    virtual void onConnectCallback(int error) = 0;
    virtual void onReceiveDataCallback(const nByte* bytes, int length, int error) = 0;
    virtual void onSendCommands(int error);

    static int getPeerCount() { return peerCount; }
    // The client's one clock: wall milliseconds, wrapping at 32 bits.
    static int getTimeMs();

protected:
    // The queues whose length is watched; each warns once, when its length
    // becomes equal to its warning size.
    enum Warning {
        kOutgoingReliableQueue,
        kOutgoingUnreliableQueue,
        kAcknowledgementQueue,
        kIncomingReliableQueue,
        kIncomingUnreliableQueue,
        kSentReliableList,
        kWarningCount
    };

    // The core's timing, for the transports to read; they change it only
    // through the calls below.
    struct Timing {
        int connectionStartTime = 0;  // clock at the last reset or stop
        int elapsedTime = 0;          // clock minus connectionStartTime at the last refresh
        int serverTimeOffset = 0;
        bool serverTimeAvailable = false;
        int lastServerSentTime = 0;  // the server's clock, as it last told it
        int roundTripTime = 300;
        int roundTripTimeVariance = 0;
    };
    struct Limits {
        nByte channelCount = 20;
        int sentTimeAllowance = 10000;
        int sentCountAllowance = 5;
        int timePingInterval = 2000;
        // How long a key exchange waits for its answer, in ms.
        int keyExchangeTimeout = 10000;
        short warningSizes[kWarningCount] = {kWarningSize, kWarningSize, kWarningSize,
                                             kWarningSize, kWarningSize, kWarningSize};
    };

    // Names one connection. A listener call can end the connection it was
    // made on, or end it and start another (a disconnect or a connect from
    // inside the callback); code that goes on after such a call asks first.
    struct Epoch {
        unsigned generation;
    };

    PeerBase();

    // ---- for the transports
    // Frees the transport's queues; peerState 0.
    virtual void cleanup();
    // Fresh state for a new connection.
    virtual void reset();
    virtual bool send(nByte commandType, const nByte* bytes, int length, nByte channelId) = 0;
    virtual void clearAllQueues() = 0;
    // The init answer.
    virtual void initCallback();

    void setConnection(std::unique_ptr<RealtimeConnect> connection) { connection_ = std::move(connection); }
    RealtimeConnect& connection() { return *connection_; }

    int peerState() const { return session_.peerState; }
    void setPeerState(PeerState state) { session_.peerState = state; }
    bool isInitialized() const { return session_.isInitialized; }
    bool isSendInProgress() const { return session_.sendInProgress; }
    void setSendInProgress(bool inProgress) { session_.sendInProgress = inProgress; }
    // 1025 at the end of the current service pass.
    void setDisconnectPending() { session_.disconnectPending = true; }
    // The id the server assigns; the first one given stays.
    void takePeerId(short peerId);
    const nByte* getInitMessage() const { return initMessage_; }

    const Timing& timing() const { return timing_; }
    const Limits& limits() const { return limits_; }
    // elapsedTime from the clock now.
    int refreshElapsedTime();
    void setRoundTripTime(int rtt) { timing_.roundTripTime = rtt; }
    void updateRoundTripTimeAndVariance(int rtt);
    void setLastServerSentTime(int serverClock) { timing_.lastServerSentTime = serverClock; }
    // The offset from the server's last clock and the round trip of the
    // answer that carried it.
    void takeServerTime(int rtt);
    void countResend() { ++counters_.resendCount; }

    // Stops the connection and reports 1025.
    void onDisconnected();
    // Appends the message to out.
    virtual bool serializeOperation(const OperationRequest& request, std::vector<nByte>& out, bool encrypt,
                                    nByte messageType);
    // One complete message from the transport, handed to the listener. False
    // for a message without the marker, which ends the dispatch of this pass.
    bool deserializeOperation(const nByte* bytes, int length);
    // The client's secret and public value, and the request that carries it.
    bool opExchangeKeysForEncryption();
    // The server's answer to the key exchange: 1048 with a key, else 1049.
    void deriveSharedKey(const OperationResponse& response);

    // ---- the listener calls, and whether the connection outlived them
    Epoch epoch() const { return Epoch{generation_}; }
    bool isCurrent(Epoch epoch) const { return epoch.generation == generation_; }
    // Each answers whether the connection it was made on is still the current one.
    bool reportStatus(int statusCode);
    // Reports the queue's warning status when length has just reached its size.
    bool reportQueueLength(Warning queue, std::size_t length);

private:
    struct Session {
        short peerId = -1;
        int challenge = 0;
        std::string serverAddress;
        int peerState = kDisconnected;
        bool isInitialized = false;
        bool disconnectPending = false;
        // A send is under way; no new one is built until the socket layer reports it finished.
        bool sendInProgress = false;
    };
    struct Counters {
        int resendCount = 0;
    };

    Session session_;
    nByte initMessage_[kInitMessageLength] = {};
    std::unique_ptr<RealtimeConnect> connection_;
    struct Encryption {
        // Holds the secret from the request until the answer.
        KeyExchange exchange;
        int startedAt = 0;  // clock when the request went
        // Answers still owed to exchanges given up. The server answers in
        // order, so the next that many answers are theirs; taking one for a
        // newer exchange's would make a key the server does not share.
        int answersOwed = 0;
        KeyExchange::Key sharedKey{};
        bool available = false;
    };
    // Wipes the key and any exchange under way.
    void forgetKeys();
    // The exchange under way ends without a key (1049); owed when its answer
    // may still come.
    void abandonKeyExchange(bool answerMayFollow);
    void checkKeyExchangeTime();

    Timing timing_;
    Limits limits_;
    Counters counters_;
    Encryption encryption_;
    int debugOutputLevel_ = 2;

    OperationResponseCallback onOperationResponseCallback = nullptr;
    void* operationResponseUser = nullptr;
    StatusChangedCallback onStatusChangedCallback = nullptr;
    void* statusChangedUser = nullptr;
    EventCallback onEventCallback = nullptr;
    void* eventUser = nullptr;
    DebugReturnCallback onDebugReturnCallback = nullptr;
    void* debugReturnUser = nullptr;
    // Bumped by every reset and cleanup.
    unsigned generation_ = 0;

    static int peerCount;
};

}  // namespace RT
