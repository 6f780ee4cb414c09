#pragma once

#include <algorithm>
#include <vector>

// The player's progress with one brigade type.
struct BrigadeType {
    int brigadeTypeId = 0;
    int experience = -1;
    int rankId = -1;  // a BrigadeRank id; -1 none
    std::vector<int> medalIds;

    bool hasMedalID(int medalId) const {
        return std::find(medalIds.begin(), medalIds.end(), medalId) != medalIds.end();
    }
};
