#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>

#include "devserver/OperationHandler.h"

namespace devserver {

class AccountStore;

// The development server's answers to the game's operations. Every answer
// has the request's code (the server frames it so), the request id echoed
// under key 90 (an int) and a return code. Every operation the client sends
// with its credentials must carry the user id (101) and session key (100) of
// a current session, or is answered -100; a user id spelt otherwise than the
// server writes it ("03" for 3) is refused so. A code with no handler of its own
// is answered 1 with the echoed id only.
class GameOperations : public OperationHandler {
public:
    static constexpr int kSessionRefused = -100;

    struct Request {
        int peerId;
        RT::nByte operationCode;
        const RT::Hashtable& parameters;
        // The session's user id in its one spelling (see
        // AccountStore::parseUserId); empty for the operations sent without one.
        std::string userId;
        // The client's address; empty when the transport does not tell.
        std::string address{};
    };
    // Fills the reply; its return code starts at 1.
    using Handler = std::function<void(const Request& request, OperationReply& reply)>;

    explicit GameOperations(AccountStore& accounts);

    // One handler for an operation or a group of them; a later one replaces
    // an earlier one for the same code.
    void add(std::initializer_list<int> codes, Handler handler);
    // The handler of a code, to wrap it; empty for none.
    Handler handler(int code) const {
        const auto it = handlers_.find(code);
        return it != handlers_.end() ? it->second : Handler();
    }
    // Requests of that code get no answer at all, as if lost (for testing the
    // client's time-out).
    void drop(int code) { dropped_.insert(code); }
    // Tells the client's address of a peer id.
    using AddressOf = std::function<std::string(int peerId)>;
    void setAddressOf(AddressOf addressOf) { addressOf_ = std::move(addressOf); }
    // One log line per operation, secrets masked.
    void setLogging(bool on) { logging_ = on; }

    bool handle(int peerId, RT::nByte operationCode, const RT::Hashtable& parameters, OperationReply& reply) override;

private:
    AccountStore& accounts_;
    std::map<int, Handler> handlers_;
    std::set<int> dropped_;
    AddressOf addressOf_;
    bool logging_ = false;
};

// Readers of request parameters: the value under a byte key when it has the
// expected type, else 0 or "".
int intParameter(const RT::Hashtable& parameters, RT::nByte key);
std::string stringParameter(const RT::Hashtable& parameters, RT::nByte key);
void putInt(RT::Hashtable& parameters, RT::nByte key, int value);
void putString(RT::Hashtable& parameters, RT::nByte key, const std::string& value);

}  // namespace devserver
