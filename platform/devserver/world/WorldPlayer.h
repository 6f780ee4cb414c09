#pragma once

#include <map>
#include <string>
#include <string_view>

#include "devserver/world/WorldMatches.h"
#include "net/realtime/Hashtable.h"

// The sample world's player, one text file under player/ (README.md there
// describes the format): the account answers every account gets (stats,
// contracts, purchases, banner, banner items, match list, purchasable items),
// named by operation, and the tutorial state a new account starts in.
class WorldPlayer {
public:
    static constexpr const char* kFileName = "account.player";

    // Reads folder/account.player. A missing file holds no player; a
    // malformed one is a fault: false, with the line in *error, and nothing
    // is kept.
    bool load(const std::string& folder, std::string* error = nullptr);
    static bool parse(std::string_view text, WorldPlayer& player, std::string* error);

    bool empty() const { return replies_.empty(); }
    int tutorialState() const { return tutorialState_; }
    // The reply's parameter table (byte keys at the top), `me` standing for
    // playerId; false when the file has no reply of that name.
    bool reply(const std::string& operationName, int playerId, RT::Hashtable& out) const;
    bool hasReply(const std::string& operationName) const { return replies_.count(operationName) != 0; }

    // A battle tutorial's match: the match file every account plays it on,
    // and whether the campaign map is skipped before it.
    struct BattleTutorial {
        int matchId = 0;
        bool skipMap = false;
    };
    // Tutorial 1, 2 or 3; null when the file names none.
    const BattleTutorial* battleTutorial(int number) const;

private:
    int tutorialState_ = 0;
    std::map<int, BattleTutorial> battleTutorials_;
    // Top-level fields keyed by the byte key's code.
    std::map<std::string, WorldMatches::Fields> replies_;
};
