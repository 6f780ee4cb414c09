#pragma once

#include <array>
#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "profile/GameDataCatalog.h"

// The brigade templates: which unit stands in each of the 25 formation slots
// (row x 5 + column), and the attachment.
class BrigadeData : public SyncedGameData<BrigadeData> {
public:
    static constexpr int kUnitSlots = 25;

    int id = -1;  // the brigade type id
    std::string name;
    int nation = 0;
    std::array<int, kUnitSlots> unitIds = filledSlots();  // -1: an empty slot
    int attachmentId = -1;                                // below 1: none
    int value5 = -1;                                      // the attachment's slot, 1-based
    std::string text8;  // the formation: groups of 1-based slots joined by "-", separated by ","

    BrigadeData() = default;
    BrigadeData(int id, std::string name, int nation, int attachmentId, int value5)
        : id(id), name(std::move(name)), nation(nation), attachmentId(attachmentId), value5(value5) {}
    bool operator==(const BrigadeData&) const = default;
    bool operator<(const BrigadeData& other) const { return id < other.id; }

    static const BrigadeData* getBrigadeDataForBrigadeID(int id);
    static std::vector<BrigadeData>& getBrigadeDataArray();
    // "Description" of the template in "Brigades.plist", or null.
    static const char* getBrigadeDescriptionForBrigadeID(int id);
    static bool compareByName(int a, int b);

    // The hit points of the units in the slots and of the attachment.
    int getTotalHP() const;

    static const CatalogSchema<BrigadeData>& schema();

private:
    static std::array<int, kUnitSlots> filledSlots() {
        std::array<int, kUnitSlots> slots;
        slots.fill(-1);
        return slots;
    }
};

extern template class GameDataCatalog<BrigadeData>;
