#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/game/ServerConnection.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/OperationRequest.h"
#include "net/realtime/OperationResponse.h"

namespace RT {
class RealtimeListener;
}

// A stand-in game server for tests of anything that calls ServerLib. Each
// request is answered from the script of its operation code, never in the
// frame that sent it (a frame being one service()) but a set number of
// frames later, with the request id echoed as the real server does.
// Connecting takes one frame. A code without a script gets no answer, so
// its requests time out.
class ScriptedConnection : public ServerConnection {
public:
    struct Reply {
        short returnCode = 1;
        RT::Hashtable parameters;
    };
    // The answer to one request; no value sends none.
    using Responder = std::function<std::optional<Reply>(const RT::OperationRequest& request)>;

    // Makes ServerLib's game instance one over a new scripted connection and
    // returns the connection, which lives until that instance is purged or
    // replaced.
    static ScriptedConnection& install();

    explicit ScriptedConnection(RT::RealtimeListener* listener = nullptr) : listener_(listener) {}
    // Where answers and status changes go.
    void setListener(RT::RealtimeListener* listener) { listener_ = listener; }

    // Every request of that code is answered so, in place of its earlier script.
    void answer(unsigned char operationCode, short returnCode, const RT::Hashtable& parameters = {});
    void answerWith(unsigned char operationCode, Responder responder);
    // Requests of that code get no answer again.
    void silence(unsigned char operationCode) { scripts_.erase(operationCode); }
    // Answers arrive that many frames after the one that sent the request;
    // 1 at first, and never less.
    void setAnswerDelay(int frames) { answerDelay_ = frames < 1 ? 1 : frames; }

    // Every request handed over, in order, and the number of one code's.
    const std::vector<RT::OperationRequest>& sent() const { return sent_; }
    std::size_t sentCount(unsigned char operationCode) const;
    // Answers scripted but not yet delivered.
    std::size_t waitingAnswers() const { return waiting_.size(); }
    int connects() const { return connects_; }
    const std::string& lastAddress() const { return lastAddress_; }

    bool connect(const RT::JString& address, const char* applicationId) override;
    // Drops the answers not yet delivered, as a closed connection would.
    void disconnect() override;
    void service() override;
    bool opCustom(const RT::OperationRequest& request) override;
    int getPeerState() override { return state_; }
    int getQueuedIncomingCommands() override { return 0; }
    int getQueuedOutgoingCommands() override { return 0; }
    int getIncomingReliableCommandsCount() override { return 0; }

private:
    struct Waiting {
        long dueFrame;
        RT::OperationResponse response;
    };

    RT::RealtimeListener* listener_ = nullptr;
    std::map<unsigned char, Responder> scripts_;
    std::vector<RT::OperationRequest> sent_;
    std::vector<Waiting> waiting_;
    std::vector<int> statusToReport_;
    long frame_ = 0;
    int answerDelay_ = 1;
    int state_ = 0;
    int connects_ = 0;
    std::string lastAddress_;
};
