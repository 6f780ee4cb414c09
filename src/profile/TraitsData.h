/*
 * Defines one trait record and its lookups; loading, patching and saving come from the
 * SyncedGameData base.
 */
#pragma once

#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "profile/GameDataCatalog.h"

// The commander traits, ordered by id.
class TraitsData : public SyncedGameData<TraitsData> {
public:
    int id = 0;
    std::string name;
    std::string description;
    int value4 = 0;
    std::string text5;
    bool flag6 = false;  // the server sends an int

    // Compares every field, while operator< looks at the id only: two records can be unequal with
    // neither sorting first.
    bool operator==(const TraitsData&) const = default;
    bool operator<(const TraitsData& other) const { return id < other.id; }

    static const TraitsData* getTraitsData(int id);
    static std::vector<TraitsData>& getTraitsDataArray();

    static const CatalogSchema<TraitsData>& schema();
};

extern template class GameDataCatalog<TraitsData>;
