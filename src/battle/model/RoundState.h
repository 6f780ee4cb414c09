#pragma once

#include <string>
#include <vector>

#include "battle/model/BuffRecord.h"
#include "net/realtime/Hashtable.h"

// One ability of a unit as the round state gives it (unit key 15).
struct RoundStateAbility {
    int abilityID = 0;
    std::string className;
    std::string displayName;
    std::string description;
    bool flags[5] = {false, false, false, false, false};  // keys 5 to 9, kept
    int value10 = 0;
    int cooldownRounds = 0;
    int minFormationSize = 0;
    int range = 0;
    bool flag14 = false;
    bool requiresAllUnits = false;
    int primaryValue = 0;
    int secondaryValue = 0;
    int value18 = 0;
    int value19 = 0;
    std::string text20;
    bool flag21 = false;
    int cooldownRemaining = 0;

    bool operator==(const RoundStateAbility&) const = default;
};

struct RoundStateUnit {
    int unitDataID = 0;
    int x = 0;
    int y = 0;
    float health = 0.0f;
    int factionID = 0;
    int facing = 0;
    int value8 = 0;
    int initiativeTieBreak = 0;
    int maxFormationSize = 0;
    int movement = 0;
    int initiative = 0;
    float maxHealth = 0.0f;
    int range = 0;
    // Entries 1 to n, n the ability table's size; an absent entry reads as an
    // ability without a class name.
    std::vector<RoundStateAbility> abilities;
    std::vector<BuffRecord> buffs;
    int deploymentIndex = 0;
    int gameID = 0;
    int attachmentID = 0;

    bool operator==(const RoundStateUnit&) const = default;
};

struct RoundStateFormation {
    int formationID = 0;
    int action = 0;  // a FormationAction
    int order = 0;   // a FormationOrder
    int targetX = 0;
    int targetY = 0;
    int targetUnitGameID = 0;  // 0: none
    std::vector<RoundStateUnit> units;

    bool operator==(const RoundStateFormation&) const = default;
};

// The server's state of every formation and unit at a round boundary: a
// table of formation id to formation table, read in the table's order.
class RoundState {
public:
    std::vector<RoundStateFormation> formations;

    // Entries whose key is not an int are skipped (logged); every other
    // missing or mistyped value reads as its default.
    static RoundState read(const RT::Hashtable& table);

    bool operator==(const RoundState&) const = default;
};
