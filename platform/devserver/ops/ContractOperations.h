#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"

class WorldMatches;
class WorldPlayer;

namespace devserver {

class GameOperations;
class MatchOperations;
class PlayerOperations;

// The campaign's contracts over the sample player's: the contracts reply
// (16) with each account's progress, the start of a contract (19) and the
// tutorial state (75). A contract the world marks resolved (key 40) is
// settled at once with its rewards; one with a match file (key 41) gets a
// new match copied from it; key 42 scripts the start's return code. The
// start's 102 is the division, or the brigade picked for a minor or major
// contract: a brigade the account holds earns the settled contract's
// experience. The world's own keys (40 and up) never reach the client.
class ContractOperations {
public:
    static constexpr int kNotStartable = -1;
    static constexpr int kOnCooldown = -3;
    static constexpr int kNotEnoughLodestones = -4;
    static constexpr int kNotEnoughSilver = -5;
    static constexpr int kStateStartable = 1;
    static constexpr int kStateInProgress = 2;
    static constexpr int kStateDone = 3;
    static constexpr int kCampaignMatch = 2;
    static constexpr int kSkirmishMatch = 3;
    static constexpr int kTutorialContract = 109;
    static constexpr int kMapTutorialState = 300;
    static constexpr int kAfterMapTutorialState = 400;
    static constexpr int kRewardBrigade = 201;

    // Everything given must outlive the operations.
    ContractOperations(const WorldPlayer& player, const WorldMatches& matches, MatchOperations& matchOperations,
                       PlayerOperations& players)
        : player_(player), matches_(matches), matchOperations_(matchOperations), players_(players) {}
    // After the player and store operations, whose stat answers it adds to.
    void install(GameOperations& operations);

    // The account's stat replies say it has completed the campaign.
    void setCampaignCompleted(const std::string& userId) { completed_.insert(userId); }
    // A contract's state for the account, as the contracts reply gives it.
    int stateOf(const std::string& userId, int contractId) const;
    // Every start request, in order: contract id and division.
    struct Start {
        std::string userId;
        int contractId = 0;
        int division = 0;
    };
    const std::vector<Start>& starts() const { return starts_; }
    // How often the account asked for the contracts with the reset flag.
    int resetsOf(const std::string& userId) const;

private:
    struct Progress {
        int state = 0;
        int matchId = 0;
    };
    struct Account {
        std::map<int, Progress> contracts;
        int silver = 0;
        int lodestones = 0;
        std::map<int, int> favour;
        int resets = 0;
    };
    void answerContracts(const std::string& userId, bool reset, RT::Hashtable& reply);
    void start(const std::string& userId, const RT::Hashtable& parameters, short& returnCode, RT::Hashtable& reply,
               GameOperations& operations);
    void addToStats(const std::string& userId, RT::Hashtable& stats) const;
    // The world's contract row, with the account's progress.
    bool contract(const std::string& userId, int contractId, RT::Hashtable& row) const;

    const WorldPlayer& player_;
    const WorldMatches& matches_;
    MatchOperations& matchOperations_;
    PlayerOperations& players_;
    std::map<std::string, Account> accounts_;
    std::set<std::string> completed_;
    std::vector<Start> starts_;
};

}  // namespace devserver
