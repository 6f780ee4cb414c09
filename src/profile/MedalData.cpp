/*
 * Describes the medal record to the shared catalog code, finds medals by id and filters their
 * picture names before use. The schema has no post-load step, so the table isn't sorted by id
 * here.
 */
#include "profile/MedalData.h"

namespace {
using Catalog = GameDataCatalog<MedalData>;
}

const CatalogSchema<MedalData>& MedalData::schema() {
    static const CatalogSchema<MedalData> s{
        "MedalData",
        "/MedalData.dat",
        1,
        0,
        {
            {"id", 1, catalogField<&MedalData::id>},
            {"name", 2, catalogField<&MedalData::name>},
            {"description", 3, catalogField<&MedalData::description>},
            {"picture", 4, catalogField<&MedalData::picture>},
            {"flag 5", 5, catalogField<&MedalData::flag5>},
        },
        nullptr,
    };
    return s;
}

std::string MedalData::getPictureFileName() const {
    // The stored name comes from the server, so callers should use this result rather than the
    // field. An empty picture returns "" without a log line.
    if (CatalogFiles::isBareFileName(picture)) return picture;
    if (!picture.empty())
        engine::platform::logf(engine::platform::LogLevel::Warn, "MedalData",
                               "medal %d: picture \"%s\" is not a bare file name; not shown", id, picture.c_str());
    return std::string();
}

// Returns the first record with this id, or null.
const MedalData* MedalData::getMedalData(int id) {
    return Catalog::first([id](const MedalData& m) { return m.id == id; });
}

std::vector<MedalData>& MedalData::getMedalDataArray() { return Catalog::table(); }
