#pragma once

#include <vector>

#include "net/realtime/Hashtable.h"
#include "profile/GameDataCatalog.h"

// The player levels and the experience at which each is reached, ordered by
// level.
class PlayerLevelData : public SyncedGameData<PlayerLevelData> {
public:
    int level = 0;
    int experience = 0;
    int value3 = 0;
    int experienceToNextLevel = 0;  // computed; 0 for the last level

    bool operator==(const PlayerLevelData&) const = default;
    bool operator<(const PlayerLevelData& other) const { return level < other.level; }

    static const PlayerLevelData* getPlayerLevelData(int level);
    static std::vector<PlayerLevelData>& getPlayerLevelDataArray();
    // The level of the last record; 0 when there is none.
    static int getMaxPlayerLevel();
    // Always 1.
    static int getPlayerLevelForXP(int experience);

    static const CatalogSchema<PlayerLevelData>& schema();
};

extern template class GameDataCatalog<PlayerLevelData>;
