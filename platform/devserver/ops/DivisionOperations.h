#pragma once

#include <map>
#include <string>

#include "devserver/ops/GameOperations.h"
#include "net/realtime/Hashtable.h"

namespace devserver {

// The division updates of an account, kept in memory for the server's run
// and shown in its stat replies (14), which must be installed before.
//
// 32: division 103, 102 slot number to brigade progress id: 1 stores the
//     slots (0 empties one, -1 leaves it); -1 for a division not held, one
//     on a contract or in a match, a slot outside 1 to 4, a brigade the
//     account does not hold or one in such a busy division.
class DivisionOperations {
public:
    void install(GameOperations& operations);

private:
    using Slots = std::map<int, int>;  // slot number to brigade progress id

    void applyTo(const std::string& userId, RT::Hashtable& stats) const;
    int updateBrigades(const std::string& userId, const RT::Hashtable& parameters);

    GameOperations::Handler stats_;
    std::map<std::string, std::map<int, Slots>> accounts_;  // by user, then division
};

}  // namespace devserver
