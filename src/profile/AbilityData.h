#pragma once

#include <string>
#include <vector>

#include "net/game/SentOperation.h"
#include "net/realtime/Hashtable.h"
#include "profile/GameDataCatalog.h"

// The abilities catalog: what the codex says of each ability.
class AbilityData : public SyncedGameDataProtocol {
public:
    int id = -1;
    std::string keyName;
    std::string displayName;
    std::string description;
    bool passive = false;
    int cooldown = 0;

    AbilityData() = default;
    AbilityData(int id, std::string keyName) : id(id), keyName(std::move(keyName)) {}
    bool operator==(const AbilityData&) const = default;

    static bool loadDataFromFile();
    static bool saveDataToFile();
    static int getDataVersion();
    // The parameter table of a catalog patch reply; false when it is not one.
    static bool storeDataFromServer(const RT::Hashtable& parameters);
    static bool storeDataFromServer(const SentOperation& reply) {
        return reply.parameters && storeDataFromServer(*reply.parameters);
    }

    static std::vector<AbilityData>& getAbilityDataArray();
    static const AbilityData* getAbilityData(int id);
    static const AbilityData* getAbilityData(const std::string& keyName);

    static const CatalogSchema<AbilityData>& schema();
};
