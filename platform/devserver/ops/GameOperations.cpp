/*
 * Takes a request from the transport, checks its session where the operation needs one, runs the
 * handler registered for its code and completes the reply. Handlers are kept in a map by code and
 * see a user id only after the session check has passed. The parameter helpers below are shared by
 * the operation classes, so they all read and write byte-keyed values alike.
 */
#include "devserver/ops/GameOperations.h"

#include "devserver/ops/AccountStore.h"
#include "engine/Platform.h"
#include "net/game/OperationLog.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace devserver {
namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "devserver";
constexpr RT::nByte kRequestId = OperationInfo::kRequestIdKey;
constexpr RT::nByte kSessionKey = OperationInfo::kSessionKeyKey;
constexpr RT::nByte kUserId = OperationInfo::kUserIdKey;

}  // namespace

int intParameter(const RT::Hashtable& parameters, RT::nByte key) {
    return RT::readValue<int>(parameters, RT::KeyObject<RT::nByte>(key), 0);
}

std::string stringParameter(const RT::Hashtable& parameters, RT::nByte key) {
    return RT::readValue<RT::JString>(parameters, RT::KeyObject<RT::nByte>(key)).UTF8Representation().cstr();
}

void putInt(RT::Hashtable& parameters, RT::nByte key, int value) {
    parameters.put(RT::KeyObject<RT::nByte>(key), RT::ValueObject<int>(value));
}

void putString(RT::Hashtable& parameters, RT::nByte key, const std::string& value) {
    parameters.put(RT::KeyObject<RT::nByte>(key), RT::ValueObject<RT::JString>(RT::JString(value)));
}

GameOperations::GameOperations(AccountStore& accounts) : accounts_(accounts) {}

void GameOperations::add(std::initializer_list<int> codes, Handler handler) {
    for (int code : codes) handlers_[code] = handler;
}

bool GameOperations::handle(int peerId, RT::nByte code, const RT::Hashtable& parameters, OperationReply& reply) {
    // Tested before anything else: a dropped request runs no handler, leaves the reply untouched
    // and returns false, so nothing is sent.
    if (dropped_.count(code)) {
        if (logging_)
            engine::platform::log(
                LogLevel::Info, kTag,
                "peer " + std::to_string(peerId) + ": " + OperationLog::describeRequest(code, parameters) + " dropped");
        return false;
    }
    // Clears whatever the caller's object held. With the code preset to 1, an operation without a
    // handler succeeds with no further work.
    reply = OperationReply();
    reply.returnCode = 1;
    Request request{peerId, code, parameters, {}, addressOf_ ? addressOf_(peerId) : std::string()};
    // Parsed once: every handler keys its state by this one spelling.
    const long long userId = AccountStore::parseUserId(stringParameter(parameters, kUserId));
    // Operations sent without credentials run with request.userId empty, even if the request
    // happens to carry an id.
    if (!OperationTable::sendsCredentials(code)) {
        if (const auto it = handlers_.find(code); it != handlers_.end()) it->second(request, reply);
    } else if (userId == 0 ||
               !accounts_.checkSession(std::to_string(userId), stringParameter(parameters, kSessionKey))) {
        reply.returnCode = kSessionRefused;
    } else {
        // Set from the parsed number, not the text received, and only once the session is
        // confirmed, so handlers can use it as a map key.
        request.userId = std::to_string(userId);
        if (const auto it = handlers_.find(code); it != handlers_.end()) it->second(request, reply);
    }
    // Written after the handler so that it also stands in refusals and replaces anything a handler
    // put under that key. A request without an id gets 0 back.
    putInt(reply.parameters, kRequestId, intParameter(parameters, kRequestId));

    if (logging_)
        engine::platform::log(LogLevel::Info, kTag,
                              "peer " + std::to_string(peerId) + ": " +
                                  OperationLog::describeRequest(code, parameters) + " -> " +
                                  OperationLog::describeResponse(code, reply.returnCode, reply.parameters));
    return true;
}

}  // namespace devserver
