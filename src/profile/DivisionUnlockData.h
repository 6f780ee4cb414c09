#pragma once

#include <vector>

#include "net/realtime/Hashtable.h"
#include "profile/GameDataCatalog.h"

// The prices of the extra division slots, ordered by id.
class DivisionUnlockData : public SyncedGameData<DivisionUnlockData> {
public:
    int id = -1;      // the number of the division the price unlocks
    int price2 = -1;  // silver
    int price3 = -1;  // lodestones

    DivisionUnlockData() = default;
    DivisionUnlockData(int id, int price2, int price3) : id(id), price2(price2), price3(price3) {}
    bool operator==(const DivisionUnlockData&) const = default;
    bool operator<(const DivisionUnlockData& other) const { return id < other.id; }

    // The prices under 'h' of a division-unlock reply; the data version
    // stays. False, with nothing changed, when 'h' is not a table of entries.
    static bool storeDataFromServerOnMismatch(const RT::Hashtable& parameters);
    static bool storeDataFromServerOnMismatch(const RT::Hashtable* parameters) {
        return parameters && storeDataFromServerOnMismatch(*parameters);
    }

    static const DivisionUnlockData* getDivisionUnlockData(int id);
    static std::vector<DivisionUnlockData>& getDivisionUnlockDataArray();

    static const CatalogSchema<DivisionUnlockData>& schema();
};

extern template class GameDataCatalog<DivisionUnlockData>;
