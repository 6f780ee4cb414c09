#pragma once

#include <memory>
#include <string>

#include "devserver/ops/AccountStore.h"
#include "devserver/ops/ArmyOperations.h"
#include "devserver/ops/ChatOperations.h"
#include "devserver/ops/ContractOperations.h"
#include "devserver/ops/DivisionOperations.h"
#include "devserver/ops/GameOperations.h"
#include "devserver/ops/LobbyOperations.h"
#include "devserver/ops/MatchOperations.h"
#include "devserver/ops/PlayerOperations.h"
#include "devserver/ops/StoreOperations.h"
#include "devserver/ops/TutorialOperations.h"
#include "devserver/world/WorldCatalogs.h"
#include "devserver/world/WorldLobby.h"
#include "devserver/world/WorldMatches.h"
#include "devserver/world/WorldPlayer.h"

namespace devserver {

struct GameServerOptions;

// What the development server answers with: the accounts, the sample world
// and the operations over them, made from the command line.
class GameService {
public:
    // False, with the reason in error, when the database cannot be opened or
    // the world cannot be read.
    bool open(const GameServerOptions& options, std::string& error);

    GameOperations& operations() { return *operations_; }
    AccountStore& accounts() { return accounts_; }
    const WorldCatalogs& world() const { return world_; }
    // The match operations; null without a world.
    MatchOperations* matches() { return matchOperations_.get(); }
    // The matches' chat and resignation; null without a world.
    ChatOperations* chat() { return chatOperations_.get(); }
    // The account requests; null without a world.
    PlayerOperations* players() { return playerOperations_.get(); }
    // The lobby's operations; null without a world lobby.
    LobbyOperations* lobby() { return lobbyOperations_.get(); }
    // Purchases and the banner; null without a world.
    StoreOperations* store() { return storeOperations_.get(); }
    // Brigade and advisor purchases; null without a world.
    ArmyOperations* army() { return armyOperations_.get(); }
    // The campaign's contracts; null without a world.
    ContractOperations* contracts() { return contractOperations_.get(); }

private:
    AccountStore accounts_;
    WorldCatalogs world_;
    WorldMatches worldMatches_;
    std::unique_ptr<MatchOperations> matchOperations_;
    std::unique_ptr<ChatOperations> chatOperations_;
    WorldPlayer worldPlayer_;
    std::unique_ptr<PlayerOperations> playerOperations_;
    WorldLobby worldLobby_;
    std::unique_ptr<LobbyOperations> lobbyOperations_;
    std::unique_ptr<StoreOperations> storeOperations_;
    std::unique_ptr<ArmyOperations> armyOperations_;
    std::unique_ptr<DivisionOperations> divisionOperations_;
    std::unique_ptr<ContractOperations> contractOperations_;
    std::unique_ptr<TutorialOperations> tutorialOperations_;
    std::unique_ptr<GameOperations> operations_;
};

}  // namespace devserver
