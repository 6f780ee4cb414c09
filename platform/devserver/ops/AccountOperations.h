#pragma once

#include <functional>
#include <string>

namespace devserver {

class AccountStore;
class GameOperations;

// The account operations: registration (1), login (5), password retrieval
// (10) and change (15), the commander name (76) and the Facebook link (86).
class AccountOperations {
public:
    // Told the user id of each account whose commander name has been stored.
    using NamedHook = std::function<void(const std::string& userId)>;
    static void install(GameOperations& operations, AccountStore& accounts, NamedHook onNamed = nullptr);
};

}  // namespace devserver
