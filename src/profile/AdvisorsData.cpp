/*
 * Maps advisor records to numbered keys, supplies a sort by id for their table, and finds a record
 * with a predicate on its id. Pictures do not come from that table: the id is looked up in one of
 * two plists, and the name found passes a file-name check before the caller gets it.
 */
#include "profile/AdvisorsData.h"

#include <algorithm>

#include "profile/SidePlist.h"

namespace {

using Catalog = GameDataCatalog<AdvisorsData>;

SidePlist& portraitsPlist() {
    static SidePlist plist("AdvisorIDxPortrait.plist");
    return plist;
}

SidePlist& backgroundsPlist() {
    static SidePlist plist("AdvisorIDxBackground.plist");
    return plist;
}

// Null passes through without a warning. A bare name comes back as the same pointer, not a copy,
// so it lives no longer than the string behind it. Other names are logged with the advisor's id
// and become null.
const char* bareOrNull(const char* name, int id) {
    if (!name || CatalogFiles::isBareFileName(name)) return name;
    engine::platform::logf(engine::platform::LogLevel::Warn, "AdvisorsData",
                           "advisor %d: picture \"%s\" is not a bare file name; not shown", id, name);
    return nullptr;
}

}  // namespace

const CatalogSchema<AdvisorsData>& AdvisorsData::schema() {
    // Key 7 has no row. The sort is stable, so records with equal ids keep the order they had.
    static const CatalogSchema<AdvisorsData> s{
        "AdvisorsData",
        "/AdvisorsData.dat",
        1,
        0,
        {
            {"id", 1, catalogField<&AdvisorsData::id>},
            {"name", 2, catalogField<&AdvisorsData::name>},
            {"value 3", 3, catalogField<&AdvisorsData::value3>},
            {"description", 4, catalogField<&AdvisorsData::description>},
            {"price", 5, catalogField<&AdvisorsData::price>},
            {"duration", 6, catalogField<&AdvisorsData::duration>},
            {"text 8", 8, catalogField<&AdvisorsData::text8>},
            {"text 9", 9, catalogField<&AdvisorsData::text9>},
            {"text 10", 10, catalogField<&AdvisorsData::text10>},
        },
        [](std::vector<AdvisorsData>& table) { std::stable_sort(table.begin(), table.end()); },
    };
    return s;
}

const AdvisorsData* AdvisorsData::getAdvisorsData(int id) {
    return Catalog::first([id](const AdvisorsData& a) { return a.id == id; });
}

std::vector<AdvisorsData>& AdvisorsData::getAdvisorsDataArray() { return Catalog::table(); }

const char* AdvisorsData::getAdvisorPortrait(int id) { return bareOrNull(portraitsPlist().entryString(id), id); }

const char* AdvisorsData::getAdvisorBackground(int id) { return bareOrNull(backgroundsPlist().entryString(id), id); }
