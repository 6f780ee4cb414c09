/*
 * Replaces the network connection under ServerLib with one that records requests and answers them
 * from scripts kept per operation code. opCustom stores an accepted request, runs its script and
 * queues the reply; service counts frames, completes a pending connect and passes statuses and due
 * replies to the listener. Requests are refused until connect has been followed by a service call.
 */
#include "net/game/testing/ScriptedConnection.h"

#include <memory>

#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/RealtimeListener.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace {

// The peer states ServerLib tells apart.
constexpr int kDisconnected = 0;
constexpr int kConnecting = 1;
constexpr int kConnected = 3;

RT::KeyObject<RT::nByte> key(RT::nByte k) { return RT::KeyObject<RT::nByte>(k); }

}  // namespace

// The reference is taken before the pointer is moved away; the object itself stays put, so the
// reference holds for as long as the new owner keeps the connection.
ScriptedConnection& ScriptedConnection::install() {
    auto connection = std::make_unique<ScriptedConnection>();
    ScriptedConnection& scripted = *connection;
    scripted.setListener(ServerLib::installInstance(std::move(connection)));
    return scripted;
}

void ScriptedConnection::answer(unsigned char code, short returnCode, const RT::Hashtable& parameters) {
    const Reply reply{returnCode, parameters};
    scripts_[code] = [reply](const RT::OperationRequest&) { return std::optional<Reply>(reply); };
}

// An empty responder removes the script, after which requests with that code are recorded but get
// no answer.
void ScriptedConnection::answerWith(unsigned char code, Responder responder) {
    if (responder) scripts_[code] = std::move(responder);
    else scripts_.erase(code);
}

std::size_t ScriptedConnection::sentCount(unsigned char code) const {
    std::size_t n = 0;
    for (const RT::OperationRequest& r : sent_) n += r.getOperationCode() == code;
    return n;
}

bool ScriptedConnection::connect(const RT::JString& address, const char*) {
    ++connects_;
    lastAddress_ = address.UTF8Representation().cstr();
    if (state_ != kDisconnected) return false;
    state_ = kConnecting;
    return true;
}

void ScriptedConnection::disconnect() {
    if (state_ == kDisconnected) return;
    state_ = kDisconnected;
    // Answers still queued are dropped, so none arrives after the disconnect; the status itself
    // waits for the next service call.
    waiting_.clear();
    statusToReport_.push_back(RT::StatusCode::kDisconnected);
}

bool ScriptedConnection::opCustom(const RT::OperationRequest& request) {
    if (state_ != kConnected) return false;
    sent_.push_back(request);
    const auto script = scripts_.find(request.getOperationCode());
    if (script == scripts_.end()) return true;
    std::optional<Reply> reply = script->second(request);
    if (!reply) return true;
    // Copies the request's id into the reply, overwriting any id the script set; 0 is used if the
    // request has none.
    const int requestId = RT::readValue<int>(request.getParameters(), key(OperationInfo::kRequestIdKey), 0);
    reply->parameters.put(key(OperationInfo::kRequestIdKey), RT::ValueObject<int>(requestId));
    // This frame's service() is still to come: the answer waits past it.
    waiting_.push_back({frame_ + 1 + answerDelay_, RT::OperationResponse(request.getOperationCode(), reply->returnCode,
                                                                         RT::JString(), reply->parameters)});
    return true;
}

void ScriptedConnection::service() {
    ++frame_;
    if (state_ == kConnecting) {
        state_ = kConnected;
        statusToReport_.push_back(RT::StatusCode::kConnected);
    }
    // Statuses and due answers are moved to locals first, so callbacks can add to the member
    // queues without disturbing these loops.
    std::vector<int> status;
    status.swap(statusToReport_);
    std::vector<RT::OperationResponse> due;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->dueFrame <= frame_) {
            due.push_back(std::move(it->response));
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    if (!listener_) return;
    // Callbacks may queue requests meanwhile; they reach opCustom only in a later frame.
    for (int code : status) listener_->onStatusChanged(code);
    for (const RT::OperationResponse& response : due) listener_->onOperationResponse(response);
}
