/*
 * Carries requests from the game to the server and brings each answer or time-out back to its
 * caller. callOperation() numbers a request, files a record under that number and queues the
 * request; update() then drives everything else once per frame. Answers arrive through the
 * listener operations while update() is inside the peer's service() call, and are matched to their
 * record by the request id they echo. An answer and a time-out both end in forget(), which keeps
 * the record map and pendingCount in step. Callbacks may queue further requests, so records are
 * looked up again by id after each one.
 */
#include "net/game/ServerLib.h"

#include <array>
#include <cstdio>

#include "app/AppServices.h"
#include "app/SettingsManager.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "net/game/OperationLog.h"
#include "net/game/OperationTable.h"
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

// The login answer's session.
constexpr RT::nByte kLoginSessionKey = 102;
constexpr RT::nByte kLoginUserId = 103;

// The built-in endpoints per server type.
struct Endpoint {
    int serverType;
    const char* address;
};
constexpr std::array<Endpoint, 3> kEndpoints{{
    {3, "game.marrowlight.com:443"},    // live
    {2, "test1.marrowlight.com:5056"},  // first test server
    {1, "test2.marrowlight.com:5056"},  // second test server
}};

// Names from OperationTable are passed in unchecked; a null one posts nothing.
void post(const char* name) {
    if (name) engine::NotificationCenter::getInstance()->postNotification(name);
}

RT::KeyObject<RT::nByte> key(RT::nByte k) { return RT::KeyObject<RT::nByte>(k); }

// A table without an id gives 0, which matches no record, since callOperation() counts from 1.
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
    return AppServices::current().get<ServerLib>([] { return new ServerLib(); }, [](ServerLib* lib) { delete lib; });
}

ServerLib* ServerLib::installInstance(std::unique_ptr<ServerConnection> connection) {
    purgeInstance();
    return AppServices::current().hold(std::unique_ptr<ServerLib>(new ServerLib(std::move(connection))));
}

void ServerLib::purgeInstance() { AppServices::current().drop<ServerLib>(); }

// PeerConnection needs this object as its listener, so the instance is first built without a
// connection and then given one.
ServerLib::ServerLib() : ServerLib(nullptr) { peer = std::make_unique<PeerConnection>(this); }

std::unique_ptr<ServerLib> ServerLib::createOverPeer() { return std::unique_ptr<ServerLib>(new ServerLib()); }

ServerLib::ServerLib(std::unique_ptr<ServerConnection> connection) : peer(std::move(connection)) {}

// Callers still waiting hear nothing: their records are released without running the callbacks.
ServerLib::~ServerLib() {
    requestQueue.clear();
    for (auto& [id, record] : sentOperations) record->release();
    sentOperations.clear();
}

bool ServerLib::isPatchingOperationCode(int code) { return OperationTable::isPatch(code); }

std::string ServerLib::serverAddress(int serverType) const {
    const auto replaced = replacedAddresses.find(serverType);
    if (replaced != replacedAddresses.end()) return replaced->second;
    for (const Endpoint& e : kEndpoints)
        if (e.serverType == serverType) return e.address;
    return "";
}

bool ServerLib::replaceServerAddress(int serverType, const std::string& hostAndPort) {
    bool known = false;
    // Only types in the built-in list are accepted, so erasing a replacement always leaves
    // serverAddress() an address to fall back on.
    for (const Endpoint& e : kEndpoints) known = known || e.serverType == serverType;
    if (!known) return false;
    if (hostAndPort.empty()) replacedAddresses.erase(serverType);
    else replacedAddresses[serverType] = hostAndPort;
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
    // The map holds the record's first reference, which forget() or the destructor gives up.
    sentOperations[id] = new SentOperation(id, code, target, callback);
    // Counts from queueing to answer or time-out, not from sending, so a request still in the
    // queue is pending too.
    ++pendingCount;
    // The credentials are those stored at this moment. A request queued before a login is answered
    // keeps the earlier ones, even if it leaves the queue afterwards.
    if (OperationTable::sendsCredentials(code)) {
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
    // Read once, before any action, so a frame either starts a connection or sends one request.
    // Three requests queued at state 3 take at least three frames to leave, in the order they were
    // made.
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
        // Holds back the rest of the queue until this patch request is answered or a time-out
        // lifts the hold.
        if (isPatchingOperationCode(code)) awaitingPatchResponse = true;
    }

    // Answers are dispatched here, before expiry is checked, so one that arrives in the very frame
    // of its deadline still counts as an answer.
    peer->service();
    expireRequests();

    // The state is read again because service() may have changed it. A request queued by a
    // callback during this frame makes the queue non-empty and keeps the connection open.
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
        // Time spent in the queue counts as well. A record stamped 1000 is still waiting at 1029
        // and expires at 1030.
        if (now < record->sentTime + kTimeoutSeconds) {
            ++it;
            continue;
        }
        const int id = it->first;
        engine::platform::logf(LogLevel::Info, kTag, "request %d (operation %d) timed out", id, record->operationCode);
        record->returnCode = kTimeoutReturnCode;
        // Without this, a patch request that gets no answer would block the queue for good.
        awaitingPatchResponse = false;
        record->deliver();
        post(OperationTable::timeoutNotification(record->operationCode));
        // A request that expired before it was sent must not go out later, when its record is
        // gone; for one already sent this finds nothing.
        dropQueuedRequest(id);
        // The callback may have queued requests: the map is searched again.
        forget(sentOperations.find(id));
        // Resumes by id, because the expired record has left the map: after request 5 the walk
        // goes on at the first id above 5, which takes in requests the callback has just made.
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
    // A record already gone changes nothing, so pendingCount drops once per record.
    if (it == sentOperations.end()) return;
    SentOperation* record = it->second;
    // The entry goes before the release, which may destroy the record, so the map keeps no pointer
    // to a dead one.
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
    // An answer that comes after its time-out, or a second answer to the same request, ends here
    // because forget() has removed the record.
    if (found == sentOperations.end()) {
        engine::platform::logf(LogLevel::Info, kTag, "answer to operation %d for no waiting request (%d) ignored", code,
                               id);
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
    // Lifted before the callback and whatever the return code, so a failed patch request does not
    // stall the queue either.
    if (isPatchingOperationCode(dispatchCode)) awaitingPatchResponse = false;
    lastReturnCode = returnCode;

    switch (OperationTable::answerGroup(dispatchCode)) {
        case AnswerGroup::Parameters:
            record->parameters = &parameters;
            record->deliver();
            record->parameters = nullptr;
            // Posted after the callback, so observers run once the caller has dealt with the
            // answer.
            post(OperationTable::answerNotification(dispatchCode));
            break;
        case AnswerGroup::CodeOnly: record->deliver(); break;
        case AnswerGroup::Login: handleLoginOperation(returnCode, parameters, record); break;
        // The callback is not run for this group, but the record is still forgotten below.
        case AnswerGroup::None: break;
    }
    forget(sentOperations.find(id));
}

void ServerLib::handleLoginOperation(int returnCode, const RT::Hashtable& parameters, SentOperation* record) {
    // The session is stored before the callback runs, so a request made from that callback already
    // carries the new credentials. Any other code leaves the stored session as it is.
    if (returnCode == 1) {
        settings().setZKNSessionKey(stringOf(parameters, kLoginSessionKey).c_str());
        settings().setZKNUserId(stringOf(parameters, kLoginUserId).c_str());
        settings().Flush();
    }
    record->deliver();
}

void ServerLib::onStatusChanged(int statusCode) {
    engine::platform::logf(LogLevel::Debug, kTag, "connection status %d", statusCode);
    // The disconnect status is left out so that the one before it stays readable: an error
    // followed by kDisconnected still shows the error in getLastStatusCode().
    if (statusCode != RT::StatusCode::kDisconnected) lastStatusCode = statusCode;
}

void ServerLib::onEvent(const RT::EventData&) {}

void ServerLib::debugReturn(RT::RealtimePeer_DebugLevel, const RT::JString& text) {
    engine::platform::log(LogLevel::Debug, kTag, text.UTF8Representation().cstr());
}
