#pragma once

#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "profile/GameDataCatalog.h"

// The units catalog: one record per unit type, with its statistics and
// abilities.
class UnitData : public SyncedGameData<UnitData> {
public:
    struct UnitAbilityData {
        int abilityId = 0;
        int value = 0;
        bool operator==(const UnitAbilityData&) const = default;
        // By value, then by ability id.
        bool operator<(const UnitAbilityData& other) const;
    };

    int id = -1;
    std::string name;
    int nation = 0;  // a NationID
    // The thirteen statistics, in file order (key 13 comes before key 12).
    int unitClass = 0;   // 3: 1 infantry, 2 polearm, 3 cavalry, 4 archer, 5 support
    int value4 = 0;      // 4
    int health = 0;      // 5: hit points
    int movement = 0;    // 6
    int initiative = 0;  // 7
    int attack = 0;      // 8
    int value9 = 0;      // 9
    int armour = 0;      // 10
    int value11 = 0;     // 11
    int value13 = 0;     // 13
    int value12 = 0;     // 12
    int range = 0;       // 14
    int value15 = 0;     // 15
    bool swarm = false;  // 16: the unit fills a 2 x 2 block of formation slots
    bool flag17 = false;
    bool flag20 = false;
    // Sorted by value, then ability id.
    std::vector<UnitAbilityData> abilities;

    bool operator==(const UnitData&) const = default;
    bool operator<(const UnitData& other) const { return id < other.id; }

    static const UnitData* getUnitDataForUnitID(int id);
    static std::vector<UnitData>& getUnitDataArray();
    // "UnitString" and "Description" of the unit in "IDxUnits.plist", or null.
    static const char* getUnitStringForUnitID(int id);
    static const char* getUnitDescriptionForUnitID(int id);
    // Whether the first unit's name comes first; false when either is unknown.
    static bool compareByName(int a, int b);

    static const CatalogSchema<UnitData>& schema();
};

extern template class GameDataCatalog<UnitData>;
