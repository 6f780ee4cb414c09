#pragma once

// Catalogs and a player for the army screens' tests: three brigade
// templates (one with a commander, swarms and two formation lines, one
// without units, one with a swarm at the grid's edge and a unit of no
// class), four ranks, six medals and a player owning three brigades.
#include <string>
#include <vector>

#include "engine/LabelTTF.h"
#include "engine/Node.h"
#include "profile/AdvisorsData.h"
#include "profile/AttachmentData.h"
#include "profile/BrigadeData.h"
#include "profile/BrigadeRank.h"
#include "profile/MedalData.h"
#include "profile/PlayerProfile.h"
#include "profile/UnitData.h"

namespace brigadetest {

constexpr int kFullType = 1;   // commander at slot 8, swarms at 12 and 19
constexpr int kEmptyType = 2;  // no units
constexpr int kEdgeType = 3;   // swarm at column 4, a unit of class 7
constexpr int kCoolingBrigade = 201;
constexpr int kPlainBrigade = 202;
constexpr int kEdgeBrigade = 203;

inline void installCatalogs() {
    std::vector<UnitData> units;
    const struct {
        int id, unitClass;
        bool swarm;
    } rows[] = {{1, 1, false}, {2, 2, false}, {4, 4, false}, {5, 5, true}, {6, 3, false}, {7, 7, false}};
    for (const auto& r : rows) {
        UnitData u;
        u.id = r.id;
        u.name = "Unit " + std::to_string(r.id);
        u.unitClass = r.unitClass;
        u.swarm = r.swarm;
        units.push_back(u);
    }
    GameDataCatalog<UnitData>::table() = units;

    BrigadeData full(kFullType, "First Legion", 1, 1, 8);
    full.unitIds[0] = 1;
    full.unitIds[1] = 2;
    full.unitIds[2] = 1;
    full.unitIds[7] = 2;
    full.unitIds[10] = 4;
    full.unitIds[11] = 5;
    full.unitIds[12] = 5;
    full.unitIds[19] = 5;
    full.text8 = "1-2-3,11-12,13-14";
    BrigadeData empty(kEmptyType, "Empty Camp", 2, 0, -1);
    BrigadeData edge(kEdgeType, "Edge Watch", 3, 0, -1);
    edge.unitIds[4] = 5;
    edge.unitIds[20] = 5;
    edge.unitIds[6] = 7;
    edge.unitIds[8] = 99;
    edge.text8 = "7-9,5-21";
    GameDataCatalog<BrigadeData>::table() = {full, empty, edge};

    AttachmentData standard(1, "StandardBearer");
    standard.name = "Standard Bearer";
    GameDataCatalog<AttachmentData>::table() = {standard};

    std::vector<BrigadeRank> ranks{{1, 0, "Recruit", 0, 0},
                                   {2, 500, "Veteran", 100, 5},
                                   {3, 1500, "Elite", 300, 60},
                                   {4, 3000, "Paragon", 900, 10}};
    BrigadeRank::sortAndBuildExpNeededToNextRankData(ranks);
    GameDataCatalog<BrigadeRank>::table() = ranks;

    GameDataCatalog<MedalData>::table() = {
        {1, "Iron Star", "Held the line.", "medal_iron_star.png", false},
        {2, "Gold Oak", "Won a siege.", "medal_gold_oak.png", false},
        {3, "Red Banner", "Took a standard.", "medal_red_banner.png", false},
        {4, "Blue Wave", "Crossed a river.", "medal_blue_wave.png", false},
        {5, "Green Leaf", "Marched far.", "medal_green_leaf.png", true},
    };
}

// Brigade 201 of the full type cools down for `cooldown` seconds from now.
inline void installPlayer(int now, int cooldown = 3700) {
    PlayerProfile& p = PlayerProfile::sharedProfile();
    p.setSilver(1200);
    p.setCrests(45);
    p.setStatUpdateTime(now);
    Brigade cooling;
    cooling.progressId = kCoolingBrigade;
    cooling.brigadeTypeId = kFullType;
    cooling.cooldown = cooldown;
    Brigade plain;
    plain.progressId = kPlainBrigade;
    plain.brigadeTypeId = kEmptyType;
    Brigade edge;
    edge.progressId = kEdgeBrigade;
    edge.brigadeTypeId = kEdgeType;
    p.brigades = {cooling, plain, edge};
    // Four upper-row medals and one lower at the third rank (respec 60 > 45
    // lodestones); the empty type at the last rank; the edge type due for promotion.
    p.brigadeTypes = {{kFullType, 350, 3, {1, 2, 3, 4, 5}}, {kEmptyType, 950, 4, {1}}, {kEdgeType, 100, 1, {}}};
}

inline std::vector<std::string> labelsIn(engine::Node* root) {
    std::vector<std::string> out;
    if (!root) return out;
    if (auto* l = dynamic_cast<engine::LabelTTF*>(root)) out.push_back(l->getString());
    for (engine::Node* child : root->getChildren()) {
        std::vector<std::string> more = labelsIn(child);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

inline std::string joined(engine::Node* root) {
    std::string all;
    for (const std::string& piece : labelsIn(root)) all += (all.empty() ? "" : "|") + piece;
    return all;
}

}  // namespace brigadetest
