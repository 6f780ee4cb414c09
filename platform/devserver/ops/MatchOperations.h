#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/realtime/Hashtable.h"

class WorldMatches;

namespace devserver {

class GameOperations;

// The match operations of the sample world: get-match (50), make-turn (48),
// deploy-brigade (55), get-status (59), get-refresh (58) and collect-reward
// (56). Each account plays its own copy of
// each match, made from the world file when it first asks and kept in
// memory; make-turn answers with the file's next scripted turn and moves
// that copy on. An unknown match is answered -2, a turn for another round -4.
class MatchOperations {
public:
    static constexpr int kMatchNotFound = -2;
    static constexpr int kInvalidMove = -4;

    // What a make-turn request carried.
    struct ReceivedTurn {
        std::string userId;
        int matchId = 0;
        int round = 0;
        RT::Hashtable orders;
    };

    // The world must outlive the operations.
    explicit MatchOperations(const WorldMatches& world);
    void install(GameOperations& operations);

    // What a deploy-brigade request carried.
    struct ReceivedDeploy {
        std::string userId;
        int matchId = 0;
        int slotId = 0;
        int areaId = 0;
    };

    static constexpr int kNothingToCollect = -1;
    // Told of each reward collected: the account and the match.
    using RewardCollected = std::function<void(const std::string& userId, int matchId)>;
    void setRewardCollectedListener(RewardCollected listener) { rewardCollected_ = std::move(listener); }
    // Told when a make-turn answer leaves the account's copy won (status 5).
    using MatchWon = std::function<void(const std::string& userId, int matchId)>;
    void setMatchWonListener(MatchWon listener) { matchWon_ = std::move(listener); }
    // Told when a make-turn answer has changed the account's copy, with the copy.
    using TurnMade = std::function<void(const std::string& userId, int matchId, const RT::Hashtable& table)>;
    void setTurnMadeListener(TurnMade listener) { turnMade_ = std::move(listener); }
    // The matches of collect-reward requests, in arrival order.
    const std::vector<int>& receivedCollects() const { return receivedCollects_; }

    // Every make-turn request for a known match, in arrival order.
    const std::vector<ReceivedTurn>& received() const { return received_; }
    const std::vector<ReceivedDeploy>& receivedDeploys() const { return receivedDeploys_; }

    // The opponent plays (a test hook): while the account waits for it
    // (status 4), the script's next turn, a resolved round (2), becomes the
    // match's new round, not yet seen by the account. False, and nothing
    // changes, otherwise.
    bool opponentPlays(const std::string& userId, int matchId);
    // The account's copy of the match table, or null before it first asked.
    const RT::Hashtable* matchTable(const std::string& userId, int matchId) const;
    // The account's copy, made from the world file when it has none yet;
    // null for a match the world does not hold.
    RT::Hashtable* playTable(const std::string& userId, int matchId);
    // The copies of the match the account plays, its own and those of the
    // accounts it plays against, by user id; empty before it first asked.
    // Another account's copy of a world match is another match.
    std::vector<std::pair<std::string, RT::Hashtable*>> copiesOf(const std::string& userId, int matchId);

    // Gives the account a match the world has no file for (one the lobby
    // or a contract made), played on with the turns of the world's match
    // scriptMatchId. players are the accounts that each hold a copy of this
    // one match (the account alone when empty).
    void hold(const std::string& userId, int matchId, RT::Hashtable table, int scriptMatchId,
              std::vector<std::string> players = {});
    // The id of a new match, from the one counter of every match made here,
    // past the world's own ids, so no two matches share one.
    int newMatchId() { return nextMatchId_++; }
    // New ids from first on, unless the counter is past it already.
    void reserveMatchIdsFrom(int first) { nextMatchId_ = std::max(nextMatchId_, first); }

    // The player id an account plays with: its user id as a number.
    static int playerIdOf(const std::string& userId);

private:
    struct Play {
        RT::Hashtable table;
        std::size_t nextTurn = 0;
        std::size_t nextDeploy = 0;
        int scriptMatchId = 0;
        std::vector<std::string> players;
    };
    Play* play(const std::string& userId, int matchId);
    void makeTurn(const std::string& userId, const RT::Hashtable& parameters, short& returnCode, RT::Hashtable& reply);
    void deployBrigade(const std::string& userId, const RT::Hashtable& parameters, short& returnCode,
                       RT::Hashtable& reply);
    void collectReward(const std::string& userId, const RT::Hashtable& parameters, short& returnCode,
                       RT::Hashtable& reply);

    const WorldMatches& world_;
    std::map<std::pair<std::string, int>, Play> plays_;
    std::vector<ReceivedTurn> received_;
    std::vector<ReceivedDeploy> receivedDeploys_;
    std::vector<int> receivedCollects_;
    RewardCollected rewardCollected_;
    MatchWon matchWon_;
    TurnMade turnMade_;
    int nextMatchId_ = 1;
};

}  // namespace devserver
