#pragma once

#include <memory>

#include "net/game/ServerConnection.h"

namespace RT {
class RealtimeListener;
class RealtimePeer;
}  // namespace RT

// The game's connection: the realtime peer over reliable UDP, reporting to
// the given listener.
class PeerConnection : public ServerConnection {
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
    std::unique_ptr<RT::RealtimePeer> peer_;
};
