#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"

class WorldLobby;
class WorldMatches;
class WorldPlayer;

namespace devserver {

class AccountStore;
class GameOperations;
class MatchOperations;

// The multiplayer lobby of the sample world: each account's match list (57),
// challenges to a commander or a random opponent (37), accepts (42), retracts
// (47), declines (49) and the friends lists (43, 44, 45, 46). Every account
// starts with the world player's match list, divisions and friends; what the
// accounts do to each other is kept in memory while the server runs, and a
// match they make is a copy of the world's template match held for both by
// the match operations, so get-match answers it.
//
// A division (key 103 of 37 and 42) is checked against the world player's:
// not held, in a match, on a contract, or with no brigade in slot 1; key 104
// names a buff, and the world has none but 0.
class LobbyOperations {
public:
    static constexpr int kFailed = -1;

    // Challenge (37).
    static constexpr int kUnknownCommander = -2;
    static constexpr int kDivisionNotFound = -3;
    static constexpr int kDivisionInMatch = -4;
    static constexpr int kBuffNotFound = -5;
    static constexpr int kRandomPending = -6;
    static constexpr int kDivisionInvalid = -7;
    static constexpr int kDivisionOnContract = -8;
    // Accept (42): the same refusals, numbered one lower.
    static constexpr int kAcceptDivisionNotFound = -2;
    static constexpr int kAcceptDivisionInMatch = -3;
    static constexpr int kAcceptBuffNotFound = -4;
    static constexpr int kAcceptDivisionInvalid = -5;
    static constexpr int kAcceptDivisionOnContract = -6;
    // Retract (47) and decline (49).
    static constexpr int kRequestNotFound = -2;
    static constexpr int kWrongStatus = -3;
    static constexpr int kRetractTooSoon = -4;
    // Friends (43, 45) and Facebook friends (46).
    static constexpr int kFriendUnknown = -2;
    static constexpr int kFriendListed = -3;  // add: already; remove: not listed
    static constexpr int kFriendSelf = -4;
    static constexpr int kFacebookUnknown = -2;

    // Everything given must outlive the operations.
    LobbyOperations(const WorldLobby& lobby, const WorldPlayer& player, const WorldMatches& matches,
                    AccountStore& accounts, MatchOperations& matchOperations);
    // Makes the world's sample accounts the store lacks. One that cannot be
    // made (its commander name taken by another e-mail) is logged and left
    // out: the server runs on without it.
    void addSampleAccounts();
    void install(GameOperations& operations);

    // The delay of the requests sent from now on; the world file's until set.
    void setRetractDelay(int seconds) { retractDelay_ = seconds; }
    // The account's random-opponent requests still waiting for a partner.
    int randomPending(const std::string& userId) const;
    // The account's match list as op 57 sends it under 'f'.
    RT::Hashtable matchList(const std::string& userId);

private:
    // One entry of an account's match list. A request between two accounts
    // knows the other side and when its retract delay runs out; the world's
    // entries have neither and keep their own key 4.
    struct Entry {
        RT::Hashtable table;
        int requestId = 0;
        int division = 0;  // the account's own, for a request it sent
        std::string other;
        double retractAt = -1;
        double updatedAt = -1;
    };
    struct Account {
        std::vector<Entry> matches;
        std::vector<RT::Hashtable> friends;
        int randomPending = 0;
        int randomDivision = 0;
    };

    Account& account(const std::string& userId);
    Entry* entry(const std::string& userId, int requestId);
    // 1 or the challenge's code for the division and buff.
    int checkDivision(int division, int buff) const;
    RT::Hashtable newEntry(int status, const std::string& opponent, int id) const;
    void setStatus(const std::string& userId, int requestId, int status);
    // The list entry of a match follows the account's copy after a turn.
    void matchPlayed(const std::string& userId, int matchId, const RT::Hashtable& table);
    // A match from the template for challenger (to play first) and accepter;
    // an empty challenger is a world entry with no account behind it.
    // False when the world has no template match.
    bool makeMatch(const std::string& challenger, int challengerDivision, const std::string& accepter,
                   int accepterDivision, int requestId);

    void challenge(const std::string& userId, const RT::Hashtable& parameters, short& returnCode);
    void accept(const std::string& userId, const RT::Hashtable& parameters, short& returnCode);
    void retract(const std::string& userId, int requestId, short& returnCode);
    void decline(const std::string& userId, int requestId, short& returnCode);
    void addFriend(const std::string& userId, const std::string& name, short& returnCode);
    void removeFriend(const std::string& userId, const std::string& name, short& returnCode);

    const WorldLobby& lobby_;
    const WorldPlayer& player_;
    const WorldMatches& worldMatches_;
    AccountStore& accounts_;
    MatchOperations& matchOperations_;
    RT::Hashtable divisions_;
    RT::Hashtable banner_;
    int level_ = 0;
    int retractDelay_ = 0;
    int nextRequestId_ = 0;
    std::map<std::string, Account> accountsById_;
    std::deque<std::string> randomWaiting_;
};

}  // namespace devserver
