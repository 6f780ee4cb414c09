#pragma once

#include <memory>

#include "net/game/ServerConnection.h"
#include "net/realtime/RealtimeListener.h"

namespace RT {
class RealtimePeer;
}  // namespace RT

// The game's connection: the realtime peer over reliable UDP, reporting to
// the given listener. Nearly every request carries the password, the session
// key or the Facebook token, so each connection agrees on a key with the
// server before its first request and every request goes enciphered. Until
// the key is there the connection reports state 2 (connected, not yet
// ready); an exchange that fails or cannot start ends the connection, and
// nothing is ever sent in the clear.
class PeerConnection : public ServerConnection, private RT::RealtimeListener {
public:
    explicit PeerConnection(RT::RealtimeListener* listener);
    ~PeerConnection() override;

    bool connect(const RT::JString& address, const char* applicationId) override;
    void disconnect() override;
    void service() override;
    bool opCustom(const RT::OperationRequest& request) override;
    int getPeerState() override;
    int getQueuedIncomingCommands() override;
    int getQueuedOutgoingCommands() override;
    int getIncomingReliableCommandsCount() override;

private:
    // The peer's reports, passed on to the listener; the connection's own
    // steps come first.
    void debugReturn(RT::RealtimePeer_DebugLevel level, const RT::JString& text) override;
    void onOperationResponse(const RT::OperationResponse& response) override;
    void onStatusChanged(int statusCode) override;
    void onEvent(const RT::EventData& eventData) override;

    RT::RealtimeListener* listener_;
    std::unique_ptr<RT::RealtimePeer> peer_;
};
