/*
 * Builds the server's operations in dependency order: accounts first, then, if a world folder is
 * given, each part of the world followed by the operation objects that use it. These register
 * their handlers in the one GameOperations and hold references to each other and to the loaded
 * data. Order matters because a later handler replaces or wraps an earlier one for the same code.
 * The first failure ends the opening with a reason in error.
 */
#include "devserver/ops/GameService.h"

#include "devserver/ops/AccountOperations.h"
#include "devserver/ops/CatalogOperations.h"
#include "devserver/ops/GameServerOptions.h"

namespace devserver {

bool GameService::open(const GameServerOptions& options, std::string& error) {
    if (!accounts_.open(options.db, &error)) return false;
    operations_ = std::make_unique<GameOperations>(accounts_);
    operations_->setLogging(options.log);
    // playerOperations_ is looked at when the callback runs, not now: it is still null here, is
    // created further down and stays null without a world.
    AccountOperations::install(*operations_, accounts_, [this](const std::string& userId) {
        if (playerOperations_) playerOperations_->commanderNamed(userId);
    });
    // Without a world only the account operations are installed; other codes get the bare answer
    // that GameOperations gives when no handler is found.
    if (!options.world.empty()) {
        // Kept apart from error so that each step can put its own context before the loader's
        // reason.
        std::string why;
        if (!world_.load(options.world + "/catalogs", &why)) {
            error = "cannot read the world at " + options.world + ": " + why;
            return false;
        }
        CatalogOperations::install(*operations_, world_);
        if (!worldMatches_.load(options.world + "/matches", &why)) {
            error = "cannot read the world's matches: " + why;
            return false;
        }
        // Created before the chat, lobby, contract and tutorial operations because each of them
        // takes a reference to it.
        matchOperations_ = std::make_unique<MatchOperations>(worldMatches_);
        matchOperations_->install(*operations_);
        chatOperations_ = std::make_unique<ChatOperations>(*matchOperations_);
        chatOperations_->install(*operations_);
        if (!worldPlayer_.load(options.world + "/player", &why)) {
            error = "cannot read the world's player: " + why;
            return false;
        }
        playerOperations_ = std::make_unique<PlayerOperations>(worldPlayer_);
        playerOperations_->install(*operations_);
        if (!worldLobby_.load(options.world + "/lobby", &why)) {
            error = "cannot read the world's lobby: " + why;
            return false;
        }
        // With an empty lobby neither its handlers nor its sample accounts are added, and
        // lobbyOperations_ stays null.
        if (!worldLobby_.empty()) {
            lobbyOperations_ = std::make_unique<LobbyOperations>(worldLobby_, worldPlayer_, worldMatches_, accounts_,
                                                                 *matchOperations_);
            lobbyOperations_->addSampleAccounts();
            lobbyOperations_->install(*operations_);
        }
        storeOperations_ = std::make_unique<StoreOperations>(world_, worldPlayer_);
        if (!storeOperations_->open(options.db, &why)) {
            error = why;
            return false;
        }
        storeOperations_->install(*operations_);
        armyOperations_ = std::make_unique<ArmyOperations>(world_, worldPlayer_);
        armyOperations_->install(*operations_);
        // Its install wraps whatever handler RetrieveStat has at this moment, so whatever answers
        // that code has to be installed above. If moved ahead of it, the division changes would be
        // missing from the stat replies.
        divisionOperations_ = std::make_unique<DivisionOperations>(worldPlayer_);
        divisionOperations_->install(*operations_);
        // Takes the match and player operations by reference, as the tutorial operations below do,
        // so both must exist by now.
        contractOperations_ =
            std::make_unique<ContractOperations>(worldPlayer_, worldMatches_, *matchOperations_, *playerOperations_);
        contractOperations_->install(*operations_);
        tutorialOperations_ = std::make_unique<TutorialOperations>(worldPlayer_, *matchOperations_, *playerOperations_);
        tutorialOperations_->install(*operations_);
    }
    return true;
}

}  // namespace devserver
