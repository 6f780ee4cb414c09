#pragma once

#include <memory>

#include "net/realtime/JString.h"
#include "net/realtime/OperationRequest.h"
#include "net/realtime/PeerBase.h"
#include "net/realtime/RealtimeListener.h"

namespace RT {

// The peer the game holds: a thin layer over the connection core that hands
// responses, events and status codes to the listener. Used on one thread;
// every listener call happens inside service or the operation called.
class RealtimePeer {
public:
    // useTcp picks the TCP transport in place of reliable UDP.
    explicit RealtimePeer(RealtimeListener* listener, bool useTcp = false);
    virtual ~RealtimePeer();
    RealtimePeer(const RealtimePeer&) = delete;
    RealtimePeer& operator=(const RealtimePeer&) = delete;

    virtual bool connect(const JString& address, const nByte* appId = nullptr);
    bool connect(const JString& address, const char* appId) {
        return connect(address, reinterpret_cast<const nByte*>(appId));
    }
    virtual void disconnect();
    virtual void service(bool dispatchIncomingCommands = true);
    virtual void serviceBasic();
    virtual bool opCustom(const OperationRequest& request, bool sendReliable, nByte channelId = 0,
                          bool encrypt = false);
    virtual void sendOutgoingCommands();
    virtual bool dispatchIncomingCommands();
    virtual bool establishEncryption();
    virtual bool fetchServerTimestamp();

    RealtimeListener* getListener() const { return mListener; }
    int getPeerState() const;
    int getQueuedIncomingCommands() const;
    int getQueuedOutgoingCommands() const;
    int getIncomingReliableCommandsCount() const;
    int getRoundTripTime() const;
    int getRoundTripTimeVariance() const;
    int getServerTime() const;
    int getServerTimeOffset() const;
    int getBytesIn() const;
    int getBytesOut() const;
    short getPeerId() const;
    static int getPeerCount() { return PeerBase::getPeerCount(); }
    JString getServerAddress() const;
    bool getIsEncryptionAvailable() const;
    int getSentCountAllowance() const;
    void setSentCountAllowance(int count);
    int getSentTimeAllowance() const;
    void setSentTimeAllowance(int ms);
    int getTimePingInterval() const;
    void setTimePingInterval(int ms);
    int getDebugOutputLevel() const;
    // Refuses levels above 4.
    bool setDebugOutputLevel(int level);

    // The core itself, for tests and tools that look beneath the peer.
    PeerBase* getCore() { return mCore.get(); }

private:
    static void onOperationResponseTrampoline(void* user, const OperationResponse& response);
    static void onStatusChangedTrampoline(void* user, int statusCode);
    static void onEventTrampoline(void* user, const EventData& event);
    static void debugReturnTrampoline(void* user, int level, const JString& text);

    RealtimeListener* mListener;
    std::unique_ptr<PeerBase> mCore;
};

}  // namespace RT
