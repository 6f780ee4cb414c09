#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/realtime/EventData.h"
#include "net/realtime/OperationRequest.h"
#include "net/realtime/OperationResponse.h"
#include "net/realtime/RealtimeConnect.h"

namespace RT {

// The transport-independent connection core: peer state, connecting and the
// init message, the framing of operation messages and their dispatch to the
// callbacks, status codes, round-trip time and server time. A transport
// (UdpPeer) supplies the commands, queues and sending under it.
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
    // The key exchange is not built; nothing can be enciphered.
    virtual bool establishEncryption();

    void setCBOnOperationResponse(OperationResponseCallback callback, void* user);
    void setCBOnStatusChanged(StatusChangedCallback callback, void* user);
    void setCBOnEvent(EventCallback callback, void* user);
    void setCBDebugReturn(DebugReturnCallback callback, void* user);

    int getServerTimeOffset() const { return serverTimeAvailable ? serverTimeOffset : 0; }
    int getServerTime() const;
    int getBytesOut() const { return connection ? connection->getBytesOut() : 0; }
    int getBytesIn() const { return connection ? connection->getBytesIn() : 0; }
    // As peerState, but 2 while connected and the init message is unanswered.
    int getPeerState() const;
    int getSentCountAllowance() const { return sentCountAllowance; }
    void setSentCountAllowance(int count) { sentCountAllowance = count; }
    int getTimePingInterval() const { return timePingInterval; }
    void setTimePingInterval(int ms) { timePingInterval = ms; }
    int getRoundTripTime() const { return roundTripTime; }
    int getRoundTripTimeVariance() const { return roundTripTimeVariance; }
    virtual int getIncomingReliableCommandsCount() const = 0;
    int getDebugOutputLevel() const { return debugOutputLevel; }
    bool setDebugOutputLevel(int level);
    short getPeerID() const { return peerId; }
    int getSentTimeAllowance() const { return sentTimeAllowance; }
    void setSentTimeAllowance(int ms) { sentTimeAllowance = ms; }
    virtual int getQueuedIncomingCommands() const = 0;
    virtual int getQueuedOutgoingCommands() const = 0;
    const char* getServerAdress() const { return serverAddress.c_str(); }
    bool getIsEncryptionAvailable() const { return isEncryptionAvailable; }
    int getResendCount() const { return resendCount; }
    // Sent in every datagram header and required in every received one.
    int getChallenge() const { return challenge; }
    RealtimeConnect* getConnection() { return connection.get(); }

    // The socket layer's reports.
    virtual void onConnectCallback(int error) = 0;
    virtual void onReceiveDataCallback(const nByte* bytes, int length, int error) = 0;
    virtual void onSendCommands(int error);

    static int getPeerCount() { return peerCount; }
    // The client's one clock: wall milliseconds, wrapping at 32 bits.
    static int getTimeMs();

protected:
    PeerBase();

    // Frees the transport's queues; peerState 0.
    virtual void cleanup();
    // Fresh state for a new connection.
    virtual void reset();
    // Stops the connection and reports 1025.
    void onDisconnected();
    virtual bool send(nByte commandType, const nByte* bytes, int length, nByte channelId) = 0;
    bool serializeOperation(const OperationRequest& request, std::vector<nByte>& out, bool encrypt, nByte messageType);
    // One complete message from the transport. False for a message without
    // the marker, which ends the dispatch of this pass.
    bool deserializeOperation(const nByte* bytes, int length);
    void updateRoundTripTimeAndVariance(int rtt);
    virtual void clearAllQueues() = 0;
    // The init answer.
    virtual void initCallback();
    void reportStatus(int statusCode);
    // Bumped by every reset and cleanup, so a loop can tell that a callback
    // it made ended the connection under it.
    unsigned getGeneration() const { return generation; }

    short peerId = -1;
    int challenge = 0;
    std::string serverAddress;
    int peerState = kDisconnected;
    nByte channelCount = 20;
    nByte initMessage[kInitMessageLength] = {};
    std::unique_ptr<RealtimeConnect> connection;
    int connectionStartTime = 0;
    int elapsedTime = 0;
    int nextResendCheckTime = 0;
    int sentTimeAllowance = 10000;
    int lastAckReceivedTime = 0;
    int sentCountAllowance = 5;
    int timePingInterval = 2000;
    int resendCount = 0;
    int serverTimeOffset = 0;
    bool serverTimeAvailable = false;
    int lastServerSentTime = 0;
    int roundTripTime = 300;
    int roundTripTimeVariance = 0;
    bool sendInProgress = false;
    bool isEncryptionAvailable = false;
    short warningSizeOutgoingReliable = kWarningSize;
    short warningSizeOutgoingUnreliable = kWarningSize;
    short warningSizeAcknowledgements = kWarningSize;
    short warningSizeIncomingReliable = kWarningSize;
    short warningSizeIncomingUnreliable = kWarningSize;
    short warningSizeSentReliable = kWarningSize;
    bool isInitialized = false;
    bool disconnectPending = false;
    int debugOutputLevel = 2;

private:
    OperationResponseCallback onOperationResponseCallback = nullptr;
    void* operationResponseUser = nullptr;
    StatusChangedCallback onStatusChangedCallback = nullptr;
    void* statusChangedUser = nullptr;
    EventCallback onEventCallback = nullptr;
    void* eventUser = nullptr;
    DebugReturnCallback onDebugReturnCallback = nullptr;
    void* debugReturnUser = nullptr;
    unsigned generation = 0;

    static int peerCount;
};

}  // namespace RT
