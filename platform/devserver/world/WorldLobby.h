#pragma once

#include <string>
#include <string_view>
#include <vector>

// The sample world's lobby, one text file under lobby/ (README.md there
// describes the format): the sample accounts besides the player, the delay
// before a sent request may be retracted, the match file a new match is made
// from, and the Facebook token whose friends the world lists.
class WorldLobby {
public:
    static constexpr const char* kFileName = "lobby.world";

    struct Account {
        std::string email;
        std::string password;
        std::string commanderName;
    };

    // Reads folder/lobby.world. A missing file holds no lobby; a malformed
    // one is a fault: false, with the line in *error, and nothing is kept.
    bool load(const std::string& folder, std::string* error = nullptr);
    static bool parse(std::string_view text, WorldLobby& lobby, std::string* error);

    bool empty() const { return !present_; }
    const std::vector<Account>& accounts() const { return accounts_; }
    int retractDelay() const { return retractDelay_; }
    int templateMatch() const { return templateMatch_; }
    const std::string& facebookToken() const { return facebookToken_; }
    int firstRequestId() const { return firstRequestId_; }
    int firstMatchId() const { return firstMatchId_; }

private:
    bool present_ = false;
    std::vector<Account> accounts_;
    int retractDelay_ = 0;
    int templateMatch_ = 0;
    std::string facebookToken_;
    int firstRequestId_ = 0;
    int firstMatchId_ = 0;
};
