#include "net/game/PeerConnection.h"

#include "net/realtime/RealtimePeer.h"

PeerConnection::PeerConnection(RT::RealtimeListener* listener)
    : peer_(std::make_unique<RT::RealtimePeer>(listener, false)) {
    peer_->setDebugOutputLevel(RT::kDebugInfo);
}

PeerConnection::~PeerConnection() = default;

bool PeerConnection::connect(const RT::JString& address, const char* applicationId) {
    return peer_->connect(address, applicationId);
}

void PeerConnection::disconnect() { peer_->disconnect(); }
void PeerConnection::service() { peer_->service(true); }

bool PeerConnection::opCustom(const RT::OperationRequest& request) { return peer_->opCustom(request, true, 0, false); }

int PeerConnection::getPeerState() { return peer_->getPeerState(); }
int PeerConnection::getQueuedIncomingCommands() { return peer_->getQueuedIncomingCommands(); }
int PeerConnection::getQueuedOutgoingCommands() { return peer_->getQueuedOutgoingCommands(); }
int PeerConnection::getIncomingReliableCommandsCount() { return peer_->getIncomingReliableCommandsCount(); }
