/*
 * Binds ability records to numbered keys through one schema, and finds a record by testing the
 * catalog's table with a predicate on the id or the key name.
 */
#include "profile/AbilityData.h"

using Catalog = GameDataCatalog<AbilityData>;

const CatalogSchema<AbilityData>& AbilityData::schema() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each row ties a label and key to one member.
    static const CatalogSchema<AbilityData> s{
        "AbilityData",
        "/AbilityData.dat",
        1,
        0,
        {
            {"id", kEntryKey, catalogField<&AbilityData::id>},
            {"key name", 1, catalogField<&AbilityData::keyName>},
            {"display name", 2, catalogField<&AbilityData::displayName>},
            {"description", 3, catalogField<&AbilityData::description>},
            {"passive", 4, catalogField<&AbilityData::passive>},
            {"cooldown", 5, catalogField<&AbilityData::cooldown>},
        },
        nullptr,
    };
    return s;
}

std::vector<AbilityData>& AbilityData::getAbilityDataArray() { return Catalog::table(); }

const AbilityData* AbilityData::getAbilityData(int id) {
    return Catalog::first([id](const AbilityData& a) { return a.id == id; });
}

const AbilityData* AbilityData::getAbilityData(const std::string& keyName) {
    return Catalog::first([&keyName](const AbilityData& a) { return a.keyName == keyName; });
}
