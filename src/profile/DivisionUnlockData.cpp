/*
 * Holds the division prices, which arrive either as a versioned catalog like the others or inside
 * a division-unlock reply. Both ways use the same field list and end in the same sort by id.
 */
#include "profile/DivisionUnlockData.h"

#include <algorithm>

namespace {
using Catalog = GameDataCatalog<DivisionUnlockData>;
}

const CatalogSchema<DivisionUnlockData>& DivisionUnlockData::schema() {
    // The id is an ordinary field under key 1, so the keys of the entries themselves are not
    // needed.
    static const CatalogSchema<DivisionUnlockData> s{
        "DivisionUnlockData",
        "/DivisionUnlockData.dat",
        1,
        0,
        {
            {"id", 1, catalogField<&DivisionUnlockData::id>},
            {"price 2", 2, catalogField<&DivisionUnlockData::price2>},
            {"price 3", 3, catalogField<&DivisionUnlockData::price3>},
        },
        [](std::vector<DivisionUnlockData>& table) { std::stable_sort(table.begin(), table.end()); },
    };
    return s;
}

bool DivisionUnlockData::storeDataFromServerOnMismatch(const RT::Hashtable& parameters) {
    std::vector<DivisionUnlockData> records;
    // Serves when 'h' holds no table; parseEntries puts its own reason here when an entry is at
    // fault.
    std::string why = "no prices, a table under 'h'";
    const RT::Hashtable* entries = CatalogReply::asTable(CatalogReply::byteKeyed(parameters, 'h'));
    if (!entries || !Catalog::parseEntries(*entries, records, why)) {
        engine::platform::logf(engine::platform::LogLevel::Warn, "DivisionUnlockData",
                               "division unlock reply not used (%s); the prices are unchanged", why.c_str());
        return false;
    }
    // Reached only after all entries have been parsed, so a bad reply cannot leave a half-filled
    // table.
    Catalog::table() = std::move(records);
    return true;
}

const DivisionUnlockData* DivisionUnlockData::getDivisionUnlockData(int id) {
    return Catalog::first([id](const DivisionUnlockData& d) { return d.id == id; });
}

std::vector<DivisionUnlockData>& DivisionUnlockData::getDivisionUnlockDataArray() { return Catalog::table(); }
