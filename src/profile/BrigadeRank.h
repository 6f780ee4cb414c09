#pragma once

#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "profile/GameDataCatalog.h"

struct BrigadeType;

// The ranks a brigade type climbs by experience. The table is kept sorted by
// minimum experience, each rank knowing the next one.
class BrigadeRank : public SyncedGameData<BrigadeRank> {
public:
    int id = -1;
    std::string name;
    int minimumExperience = -1;
    int promotionCost = 0;
    int respecCost = 0;  // lodestones
    // Computed after every load and patch.
    int experienceToNextRank = -1;
    int nextRankId = -1;
    int ordinal = 0;  // position in the sorted table, from 1

    BrigadeRank() = default;
    BrigadeRank(int id, int promotionCost, std::string name, int minimumExperience, int respecCost)
        : id(id), name(std::move(name)), minimumExperience(minimumExperience), promotionCost(promotionCost),
          respecCost(respecCost) {}
    bool operator==(const BrigadeRank&) const = default;
    bool operator<(const BrigadeRank& other) const { return minimumExperience < other.minimumExperience; }

    // "Unrecruited": id -1, below every experience, no next rank. Never in
    // the table.
    static const BrigadeRank& unrecruited();
    // These never answer null: without a match they give unrecruited().
    static const BrigadeRank* getBrigadeRankForBrigadeType(const BrigadeType* type);
    static const BrigadeRank* getBrigadeRankWithID(int id);
    // The highest rank whose minimum experience is at most experience.
    static const BrigadeRank* getBrigadeRankForExperience(int experience);
    static std::vector<BrigadeRank>& getBrigadeRankArray();

    // The post-load step: sorts the table and links each rank to the next.
    static void sortAndBuildExpNeededToNextRankData();
    static void sortAndBuildExpNeededToNextRankData(std::vector<BrigadeRank>& table);

    static const CatalogSchema<BrigadeRank>& schema();
};

extern template class GameDataCatalog<BrigadeRank>;
