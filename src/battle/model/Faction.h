#pragma once

#include <string>
#include <vector>

#include "engine/Color.h"
#include "profile/BannerData.h"

// One side of a battle, as the match table describes it. The battle owns its
// factions for its whole life.
class Faction {
public:
    int factionId = 0;  // 0: no faction
    // The owning player; a side without a human player has 0 or below.
    int playerId = 0;
    bool isLocalPlayer = false;
    std::vector<int> alliedFactionIds;
    engine::Color3B colour{0, 0, 0};
    std::string name;
    BannerData banner;
    int nation = 0;  // a NationID
    // Above 0: each of the faction's units carries the hardened buff made from it.
    float hardenedValue = 0.0f;
    bool latestRoundSeen = false;

    engine::Color3B getFactionColor() const { return colour; }
    engine::Color4B getFactionColor4B() const { return {colour.r, colour.g, colour.b, 255}; }
    void setFactionColor(engine::Color3B c) { colour = c; }

    // False for this faction, one with the same id, or one whose id this
    // faction lists as allied; true otherwise (null included).
    bool isHostileOnFaction(const Faction* other) const;
    // False for this faction's own id, 0 and its allies' ids.
    bool isHostileOnFactionID(int id) const;

    // Whether a player id is the local player's: never for ids of 0 or below,
    // which stand for the computer side or no player.
    static bool isLocalPlayerId(int playerId, int localPlayerId) { return playerId > 0 && playerId == localPlayerId; }

    bool operator==(const Faction&) const = default;
};
