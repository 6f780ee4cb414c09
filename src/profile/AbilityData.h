/*
 * Declares one ability record with its defaults, and the static calls that reach the catalog's
 * table and search it by id or key name.
 */
#pragma once

#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "profile/GameDataCatalog.h"

// The abilities catalog: what the codex says of each ability.
class AbilityData : public SyncedGameData<AbilityData> {
public:
    int id = -1;
    std::string keyName;
    std::string displayName;
    std::string description;
    bool passive = false;
    int cooldown = 0;

    AbilityData() = default;
    AbilityData(int id, std::string keyName) : id(id), keyName(std::move(keyName)) {}
    bool operator==(const AbilityData&) const = default;

    static std::vector<AbilityData>& getAbilityDataArray();
    static const AbilityData* getAbilityData(int id);
    static const AbilityData* getAbilityData(const std::string& keyName);

    static const CatalogSchema<AbilityData>& schema();
};

// Suppresses implicit instantiation in each including file, so one source file must supply the
// explicit instantiation.
extern template class GameDataCatalog<AbilityData>;
