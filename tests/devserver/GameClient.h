#pragma once

#include <optional>
#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "net/realtime/RealtimeListener.h"
#include "net/realtime/RealtimePeer.h"

namespace devservertest {

// The game's own realtime client against a server on loopback, on the real
// clock: it connects when first asked and sends operations one at a time.
class GameClient : public RT::RealtimeListener {
public:
    explicit GameClient(int port);
    // Says goodbye, so the session does not linger on the server.
    ~GameClient() override;

    // The operation's return code, or nothing when no answer came in time
    // (a refused connect included). The server is another process, so the
    // deadlines leave room for a busy machine.
    std::optional<int> call(RT::nByte code, const RT::Hashtable& parameters, int timeoutMs = 30000);
    std::optional<int> login(const std::string& email, const std::string& password, int timeoutMs = 30000);
    std::optional<int> registerAccount(const std::string& email, const std::string& password,
                                       const std::string& name = "");
    // Sends a login and returns without waiting for its answer.
    bool sendLogin(const std::string& email, const std::string& password, int timeoutMs = 30000);

    std::vector<int> statuses;

    void debugReturn(RT::RealtimePeer_DebugLevel, const RT::JString&) override {}
    void onOperationResponse(const RT::OperationResponse& response) override;
    void onStatusChanged(int statusCode) override { statuses.push_back(statusCode); }
    void onEvent(const RT::EventData&) override {}

private:
    bool connect(int timeoutMs);
    bool send(RT::nByte code, const RT::Hashtable& parameters, int timeoutMs);

    std::wstring address_;
    RT::RealtimePeer peer_;
    std::optional<int> answer_;
};

RT::Hashtable stringParameters(std::initializer_list<std::pair<int, std::string>> entries);

}  // namespace devservertest
