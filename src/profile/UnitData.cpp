/*
 * Describes the unit table to the generic catalog code and answers lookups by unit id. Plain
 * fields go through catalogField, while the ability list has its own functions to read, write and
 * patch it. Both ways in, cache file and server reply, end with the same sort. Display texts come
 * from a side plist instead of the catalog.
 */
#include "profile/UnitData.h"

#include <algorithm>

#include "profile/SidePlist.h"

namespace {

using Catalog = GameDataCatalog<UnitData>;

// The plist object is made at the first text lookup and lasts for the whole run, as the list that
// SidePlist keeps of its objects requires.
SidePlist& unitsPlist() {
    static SidePlist plist("IDxUnits.plist");
    return plist;
}

// The count, then ability id and value on a line each.
bool readAbilities(CatalogLineReader& in, UnitData& u, const CatalogFileHeader&) {
    int count = 0;
    // A count or number that cannot be read returns false at once, and the unit may then hold only
    // part of its list. A count of 0 is valid and leaves it empty.
    if (!in.readCount(count)) return false;
    u.abilities.clear();
    for (int i = 0; i < count; ++i) {
        UnitData::UnitAbilityData a;
        if (!in.readInt(a.abilityId) || !in.readInt(a.value)) return false;
        u.abilities.push_back(a);
    }
    // operator== compares the vectors element by element, so the list needs one fixed order
    // whatever order it was stored in.
    std::stable_sort(u.abilities.begin(), u.abilities.end());
    return true;
}

void writeAbilities(std::string& out, const UnitData& u) {
    out += std::to_string(u.abilities.size()) + '\n';
    for (const UnitData::UnitAbilityData& a : u.abilities)
        out += std::to_string(a.abilityId) + '\n' + std::to_string(a.value) + '\n';
}

// Key 18: ability id to value.
void patchAbilities(const RT::Hashtable& entry, UnitData& u) {
    // Cleared before the key is looked up, so an entry without a table at key 18 leaves the unit
    // with no abilities, not its old ones.
    u.abilities.clear();
    if (const RT::Hashtable* t = CatalogReply::tableAt(entry, 18)) {
        for (unsigned i = 0; i < t->size(); ++i) {
            UnitData::UnitAbilityData a;
            CatalogReply::asInt(&t->getKeyAt(i), a.abilityId);
            CatalogReply::asInt(&(*t)[i], a.value);
            u.abilities.push_back(a);
        }
    }
    std::stable_sort(u.abilities.begin(), u.abilities.end());
}

}  // namespace

bool UnitData::UnitAbilityData::operator<(const UnitAbilityData& other) const {
    // Ability 9 with value 1 sorts before ability 2 with value 3; the id decides only between
    // equal values.
    if (value != other.value) return value < other.value;
    return abilityId < other.abilityId;
}

const CatalogSchema<UnitData>& UnitData::schema() {
    static const CatalogSchema<UnitData> s{
        "UnitData",
        "/UnitData.dat",
        5,
        0,
        {
            {"id", kEntryKey, catalogField<&UnitData::id>},
            {"name", 1, catalogField<&UnitData::name>},
            {"nation", 2, catalogField<&UnitData::nation>},
            {"class", 3, catalogField<&UnitData::unitClass>},
            {"value 4", 4, catalogField<&UnitData::value4>},
            {"health", 5, catalogField<&UnitData::health>},
            {"movement", 6, catalogField<&UnitData::movement>},
            {"initiative", 7, catalogField<&UnitData::initiative>},
            {"attack", 8, catalogField<&UnitData::attack>},
            {"value 9", 9, catalogField<&UnitData::value9>},
            {"armour", 10, catalogField<&UnitData::armour>},
            {"value 11", 11, catalogField<&UnitData::value11>},
            {"value 13", 13, catalogField<&UnitData::value13>},
            {"value 12", 12, catalogField<&UnitData::value12>},
            {"range", 14, catalogField<&UnitData::range>},
            {"value 15", 15, catalogField<&UnitData::value15>},
            {"swarm", 16, catalogField<&UnitData::swarm>},
            {"flag 17", 17, catalogField<&UnitData::flag17>},
            {"flag 20", 20, catalogField<&UnitData::flag20>},
            {"abilities", 18, CatalogCustomField<UnitData>{readAbilities, writeAbilities, patchAbilities}},
        },
        nullptr,
    };
    return s;
}

const UnitData* UnitData::getUnitDataForUnitID(int id) {
    return Catalog::first([id](const UnitData& u) { return u.id == id; });
}

std::vector<UnitData>& UnitData::getUnitDataArray() { return Catalog::table(); }

const char* UnitData::getUnitStringForUnitID(int id) { return unitsPlist().stringFor(id, "UnitString"); }

const char* UnitData::getUnitDescriptionForUnitID(int id) { return unitsPlist().stringFor(id, "Description"); }

bool UnitData::compareByName(int a, int b) {
    const UnitData* first = getUnitDataForUnitID(a);
    const UnitData* second = getUnitDataForUnitID(b);
    // Strict comparison: equal names give false both ways. It goes by character codes, so "Z"
    // comes before "a".
    return first && second && first->name < second->name;
}
