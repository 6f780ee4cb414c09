#pragma once

namespace devserver {

class AccountStore;
class GameOperations;

// The account operations: registration (1), login (5), password retrieval
// (10) and change (15), the commander name (76) and the Facebook link (86).
class AccountOperations {
public:
    static void install(GameOperations& operations, AccountStore& accounts);
};

}  // namespace devserver
