/*
 * Keeps the rank ladder in order and finds ranks in it by id or by experience. Each load or patch
 * sorts the new records and derives the links between neighbours before they become the table. The
 * look-ups rely on that order and fall back on a shared placeholder rank, so callers can use the
 * result without a null check.
 */
#include "profile/BrigadeRank.h"

#include <algorithm>
#include <climits>

#include "profile/BrigadeType.h"

namespace {

using Catalog = GameDataCatalog<BrigadeRank>;

// The first match scanning from the end of the table.
template <class Pred>
const BrigadeRank* lastMatch(Pred pred) {
    // The table rises by minimum experience, so the first hit from the end is the highest one.
    // With minimums 0, 100 and 300, an experience of 150 fails at 300 and stops at 100. The
    // pointer leads into the table and must not be kept across a reload, patch or sort.
    const std::vector<BrigadeRank>& table = Catalog::table();
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (pred(*it)) return &*it;
    return &BrigadeRank::unrecruited();
}

}  // namespace

const CatalogSchema<BrigadeRank>& BrigadeRank::schema() {
    static const CatalogSchema<BrigadeRank> s{
        "BrigadeRank",
        "/BrigadeRank.dat",
        3,
        0,
        {
            {"name", 1, catalogField<&BrigadeRank::name>},
            {"minimum experience", 2, catalogField<&BrigadeRank::minimumExperience>},
            {"id", kEntryKey, catalogField<&BrigadeRank::id>},
            {"promotion cost", 3, catalogField<&BrigadeRank::promotionCost>},
            {"respec cost", 4, catalogField<&BrigadeRank::respecCost>},
        },
        [](std::vector<BrigadeRank>& table) { sortAndBuildExpNeededToNextRankData(table); },
    };
    return s;
}

void BrigadeRank::sortAndBuildExpNeededToNextRankData(std::vector<BrigadeRank>& table) {
    // Ranks with the same minimum keep the order they came in.
    std::stable_sort(table.begin(), table.end());
    for (std::size_t i = 0; i < table.size(); ++i) {
        BrigadeRank& rank = table[i];
        rank.ordinal = static_cast<int>(i) + 1;
        if (i + 1 < table.size()) {
            // Subtracted in 64 bits because two distant ints can differ by more than an int holds.
            // Minimums of 100 and 250 give 150; the last rank gets -1 for both values.
            rank.experienceToNextRank =
                saturatedInt(static_cast<long long>(table[i + 1].minimumExperience) - rank.minimumExperience);
            rank.nextRankId = table[i + 1].id;
        } else {
            rank.experienceToNextRank = -1;
            rank.nextRankId = -1;
        }
    }
}

void BrigadeRank::sortAndBuildExpNeededToNextRankData() { sortAndBuildExpNeededToNextRankData(Catalog::table()); }

const BrigadeRank& BrigadeRank::unrecruited() {
    // Its nextRankId keeps the default -1, which is what makes Brigade::canPromote refuse a type
    // whose rank is not in the table.
    static const BrigadeRank rank(-1, 0, "Unrecruited", INT_MIN, 0);
    return rank;
}

const BrigadeRank* BrigadeRank::getBrigadeRankForBrigadeType(const BrigadeType* type) {
    if (!type) return &unrecruited();
    const int rankId = type->rankId;
    return lastMatch([rankId](const BrigadeRank& r) { return r.id == rankId; });
}

const BrigadeRank* BrigadeRank::getBrigadeRankWithID(int id) {
    return lastMatch([id](const BrigadeRank& r) { return r.id == id; });
}

const BrigadeRank* BrigadeRank::getBrigadeRankForExperience(int experience) {
    return lastMatch([experience](const BrigadeRank& r) { return r.minimumExperience <= experience; });
}

std::vector<BrigadeRank>& BrigadeRank::getBrigadeRankArray() { return Catalog::table(); }
