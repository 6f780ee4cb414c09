#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "net/realtime/RealtimeListener.h"
#include "net/realtime/RealtimePeer.h"

namespace devservertest {

// Another player against a development server in the test's own process:
// the realtime client itself (not ServerLib), logged in as a second account,
// so a test can have the opponent act between the steps of its own client.
// Every wait runs the test's pump (which moves its clock and polls the
// server) and is bounded in pumps. In a harness test whose frame() moves the
// clock, updates ServerLib and polls the server:
//
//   OtherPlayer rival(server.port(), [&] { frame(); });
//   ASSERT_TRUE(rival.logIn("rival@example.com", "rivalpass"));
//   ASSERT_EQ(rival.accept(rival.requestIdOf("Marshal", 2), 3), 1);
class OtherPlayer : public RT::RealtimeListener {
public:
    struct Answer {
        int returnCode = 0;
        RT::Hashtable parameters;
    };

    OtherPlayer(int port, std::function<void()> pump, int maxPumps = 5000);
    // Says goodbye, so the session does not linger on the server.
    ~OtherPlayer() override;
    OtherPlayer(const OtherPlayer&) = delete;
    OtherPlayer& operator=(const OtherPlayer&) = delete;

    // Logs in; false when the server refused or did not answer.
    bool logIn(const std::string& email, const std::string& password);
    const std::string& userId() const { return userId_; }
    // Sends the session's user id spelt so from now on.
    void spellUserIdAs(const std::string& text) { userId_ = text; }

    // One operation with the session's credentials and a request id;
    // nothing when no answer came within the bound.
    std::optional<Answer> call(RT::nByte code, const RT::Hashtable& parameters = {});

    // The lobby as the opponent uses it; each answers the return code, or
    // 0 when no answer came.
    int challenge(const std::string& name, int division);
    int accept(int requestId, int division);
    int decline(int requestId);
    int retract(int requestId);
    // The account's match list entries ('f' of op 57), in the server's order.
    std::vector<RT::Hashtable> matchList();
    // The request id (key 11, else key 3) of the first entry with that
    // opponent and status, or 0.
    int requestIdOf(const std::string& opponent, int status);

    void debugReturn(RT::RealtimePeer_DebugLevel, const RT::JString&) override {}
    void onOperationResponse(const RT::OperationResponse& response) override;
    void onStatusChanged(int) override {}
    void onEvent(const RT::EventData&) override {}

private:
    bool connect();
    bool waitFor(const std::function<bool()>& done);

    std::wstring address_;
    std::function<void()> pump_;
    int maxPumps_;
    RT::RealtimePeer peer_;
    std::optional<Answer> answer_;
    int nextRequestId_ = 1;
    std::string userId_;
    std::string sessionKey_;
};

// Readers of the int-keyed tables of the answers: the value when it has the
// expected type, else 0 or "".
int intOf(const RT::Hashtable& table, int key);
std::string stringOf(const RT::Hashtable& table, int key);
const RT::Hashtable* tableOf(const RT::Hashtable& table, int key);

}  // namespace devservertest
