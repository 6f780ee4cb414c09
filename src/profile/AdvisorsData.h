#pragma once

#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "profile/GameDataCatalog.h"

// The advisors offered for hire, ordered by id.
class AdvisorsData : public SyncedGameData<AdvisorsData> {
public:
    int id = 0;
    std::string name;
    int value3 = 0;
    std::string description;
    int price = 0;     // silver
    int duration = 0;  // hours
    std::string text8;
    std::string text9;
    std::string text10;

    bool operator==(const AdvisorsData&) const = default;
    bool operator<(const AdvisorsData& other) const { return id < other.id; }

    static const AdvisorsData* getAdvisorsData(int id);
    static std::vector<AdvisorsData>& getAdvisorsDataArray();
    // The advisor's portrait and background pictures: the entries keyed by
    // the decimal id in "AdvisorIDxPortrait.plist" and
    // "AdvisorIDxBackground.plist" (each a file name). Null when there is
    // none or it is not a bare file name.
    static const char* getAdvisorPortrait(int id);
    static const char* getAdvisorBackground(int id);

    static const CatalogSchema<AdvisorsData>& schema();
};

extern template class GameDataCatalog<AdvisorsData>;
