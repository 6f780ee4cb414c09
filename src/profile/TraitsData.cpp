/*
 * Describes the trait table to the generic catalog code and looks records up in the table that
 * code holds. The schema ties each field to a label, a server key and an accessor.
 */
#include "profile/TraitsData.h"

#include <algorithm>

namespace {
using Catalog = GameDataCatalog<TraitsData>;
}

const CatalogSchema<TraitsData>& TraitsData::schema() {
    // Built at the first call and shared afterwards. Its sort compares ids alone, so entries with
    // equal ids keep their order.
    static const CatalogSchema<TraitsData> s{
        "TraitsData",
        "/TraitsData.dat",
        1,
        0,
        {
            {"id", 1, catalogField<&TraitsData::id>},
            {"value 4", 4, catalogField<&TraitsData::value4>},
            {"name", 2, catalogField<&TraitsData::name>},
            {"description", 3, catalogField<&TraitsData::description>},
            {"text 5", 5, catalogField<&TraitsData::text5>},
            {"flag 6", 6, catalogField<&TraitsData::flag6>, PatchForm::TrueWhenNonZeroInt},
        },
        [](std::vector<TraitsData>& table) { std::stable_sort(table.begin(), table.end()); },
    };
    return s;
}

const TraitsData* TraitsData::getTraitsData(int id) {
    return Catalog::first([id](const TraitsData& t) { return t.id == id; });
}

std::vector<TraitsData>& TraitsData::getTraitsDataArray() { return Catalog::table(); }
