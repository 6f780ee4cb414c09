#pragma once

#include <string>
#include <vector>

class Unit;

// One exchange of blows in the server's resolution of a round. The round log
// names the two units by game id; the replay fills in the units.
class CombatPair {
public:
    // Whose ability the exchange shows.
    static constexpr int kSideAttacker = 0;
    static constexpr int kSideDefender = 1;
    static constexpr int kSideNeither = 2;
    static constexpr int kSideNotPresented = 3;

    // Defender status bits.
    static constexpr int kStatusTired = 0x1;
    static constexpr int kStatusStunned = 0x2;
    static constexpr int kStatusNoText = 0x8;
    static constexpr int kStatusSwimming = 0x20;

    int attackerGameId = 0;
    int defenderGameId = 0;
    Unit* attacker = nullptr;  // not retained
    Unit* defender = nullptr;
    int orderingValue = 1;
    int abilitySide = kSideNeither;
    // The defender does not strike back.
    bool oneSided = false;
    int tieBreak = 0;
    std::string abilityName;
    int reserved1 = 0;
    int reserved2 = 0;
    int defenderStatus = 0;
    int flank = 0;  // 1 side, 2 back
    bool heavyHitOnDefender = false;
    bool defenderTypeAdvantage = false;
    int damageToDefender = 0;
    bool heavyHitOnAttacker = false;
    bool attackerTypeAdvantage = false;
    int damageToAttacker = 0;
    std::vector<std::string> attackerAbilitiesShown;
    std::vector<std::string> defenderAbilitiesShown;

    bool operator==(const CombatPair&) const = default;
};
