/*
 * Stands between the realtime peer and the given listener: calls pass down to the peer, and its
 * reports come back through this object, which registers itself as the peer's listener. Two steps
 * are more than forwarding. The status handler starts the key exchange once the peer connects, and
 * getPeerState() holds the reported state at 2 until that exchange has given a key. ServerLib
 * sends only at state 3, so its requests wait in its own queue meanwhile.
 */
#include "net/game/PeerConnection.h"

#include "engine/Platform.h"
#include "net/realtime/RealtimePeer.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "ServerLib";

constexpr int kPeerInitializing = 2;
constexpr int kPeerConnected = 3;

}  // namespace

PeerConnection::PeerConnection(RT::RealtimeListener* listener)
    : listener_(listener), peer_(std::make_unique<RT::RealtimePeer>(static_cast<RT::RealtimeListener*>(this), false)) {
    peer_->setDebugOutputLevel(RT::kDebugInfo);
}

PeerConnection::~PeerConnection() = default;

bool PeerConnection::connect(const RT::JString& address, const char* applicationId) {
    return peer_->connect(address, applicationId);
}

void PeerConnection::disconnect() { peer_->disconnect(); }
void PeerConnection::service() { peer_->service(true); }

bool PeerConnection::opCustom(const RT::OperationRequest& request) { return peer_->opCustom(request, true, 0, true); }

int PeerConnection::getPeerState() {
    const int state = peer_->getPeerState();
    // With a raw state of 3 and no key the answer is 2, so ServerLib::update() neither sends nor
    // closes the connection as idle; every other state passes unchanged.
    return state == kPeerConnected && !peer_->getIsEncryptionAvailable() ? kPeerInitializing : state;
}

int PeerConnection::getQueuedIncomingCommands() { return peer_->getQueuedIncomingCommands(); }
int PeerConnection::getQueuedOutgoingCommands() { return peer_->getQueuedOutgoingCommands(); }
int PeerConnection::getIncomingReliableCommandsCount() { return peer_->getIncomingReliableCommandsCount(); }

void PeerConnection::onStatusChanged(int statusCode) {
    if (listener_) listener_->onStatusChanged(statusCode);
    // The listener has already run and may have disconnected. This asks the peer itself:
    // getPeerState() here would still say 2 before the key exists, and the exchange would not
    // start.
    if (peer_->getPeerState() != kPeerConnected) return;  // ended meanwhile
    // The peer allows a disconnect from inside its report.
    switch (statusCode) {
        case RT::StatusCode::kConnected:
            // The request leaves in the send pass of this same service.
            if (!peer_->establishEncryption()) {
                engine::platform::log(LogLevel::Warn, kTag, "key exchange could not start: the connection ends");
                peer_->disconnect();
            }
            break;
        case RT::StatusCode::kEncryptionFailed:
            engine::platform::log(LogLevel::Warn, kTag, "key exchange failed: the connection ends");
            peer_->disconnect();
            break;
        default: break;
    }
}

void PeerConnection::onOperationResponse(const RT::OperationResponse& response) {
    if (listener_) listener_->onOperationResponse(response);
}

void PeerConnection::onEvent(const RT::EventData& eventData) {
    if (listener_) listener_->onEvent(eventData);
}

void PeerConnection::debugReturn(RT::RealtimePeer_DebugLevel level, const RT::JString& text) {
    if (listener_) listener_->debugReturn(level, text);
}
