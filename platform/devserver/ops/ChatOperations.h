#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "net/realtime/Hashtable.h"

namespace devserver {

class GameOperations;
class MatchOperations;

// A match's chat and its resignation, on the accounts' copies of the match:
// chat (52) stores the text under the next message id in the message table
// (key 11) of every copy of the account's own match and counts it unread (key 20) for the other
// accounts; chat-get (53) answers the messages past the number held (103)
// with their ages, and the unread count (105); chat-read (62) clears the
// count; resign (51) sets the status to 7 and answers the unread count
// (103). An unknown match is answered -2.
class ChatOperations {
public:
    static constexpr int kMatchNotFound = -2;
    static constexpr int kStatusSurrendered = 7;

    // The match operations must outlive these.
    explicit ChatOperations(MatchOperations& matches) : matches_(matches) {}
    void install(GameOperations& operations);

    // The opponent writes (a test hook): the message comes from the side
    // of the account's copy that is not the account's, and counts unread
    // for it. False for a match the world does not hold.
    bool opponentSays(const std::string& userId, int matchId, const std::string& text);

private:
    // Stores the message from the faction in every copy of the account's
    // match; it counts unread in the copies of every account but the writer.
    void store(const std::string& userId, const std::string& writer, int matchId, int senderFaction,
               const std::string& text);
    void chat(const std::string& userId, const RT::Hashtable& parameters, short& returnCode);
    void chatGet(const std::string& userId, const RT::Hashtable& parameters, short& returnCode, RT::Hashtable& reply);

    MatchOperations& matches_;
    // When each message was written (wall seconds), by the copy's account,
    // match and message id.
    std::map<std::tuple<std::string, int, int>, long> written_;
};

}  // namespace devserver
