#pragma once

#include <string>

class WorldPlayer;

namespace devserver {

class GameOperations;
class MatchOperations;
class PlayerOperations;

// The battle tutorials' matches: operations 77 and 78 answer 1 with the
// account's tutorial match ('f', the player file's battletutorial match)
// and 'g' true where the file skips the campaign map; -1 when the file names
// no match. Winning tutorial one's match moves the account from state 200 to
// 300, tutorial two's from 400 to 500.
class TutorialOperations {
public:
    static constexpr int kNoTutorialMatch = -1;
    static constexpr int kStateBattleTutorialOne = 200;
    static constexpr int kStateCampaignTutorial = 300;
    static constexpr int kStateBattleTutorialTwo = 400;
    static constexpr int kStateAfterBattleTutorialTwo = 500;

    // The world and the operations must outlive these.
    TutorialOperations(const WorldPlayer& world, MatchOperations& matches, PlayerOperations& players)
        : world_(world), matches_(matches), players_(players) {}
    void install(GameOperations& operations);

private:
    void matchWon(const std::string& userId, int matchId);

    const WorldPlayer& world_;
    MatchOperations& matches_;
    PlayerOperations& players_;
};

}  // namespace devserver
