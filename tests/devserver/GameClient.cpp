/*
 * Drives the realtime peer by polling it from the calling thread: every wait is a loop that sleeps
 * a millisecond, services the peer and looks at its state until a steady-clock deadline passes.
 * Sending connects first when needed, and a call is a send followed by a wait for the answer. The
 * listener callback leaves the return code in one shared slot that is emptied before each send, so
 * only one operation can be awaited at a time.
 */
#include "GameClient.h"

#include <unistd.h>

#include <chrono>

#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/OperationRequest.h"
#include "net/realtime/OperationResponse.h"
#include "net/realtime/ValueObject.h"

namespace devservertest {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kConnected = 3;
constexpr int kDisconnected = 0;

}  // namespace

RT::Hashtable stringParameters(std::initializer_list<std::pair<int, std::string>> entries) {
    RT::Hashtable table;
    for (const auto& [key, value] : entries)
        table.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)),
                  RT::ValueObject<RT::JString>(RT::JString(value)));
    return table;
}

GameClient::GameClient(int port) : address_(L"127.0.0.1:" + std::to_wstring(port)), peer_(this) {}

GameClient::~GameClient() {
    // A peer that is still connecting is left as it is; only an open connection is closed and
    // given up to half a second to finish.
    if (peer_.getPeerState() != kConnected) return;
    peer_.disconnect();
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    while (peer_.getPeerState() != kDisconnected && Clock::now() < deadline) {
        ::usleep(1000);
        peer_.service();
    }
}

void GameClient::onOperationResponse(const RT::OperationResponse& response) { answer_ = response.getReturnCode(); }

bool GameClient::connect(int timeoutMs) {
    if (peer_.getPeerState() == kConnected) return true;
    if (peer_.getPeerState() == kDisconnected && !peer_.connect(RT::JString(address_.c_str()), "test")) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        peer_.service();
        if (peer_.getPeerState() == kConnected) return true;
        if (peer_.getPeerState() == kDisconnected) return false;
        ::usleep(1000);
    }
    return false;
}

bool GameClient::send(RT::nByte code, const RT::Hashtable& parameters, int timeoutMs) {
    answer_.reset();
    if (!connect(timeoutMs) || !peer_.opCustom(RT::OperationRequest(code, parameters), true)) return false;
    // One pass right after queueing, because sendLogin returns without servicing the peer again.
    peer_.service();
    return true;
}

std::optional<int> GameClient::call(RT::nByte code, const RT::Hashtable& parameters, int timeoutMs) {
    // The deadline is taken before connecting, so both share it: a connect of 10 s leaves 20 of
    // the default 30 for the answer.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!send(code, parameters, timeoutMs)) return std::nullopt;
    while (!answer_ && Clock::now() < deadline && peer_.getPeerState() != kDisconnected) {
        ::usleep(1000);
        peer_.service();
    }
    return answer_;
}

std::optional<int> GameClient::login(const std::string& email, const std::string& password, int timeoutMs) {
    return call(OpCode::LoginOperation, stringParameters({{100, email}, {101, password}}), timeoutMs);
}

bool GameClient::sendLogin(const std::string& email, const std::string& password, int timeoutMs) {
    return send(OpCode::LoginOperation, stringParameters({{100, email}, {101, password}}), timeoutMs);
}

std::optional<int> GameClient::registerAccount(const std::string& email, const std::string& password,
                                               const std::string& name) {
    // Register numbers its parameters differently from login: the email is 101 here and 100 there.
    return call(OpCode::RegisterOperation, stringParameters({{101, email}, {103, password}, {100, name}}));
}

}  // namespace devservertest
