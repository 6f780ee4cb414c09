#pragma once

#include <string>

#include "profile/BrigadeType.h"

class BrigadeRank;

// A brigade the player owns.
class Brigade {
public:
    int progressId = 0;  // the player's own id of it
    int brigadeTypeId = 0;
    std::string name;
    bool flag = false;
    bool inDivision = false;  // as the server reports it
    int cooldown = 0;         // seconds left when the last stat reply arrived
    // 1 free, 2 in a division, 3 cooling down, 4 in a division and cooling
    // down, 5 in a busy division; computed, never sent.
    int contractSortType = 0;

    // The player's progress record of this brigade's type, or null.
    BrigadeType* getBrigadeType() const;
    // Never null.
    const BrigadeRank* getBrigadeRank() const;
    // Whether the type has reached the next rank's experience; its cost then.
    bool canPromote(int& cost) const;
    bool isOnCooldown() const;

    static int updateUsableForContractSortType(Brigade& brigade);
    static bool compareByName(const Brigade& a, const Brigade& b);
    static bool compareUsableForContract(const Brigade& a, const Brigade& b);
};

// A brigade offered for hire: its type id and name, and the price it sorts by.
struct BrigadeRecruitable {
    Brigade brigade;
    int sortValue = 0;

    static bool compareUsableForHire(const BrigadeRecruitable& a, const BrigadeRecruitable& b);
};
