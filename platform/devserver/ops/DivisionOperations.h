#pragma once

#include <map>
#include <string>
#include <vector>

#include "devserver/ops/GameOperations.h"
#include "net/realtime/Hashtable.h"

class WorldPlayer;

namespace devserver {

// The division updates of an account, kept in memory for the server's run
// and shown in its stat replies (14), which must be installed before.
//
// 32: division 103, 102 slot number to brigade progress id: 1 stores the
//     slots (0 empties one, -1 leaves it); -1 for a division not held, one
//     on a contract or in a match, a slot outside 1 to 4, a brigade the
//     account does not hold or one in such a busy division.
// 31: division 103, name 102: 1 renames; -2 for a name holding a word of
//     the player file's "reply DivisionSetName" ('f', case ignored); -1 for
//     a division not held, an empty name or one over 50 characters.
// 63: division number 102, silver 103 and lodestones 105 as the client's
//     catalog has them (106, the shortfall, is not used): -4 with 'h' the
//     server's price table (the player file's "reply DivisionUnlock") when
//     they differ from it; -2 (silver) or -3 (lodestones) with 'k' the amount
//     missing; -1 when the number is not the account's next division or has
//     no price; else 1: a new empty division (ids from 16), the prices taken.
class DivisionOperations {
public:
    static constexpr int kFirstNewDivision = 16;
    static constexpr std::size_t kMaxNameCharacters = 50;

    explicit DivisionOperations(const WorldPlayer& player);
    void install(GameOperations& operations);

private:
    using Slots = std::map<int, int>;  // slot number to brigade progress id

    void applyTo(const std::string& userId, RT::Hashtable& stats) const;
    int updateBrigades(const std::string& userId, const RT::Hashtable& parameters);
    int setName(const std::string& userId, const RT::Hashtable& parameters);
    int unlock(const std::string& userId, const RT::Hashtable& parameters, OperationReply& reply);
    // The account's stat table as the client would get it now.
    RT::Hashtable currentStats(const std::string& userId) const;

    struct Army {
        int silverSpent = 0;
        int lodestonesSpent = 0;
        std::vector<int> bought;  // new division ids, in order
        std::map<int, std::string> names;
    };

    const WorldPlayer& player_;
    GameOperations::Handler stats_;
    std::map<std::string, Army> armies_;
    std::map<std::string, std::map<int, Slots>> accounts_;  // by user, then division
};

}  // namespace devserver
