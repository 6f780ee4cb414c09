/*
 * Tells the shared catalog code how brigade templates are read, written and patched, and answers
 * look-ups and hit point totals from the resulting table. The unit slots need three functions of
 * their own, because they form a fixed array whose length stands once in the file header instead
 * of before each list.
 */
#include "profile/BrigadeData.h"

#include "profile/AttachmentData.h"
#include "profile/SidePlist.h"
#include "profile/UnitData.h"

namespace {

using Catalog = GameDataCatalog<BrigadeData>;

SidePlist& brigadesPlist() {
    static SidePlist plist("Brigades.plist");
    return plist;
}

// As many lines as the header's slot count; the first 25 are kept.
bool readUnitIds(CatalogLineReader& in, BrigadeData& b, const CatalogFileHeader& header) {
    // Every announced line is consumed, even past slot 25, so that the next field starts on its
    // own line. A count of 30 reads and drops the last five ids, while a count of 20 leaves the
    // last five slots at -1.
    for (int slot = 0; slot < header.unitSlots; ++slot) {
        int unitId = 0;
        if (!in.readInt(unitId)) return false;
        if (slot < BrigadeData::kUnitSlots) b.unitIds[static_cast<std::size_t>(slot)] = unitId;
    }
    return true;
}

void writeUnitIds(std::string& out, const BrigadeData& b) {
    // Writes exactly kUnitSlots lines, the same number the schema gives for the header, so
    // readUnitIds finds the length it expects.
    for (int unitId : b.unitIds) out += std::to_string(unitId) + '\n';
}

// Key 3: slot number 1 to 25 to unit id; other slot numbers are ignored.
void patchUnitIds(const RT::Hashtable& entry, BrigadeData& b) {
    const RT::Hashtable* t = CatalogReply::tableAt(entry, 3);
    if (!t) return;
    for (unsigned i = 0; i < t->size(); ++i) {
        int slot = 0;
        if (!CatalogReply::asInt(&t->getKeyAt(i), slot) || slot < 1 || slot > BrigadeData::kUnitSlots) continue;
        int unitId = 0;
        // A value that is not an int leaves 0 here, which getTotalHP skips just like -1.
        CatalogReply::asInt(&(*t)[i], unitId);
        b.unitIds[static_cast<std::size_t>(slot - 1)] = unitId;
    }
}

}  // namespace

const CatalogSchema<BrigadeData>& BrigadeData::schema() {
    // The order of the fields is the order of the lines in the cache file. Changing it calls for a
    // new format number too, or files already saved would be read into the wrong fields.
    static const CatalogSchema<BrigadeData> s{
        "BrigadeData",
        "/BrigadeData.dat",
        4,
        kUnitSlots,
        {
            {"id", kEntryKey, catalogField<&BrigadeData::id>},
            {"name", 1, catalogField<&BrigadeData::name>},
            {"nation", 2, catalogField<&BrigadeData::nation>},
            {"unit ids", 3, CatalogCustomField<BrigadeData>{readUnitIds, writeUnitIds, patchUnitIds}},
            {"attachment id", 4, catalogField<&BrigadeData::attachmentId>},
            {"value 5", 5, catalogField<&BrigadeData::value5>},
            {"text 8", 8, catalogField<&BrigadeData::text8>},
        },
        nullptr,
    };
    return s;
}

const BrigadeData* BrigadeData::getBrigadeDataForBrigadeID(int id) {
    return Catalog::first([id](const BrigadeData& b) { return b.id == id; });
}

std::vector<BrigadeData>& BrigadeData::getBrigadeDataArray() { return Catalog::table(); }

const char* BrigadeData::getBrigadeDescriptionForBrigadeID(int id) {
    return brigadesPlist().stringFor(id, "Description");
}

bool BrigadeData::compareByName(int a, int b) {
    const BrigadeData* first = getBrigadeDataForBrigadeID(a);
    const BrigadeData* second = getBrigadeDataForBrigadeID(b);
    return first && second && first->name < second->name;
}

int BrigadeData::getTotalHP() const {
    // Summed in 64 bits so that the additions cannot overflow before the total is narrowed to an
    // int. Units and attachments without a catalog record add nothing.
    long long total = 0;
    for (int unitId : unitIds) {
        if (unitId <= 0) continue;
        if (const UnitData* unit = UnitData::getUnitDataForUnitID(unitId)) total += unit->health;
    }
    if (attachmentId >= 1) {
        if (const AttachmentData* attachment = AttachmentData::getAttachmentData(attachmentId))
            total += attachment->hitPoints;
    }
    return saturatedInt(total);
}
