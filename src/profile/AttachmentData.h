#pragma once

#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "profile/GameDataCatalog.h"

// The attachments a brigade template can carry.
class AttachmentData : public SyncedGameData<AttachmentData> {
public:
    int id = -1;
    std::string keyName;
    std::string name;
    std::vector<int> values;  // the codex reads them as ability ids
    int hitPoints = 0;        // added to the template's hit points
    int value6 = 0;
    bool flag7 = true;

    AttachmentData() = default;
    AttachmentData(int id, std::string keyName) : id(id), keyName(std::move(keyName)) {}
    bool operator==(const AttachmentData&) const = default;
    bool operator<(const AttachmentData& other) const { return id < other.id; }

    static const AttachmentData* getAttachmentData(int id);
    static const AttachmentData* getAttachmentData(const std::string& keyName);
    static std::vector<AttachmentData>& getAttachmentDataArray();
    // Entries of the attachment in "Attachments.plist", or null.
    static const char* getAttachmentIcon(int id);
    static const char* getAttachmentPortrait(int id);
    static const char* getAttachmentDescription(int id);
    static const char* getAttachmentSplash(int id);
    static bool compareByName(int a, int b);

    static const CatalogSchema<AttachmentData>& schema();
};

extern template class GameDataCatalog<AttachmentData>;
