/*
 * Maps attachment records to numbered keys, looks them up by id or key name, and compares two of
 * them by name. Icon, portrait, description and splash come from a separate plist object, created
 * on first use and shared by the four getters, so they do not depend on a record being in the
 * table.
 */
#include "profile/AttachmentData.h"

#include "profile/SidePlist.h"

namespace {

using Catalog = GameDataCatalog<AttachmentData>;

SidePlist& attachmentsPlist() {
    static SidePlist plist("Attachments.plist");
    return plist;
}

}  // namespace

const CatalogSchema<AttachmentData>& AttachmentData::schema() {
    // The key number, not the row's position, ties a value to its member: key 5 stands before key
    // 4 here, and key 3 has no row.
    static const CatalogSchema<AttachmentData> s{
        "AttachmentData",
        "/AttachmentData.dat",
        3,
        0,
        {
            {"id", kEntryKey, catalogField<&AttachmentData::id>},
            {"key name", 1, catalogField<&AttachmentData::keyName>},
            {"name", 2, catalogField<&AttachmentData::name>},
            {"values", 5, catalogField<&AttachmentData::values>},
            {"hit points", 4, catalogField<&AttachmentData::hitPoints>},
            {"value 6", 6, catalogField<&AttachmentData::value6>},
            {"flag 7", 7, catalogField<&AttachmentData::flag7>},
        },
        nullptr,
    };
    return s;
}

const AttachmentData* AttachmentData::getAttachmentData(int id) {
    return Catalog::first([id](const AttachmentData& a) { return a.id == id; });
}

const AttachmentData* AttachmentData::getAttachmentData(const std::string& keyName) {
    return Catalog::first([&keyName](const AttachmentData& a) { return a.keyName == keyName; });
}

std::vector<AttachmentData>& AttachmentData::getAttachmentDataArray() { return Catalog::table(); }

const char* AttachmentData::getAttachmentIcon(int id) { return attachmentsPlist().stringFor(id, "Icon"); }
const char* AttachmentData::getAttachmentPortrait(int id) { return attachmentsPlist().stringFor(id, "Portrait"); }
const char* AttachmentData::getAttachmentDescription(int id) { return attachmentsPlist().stringFor(id, "Description"); }
const char* AttachmentData::getAttachmentSplash(int id) { return attachmentsPlist().stringFor(id, "Splash"); }

// Takes ids, not records, and looks both up on each call. If either has no record the answer is
// false, whichever way round they are passed. With 3 named "Bow" and 7 named "Axe", (7, 3) gives
// true and (3, 7) false; equal names give false both ways.
bool AttachmentData::compareByName(int a, int b) {
    const AttachmentData* first = getAttachmentData(a);
    const AttachmentData* second = getAttachmentData(b);
    return first && second && first->name < second->name;
}
