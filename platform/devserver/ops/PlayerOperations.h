#pragma once

#include <map>
#include <optional>
#include <string>

class WorldPlayer;

namespace devserver {

class GameOperations;

// The account requests of a session start, answered from the sample world's
// player: player stats (14), contracts (16), purchased products (30), banner
// (33), banner items (36), match list (57) and purchasable items (87). Every
// account gets the same player, with its own player id (its user id as a
// number) and a tutorial state of its own.
class PlayerOperations {
public:
    // The world must outlive the operations.
    explicit PlayerOperations(const WorldPlayer& world) : world_(world) {}
    void install(GameOperations& operations);

    // The tutorial state stat replies carry for every account that has none
    // of its own: the world file's until set.
    void setTutorialState(int state) { tutorialState_ = state; }
    int tutorialState() const;
    // One account's own tutorial state.
    void setTutorialState(const std::string& userId, int state) { accountTutorialStates_[userId] = state; }
    int tutorialStateOf(const std::string& userId) const;
    // The commander name is stored: an account in the commander-name state
    // moves on to the first battle tutorial.
    void commanderNamed(const std::string& userId);

    static constexpr int kStateCommanderName = 100;
    static constexpr int kStateBattleTutorialOne = 200;

    // The Facebook id one account's stat replies carry as linked (key 23);
    // the world file's for the others.
    void setLinkedFacebookId(const std::string& userId, const std::string& facebookId) {
        accountFacebookIds_[userId] = facebookId;
    }

private:
    const WorldPlayer& world_;
    std::optional<int> tutorialState_;
    std::map<std::string, int> accountTutorialStates_;
    std::map<std::string, std::string> accountFacebookIds_;
};

}  // namespace devserver
