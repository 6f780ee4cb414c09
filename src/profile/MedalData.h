#pragma once

#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "profile/GameDataCatalog.h"

// The medals a brigade type can win.
class MedalData : public SyncedGameData<MedalData> {
public:
    int id = -1;
    std::string name;
    std::string description;
    std::string picture;  // a file name, as the server sent it
    bool flag5 = false;   // medals with and without it go in separate rows

    MedalData() = default;
    MedalData(int id, std::string name, std::string description, std::string picture, bool flag5)
        : id(id), name(std::move(name)), description(std::move(description)), picture(std::move(picture)),
          flag5(flag5) {}
    bool operator==(const MedalData&) const = default;
    bool operator<(const MedalData& other) const { return id < other.id; }

    // The picture when it is a bare file name, else "" (logged).
    std::string getPictureFileName() const;

    static const MedalData* getMedalData(int id);
    static std::vector<MedalData>& getMedalDataArray();

    static const CatalogSchema<MedalData>& schema();
};

extern template class GameDataCatalog<MedalData>;
