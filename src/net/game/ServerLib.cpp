#include "net/game/ServerLib.h"

#include <array>
#include <cstdio>

#include "app/SettingsManager.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "net/game/OperationLog.h"
#include "net/game/PeerConnection.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerConnection.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/OperationResponse.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "ServerLib";

constexpr int kPeerDisconnected = 0;
constexpr int kPeerConnected = 3;
constexpr int kStatusDisconnected = 1025;

// The built-in endpoints per server type, and what replaces them.
struct Endpoint {
    int serverType;
    const char* address;
};
constexpr std::array<Endpoint, 3> kEndpoints{{
    {3, "game.marrowlight.com:443"},    // live
    {2, "test1.marrowlight.com:5056"},  // first test server
    {1, "test2.marrowlight.com:5056"},  // second test server
}};
std::map<int, std::string>& replacedAddresses() {
    static std::map<int, std::string> replaced;
    return replaced;
}

enum class AnswerGroup { Parameters, CodeOnly, Login, None };

AnswerGroup answerGroup(int code) {
    switch (code) {
        case 14: case 16: case 19: case 23: case 24: case 25: case 26: case 27: case 28: case 30: case 34:
        case 38: case 40: case 41: case 44: case 46: case 48: case 50: case 51: case 53: case 54: case 55:
        case 56: case 57: case 58: case 59: case 61: case 63: case 64: case 65: case 68: case 69: case 72:
        case 73: case 74: case 77: case 78: case 79: case 81: case 82: case 87: case 88: case 89: case 90:
        case 92: case 93:
            return AnswerGroup::Parameters;
        case 1: case 7: case 8: case 10: case 11: case 12: case 13: case 15: case 29: case 31: case 32:
        case 35: case 37: case 42: case 43: case 45: case 47: case 49: case 52: case 62: case 67: case 75:
        case 76: case 80: case 83: case 84: case 85: case 86: case 91: case 94:
            return AnswerGroup::CodeOnly;
        case 5:
            return AnswerGroup::Login;
        default:
            return AnswerGroup::None;
    }
}

bool sentWithoutCredentials(int code) { return code == 1 || code == 5 || code == 8 || code == 10 || code == 15; }

const char* answerNotification(int code) {
    switch (code) {
        case 14: return "RetrieveStatEnd";
        case 57: return "MatchmakingGameListEnd";
        case 53: return "MatchChatGetEndOrTimeOut";
        default: return nullptr;
    }
}

const char* timeoutNotification(int code) {
    switch (code) {
        case 14: return "RetrieveStatTimeout";
        case 57: return "MatchmakingGameListTimeout";
        case 53: return "MatchChatGetEndOrTimeOut";
        default: return nullptr;
    }
}

void post(const char* name) {
    if (name) engine::NotificationCenter::getInstance()->postNotification(name);
}

RT::KeyObject<RT::nByte> key(RT::nByte k) { return RT::KeyObject<RT::nByte>(k); }

int requestIdOf(const RT::Hashtable& parameters) {
    return RT::readValue<int>(parameters, key(ServerLib::kKeyRequestId), 0);
}

std::string stringOf(const RT::Hashtable& parameters, RT::nByte k) {
    const RT::JString text = RT::readValue<RT::JString>(parameters, key(k));
    return text.UTF8Representation().cstr();
}

SettingsManager& settings() { return *SettingsManager::sharedInstance(); }

}  // namespace

ServerLib* ServerLib::getInstance() {
    static ServerLib* instance = new ServerLib();
    return instance;
}

ServerLib::ServerLib() : ServerLib(nullptr) { peer = std::make_unique<PeerConnection>(this); }

std::unique_ptr<ServerLib> ServerLib::createOverPeer() { return std::unique_ptr<ServerLib>(new ServerLib()); }

ServerLib::ServerLib(std::unique_ptr<ServerConnection> connection) : peer(std::move(connection)) {}

ServerLib::~ServerLib() {
    requestQueue.clear();
    for (auto& [id, record] : sentOperations) record->release();
    sentOperations.clear();
}

bool ServerLib::isPatchingOperationCode(int code) {
    switch (code) {
        case 27: case 28: case 40: case 41: case 54: case 61: case 64: case 65: case 72: case 81: case 92:
            return true;
        default:
            return false;
    }
}

std::string ServerLib::serverAddress(int serverType) {
    const auto replaced = replacedAddresses().find(serverType);
    if (replaced != replacedAddresses().end()) return replaced->second;
    for (const Endpoint& e : kEndpoints)
        if (e.serverType == serverType) return e.address;
    return "";
}

bool ServerLib::replaceServerAddress(int serverType, const std::string& hostAndPort) {
    bool known = false;
    for (const Endpoint& e : kEndpoints) known = known || e.serverType == serverType;
    if (!known) return false;
    if (hostAndPort.empty()) replacedAddresses().erase(serverType);
    else replacedAddresses()[serverType] = hostAndPort;
    return true;
}

bool ServerLib::isZKNLoggedIn() { return !settings().ZKNSessionKey().empty() && !settings().ZKNUserId().empty(); }

void ServerLib::callLogoutZKN() {
    if (!settings().ZKNSessionKey().empty()) settings().setZKNSessionKey("");
    if (!settings().ZKNUserId().empty()) settings().setZKNUserId("");
    settings().Flush();
}

void ServerLib::callOperation(RT::Hashtable& parameters, unsigned char code, engine::Ref* target,
                              engine::SEL_CallFuncO callback) {
    const int id = ++lastRequestId;
    parameters.put(key(kKeyRequestId), RT::ValueObject<int>(id));
    sentOperations[id] = new SentOperation(id, code, target, callback);
    ++pendingCount;
    if (!sentWithoutCredentials(code)) {
        parameters.put(key(kKeyUserId), RT::ValueObject<RT::JString>(RT::JString(settings().ZKNUserId())));
        parameters.put(key(kKeySessionKey), RT::ValueObject<RT::JString>(RT::JString(settings().ZKNSessionKey())));
    }
    requestQueue.push_back(std::make_unique<RT::OperationRequest>(code, parameters));
}

void ServerLib::connect() {
    const int type = settings().serverType();
    const std::string address = serverAddress(type);
    if (address.empty()) return;  // an unknown server type never connects; its requests time out
    engine::platform::logf(LogLevel::Info, kTag, "connecting to server type %d at %s", type, address.c_str());
    peer->connect(RT::JString(address), kApplicationId);
}

void ServerLib::update() {
    const int state = peer->getPeerState();
    if (state == kPeerDisconnected && !requestQueue.empty() && pendingCount >= 1) {
        connect();
    } else if (state == kPeerConnected && !requestQueue.empty() && pendingCount >= 1 && !awaitingPatchResponse) {
        // The request goes whether or not the peer took it: a refused one
        // is answered by its time-out.
        std::unique_ptr<RT::OperationRequest> request = std::move(requestQueue.front());
        requestQueue.erase(requestQueue.begin());
        const int code = request->getOperationCode();
        engine::platform::log(LogLevel::Debug, kTag,
                              "send " + OperationLog::describeRequest(code, request->getParameters()));
        if (!peer->opCustom(*request))
            engine::platform::logf(LogLevel::Warn, kTag, "the connection refused operation %d", code);
        if (isPatchingOperationCode(code)) awaitingPatchResponse = true;
    }

    peer->service();
    expireRequests();

    if (peer->getPeerState() == kPeerConnected && requestQueue.empty() && pendingCount <= 0 &&
        peer->getQueuedIncomingCommands() <= 0 && peer->getQueuedOutgoingCommands() <= 0 &&
        peer->getIncomingReliableCommandsCount() <= 0)
        peer->disconnect();
}

void ServerLib::expireRequests() {
    const int now = static_cast<int>(engine::platform::wallSeconds());
    auto it = sentOperations.begin();
    while (it != sentOperations.end()) {
        SentOperation* record = it->second;
        if (now < record->sentTime + kTimeoutSeconds) {
            ++it;
            continue;
        }
        const int id = it->first;
        engine::platform::logf(LogLevel::Info, kTag, "request %d (operation %d) timed out", id,
                               record->operationCode);
        record->returnCode = kTimeoutReturnCode;
        awaitingPatchResponse = false;
        record->deliver();
        post(timeoutNotification(record->operationCode));
        dropQueuedRequest(id);
        // The callback may have queued requests: the map is searched again.
        forget(sentOperations.find(id));
        it = sentOperations.upper_bound(id);
    }
}

void ServerLib::dropQueuedRequest(int requestId) {
    for (auto it = requestQueue.begin(); it != requestQueue.end(); ++it) {
        if (requestIdOf((*it)->getParameters()) == requestId) {
            requestQueue.erase(it);
            return;
        }
    }
}

void ServerLib::forget(std::map<int, SentOperation*>::iterator it) {
    if (it == sentOperations.end()) return;
    SentOperation* record = it->second;
    sentOperations.erase(it);
    --pendingCount;
    // A callback that kept the record keeps no answer with it.
    record->parameters = nullptr;
    record->release();
}

void ServerLib::onOperationResponse(const RT::OperationResponse& response) {
    handleOperationResponse(response.getOperationCode(), response.getReturnCode(), response.getParameters());
}

void ServerLib::handleOperationResponse(unsigned char code, int returnCode, const RT::Hashtable& parameters) {
    const int id = requestIdOf(parameters);
    const auto found = sentOperations.find(id);
    if (found == sentOperations.end()) {
        engine::platform::logf(LogLevel::Info, kTag, "answer to operation %d for no waiting request (%d) ignored",
                               code, id);
        return;
    }
    SentOperation* record = found->second;
    // An answer under another code than its request is dispatched as the
    // request's, so its caller still hears back and a patch hold still ends.
    int dispatchCode = code;
    if (code != record->operationCode) {
        engine::platform::logf(LogLevel::Warn, kTag, "answer to request %d has operation %d, sent as %d", id, code,
                               record->operationCode);
        dispatchCode = record->operationCode;
    }
    // Masked as the request's answer: a login answered under another code
    // still carries the session key.
    engine::platform::log(LogLevel::Debug, kTag,
                          "received " + OperationLog::describeResponse(dispatchCode, returnCode, parameters));

    record->returnCode = returnCode;
    if (returnCode == kSessionRefusedReturnCode && isZKNLoggedIn()) callLogoutZKN();
    if (isPatchingOperationCode(dispatchCode)) awaitingPatchResponse = false;
    lastReturnCode = returnCode;

    switch (answerGroup(dispatchCode)) {
        case AnswerGroup::Parameters:
            record->parameters = &parameters;
            record->deliver();
            record->parameters = nullptr;
            post(answerNotification(dispatchCode));
            break;
        case AnswerGroup::CodeOnly:
            record->deliver();
            break;
        case AnswerGroup::Login:
            handleLoginOperation(returnCode, parameters, record);
            break;
        case AnswerGroup::None:
            break;
    }
    forget(sentOperations.find(id));
}

void ServerLib::handleLoginOperation(int returnCode, const RT::Hashtable& parameters, SentOperation* record) {
    if (returnCode == 1) {
        settings().setZKNSessionKey(stringOf(parameters, 102).c_str());
        settings().setZKNUserId(stringOf(parameters, 103).c_str());
        settings().Flush();
    }
    record->deliver();
}

void ServerLib::onStatusChanged(int statusCode) {
    engine::platform::logf(LogLevel::Debug, kTag, "connection status %d", statusCode);
    if (statusCode != kStatusDisconnected) lastStatusCode = statusCode;
}

void ServerLib::onEvent(const RT::EventData&) {}

void ServerLib::debugReturn(RT::RealtimePeer_DebugLevel, const RT::JString& text) {
    engine::platform::log(LogLevel::Debug, kTag, text.UTF8Representation().cstr());
}
