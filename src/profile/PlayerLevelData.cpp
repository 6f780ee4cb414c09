/*
 * Describes the level record to the shared catalog code and answers level lookups from its table.
 * The experience to the next level is no schema field; the post-load step derives it from
 * neighbouring records.
 */
#include "profile/PlayerLevelData.h"

#include <algorithm>

namespace {

using Catalog = GameDataCatalog<PlayerLevelData>;

void sortAndLink(std::vector<PlayerLevelData>& table) {
    // Sorting must come first, since each step reads the following record: experience 0, 100, 250
    // gives 100, 150, 0. The subtraction is done in long long because extreme values could
    // overflow an int.
    std::stable_sort(table.begin(), table.end());
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i].experienceToNextLevel =
            i + 1 < table.size() ? saturatedInt(static_cast<long long>(table[i + 1].experience) - table[i].experience)
                                 : 0;
}

}  // namespace

const CatalogSchema<PlayerLevelData>& PlayerLevelData::schema() {
    static const CatalogSchema<PlayerLevelData> s{
        "PlayerLevelData",
        "/PlayerLevelData.dat",
        1,
        0,
        {
            {"level", 1, catalogField<&PlayerLevelData::level>},
            {"experience", 2, catalogField<&PlayerLevelData::experience>},
            {"value 3", 3, catalogField<&PlayerLevelData::value3>},
        },
        sortAndLink,
    };
    return s;
}

// Matches the level number, not the position; null when no record has it.
const PlayerLevelData* PlayerLevelData::getPlayerLevelData(int level) {
    return Catalog::first([level](const PlayerLevelData& l) { return l.level == level; });
}

std::vector<PlayerLevelData>& PlayerLevelData::getPlayerLevelDataArray() { return Catalog::table(); }

int PlayerLevelData::getMaxPlayerLevel() {
    const std::vector<PlayerLevelData>& table = Catalog::table();
    return table.empty() ? 0 : table.back().level;
}

int PlayerLevelData::getPlayerLevelForXP(int) { return 1; }
