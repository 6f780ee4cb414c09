/*
 * Puts a small interface in front of a connection core, a PeerBase held in mCore, which is a TPeer
 * or a UdpPeer as the constructor's flag says. Calls go down by plain forwarding, so the
 * connection's state stays in the core. Results come back through static functions that the
 * constructor registers along with this as their user pointer; they cast it back and call the
 * listener. Without a core, the forwarding methods do nothing or answer false, 0, -1 or an empty
 * string.
 */
#include "net/realtime/RealtimePeer.h"

#include "net/realtime/MessageCodec.h"
#include "net/realtime/TPeer.h"
#include "net/realtime/UdpPeer.h"

namespace RT {

// The listener is kept as a raw pointer that nothing here deletes, so it must outlive every call
// that can still reach a trampoline. It may be null, and the callbacks are then dropped.
RealtimePeer::RealtimePeer(RealtimeListener* listener, bool useTcp) : mListener(listener) {
    if (useTcp) mCore = std::make_unique<TPeer>();
    else mCore = std::make_unique<UdpPeer>();
    // The core stores this as the user pointer of all four callbacks, so the peer must stay at one
    // address for as long as the core lives; copying is deleted for that reason too.
    mCore->setCBOnOperationResponse(&onOperationResponseTrampoline, this);
    mCore->setCBOnStatusChanged(&onStatusChangedTrampoline, this);
    mCore->setCBOnEvent(&onEventTrampoline, this);
    mCore->setCBDebugReturn(&debugReturnTrampoline, this);
}

RealtimePeer::~RealtimePeer() = default;

void RealtimePeer::onOperationResponseTrampoline(void* user, const OperationResponse& response) {
    // The constructor passed a RealtimePeer* as user, so casting back to exactly that type is
    // right even when the object is of a derived class.
    auto* self = static_cast<RealtimePeer*>(user);
    if (self->mListener) self->mListener->onOperationResponse(response);
}

void RealtimePeer::onStatusChangedTrampoline(void* user, int statusCode) {
    auto* self = static_cast<RealtimePeer*>(user);
    if (self->mListener) self->mListener->onStatusChanged(statusCode);
}

void RealtimePeer::onEventTrampoline(void* user, const EventData& event) {
    auto* self = static_cast<RealtimePeer*>(user);
    if (self->mListener) self->mListener->onEvent(event);
}

void RealtimePeer::debugReturnTrampoline(void* user, int level, const JString& text) {
    auto* self = static_cast<RealtimePeer*>(user);
    // The core's current level is the filter: at level 2 a text of level 1 or 2 passes and one of
    // level 3 is dropped. It is read for each text, so a change takes effect at once.
    if (self->mListener && self->mCore && level <= self->mCore->getDebugOutputLevel())
        self->mListener->debugReturn(static_cast<RealtimePeer_DebugLevel>(level), text);
}

bool RealtimePeer::connect(const JString& address, const nByte* appId) {
    return mCore && mCore->connect(address.cstr(), appId);
}

void RealtimePeer::disconnect() {
    if (mCore) mCore->disconnect();
}

// Listener callbacks run inside this call, while the core is still on the stack, so a listener
// must not destroy the peer from one of them.
void RealtimePeer::service(bool dispatchIncomingCommands) {
    if (mCore) mCore->service(dispatchIncomingCommands);
}

void RealtimePeer::serviceBasic() {
    if (mCore) mCore->serviceBasic();
}

bool RealtimePeer::opCustom(const OperationRequest& request, bool sendReliable, nByte channelId, bool encrypt) {
    // The message kind is fixed to kOperation here; callers of the peer cannot choose another.
    return mCore && mCore->opCustom(request, sendReliable, channelId, encrypt, MessageCodec::kOperation);
}

void RealtimePeer::sendOutgoingCommands() {
    if (mCore) mCore->sendOutgoingCommands();
}

bool RealtimePeer::dispatchIncomingCommands() { return mCore && mCore->dispatchIncomingCommands(); }
bool RealtimePeer::establishEncryption() { return mCore && mCore->establishEncryption(); }
bool RealtimePeer::fetchServerTimestamp() { return mCore && mCore->fetchServerTimestamp(); }

int RealtimePeer::getPeerState() const { return mCore ? mCore->getPeerState() : 0; }
// The queue counts answer -1 without a core, because 0 already means an empty queue.
int RealtimePeer::getQueuedIncomingCommands() const { return mCore ? mCore->getQueuedIncomingCommands() : -1; }
int RealtimePeer::getQueuedOutgoingCommands() const { return mCore ? mCore->getQueuedOutgoingCommands() : -1; }
int RealtimePeer::getIncomingReliableCommandsCount() const {
    return mCore ? mCore->getIncomingReliableCommandsCount() : -1;
}
int RealtimePeer::getRoundTripTime() const { return mCore ? mCore->getRoundTripTime() : 0; }
int RealtimePeer::getRoundTripTimeVariance() const { return mCore ? mCore->getRoundTripTimeVariance() : 0; }
int RealtimePeer::getServerTime() const { return mCore ? mCore->getServerTime() : 0; }
int RealtimePeer::getServerTimeOffset() const { return mCore ? mCore->getServerTimeOffset() : 0; }
int RealtimePeer::getBytesIn() const { return mCore ? mCore->getBytesIn() : 0; }
int RealtimePeer::getBytesOut() const { return mCore ? mCore->getBytesOut() : 0; }
short RealtimePeer::getPeerId() const { return mCore ? mCore->getPeerID() : -1; }
JString RealtimePeer::getServerAddress() const { return mCore ? JString(mCore->getServerAdress()) : JString(); }
bool RealtimePeer::getIsEncryptionAvailable() const { return mCore && mCore->getIsEncryptionAvailable(); }
int RealtimePeer::getSentCountAllowance() const { return mCore ? mCore->getSentCountAllowance() : 0; }
void RealtimePeer::setSentCountAllowance(int count) {
    if (mCore) mCore->setSentCountAllowance(count);
}
int RealtimePeer::getSentTimeAllowance() const { return mCore ? mCore->getSentTimeAllowance() : 0; }
void RealtimePeer::setSentTimeAllowance(int ms) {
    if (mCore) mCore->setSentTimeAllowance(ms);
}
int RealtimePeer::getTimePingInterval() const { return mCore ? mCore->getTimePingInterval() : 0; }
void RealtimePeer::setTimePingInterval(int ms) {
    if (mCore) mCore->setTimePingInterval(ms);
}
int RealtimePeer::getDebugOutputLevel() const { return mCore ? mCore->getDebugOutputLevel() : 0; }
// False has two causes, a missing core or a level the core refuses.
bool RealtimePeer::setDebugOutputLevel(int level) { return mCore && mCore->setDebugOutputLevel(level); }

}  // namespace RT
