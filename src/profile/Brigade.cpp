/*
 * Answers questions about one owned brigade by joining it with its type record, the rank table and
 * the divisions held by the shared player profile. The sort type is the one result kept in the
 * brigade: updateUsableForContractSortType must have run on each brigade before a list is sorted
 * with compareUsableForContract, which only reads the stored number.
 */
#include "profile/Brigade.h"

#include "engine/Platform.h"
#include "profile/BrigadeRank.h"
#include "profile/Division.h"
#include "profile/PlayerProfile.h"

BrigadeType* Brigade::getBrigadeType() const {
    return PlayerProfile::sharedProfile().getBrigadeTypeWithID(brigadeTypeId);
}

const BrigadeRank* Brigade::getBrigadeRank() const {
    return BrigadeRank::getBrigadeRankForBrigadeType(getBrigadeType());
}

bool Brigade::canPromote(int& cost) const {
    const BrigadeType* type = getBrigadeType();
    if (!type || type->rankId == -1) return false;
    const BrigadeRank* current = BrigadeRank::getBrigadeRankForBrigadeType(type);
    if (current->nextRankId == -1) return false;
    const BrigadeRank* next = BrigadeRank::getBrigadeRankWithID(current->nextRankId);
    // A next rank id missing from the table comes back as unrecruited(), whose minimum of INT_MIN
    // would pass the experience test, so it is ruled out by address. The cost is written only when
    // the answer is true.
    if (next == &BrigadeRank::unrecruited() || type->experience < next->minimumExperience) return false;
    cost = next->promotionCost;
    return true;
}

bool Brigade::isOnCooldown() const {
    // The stored cooldown does not run down by itself: 90 seconds stored and 60 elapsed since the
    // stat update leave 30. At exactly 0 the brigade is rested.
    const double elapsed = engine::platform::wallSeconds() - PlayerProfile::sharedProfile().getStatUpdateTime();
    const double remaining = cooldown - elapsed;
    return static_cast<float>(remaining) > 0;
}

int Brigade::updateUsableForContractSortType(Brigade& brigade) {
    const Division* holder = nullptr;
    if (brigade.inDivision) {
        for (const Division& d : PlayerProfile::sharedProfile().divisions) {
            if (d.containsBrigadeProgressID(brigade.progressId)) {
                holder = &d;
                break;
            }
        }
    }
    const bool cooling = brigade.isOnCooldown();
    if (holder) {
        // A busy division outranks the cooldown, so 5 is given whether or not the brigade is
        // cooling.
        if (holder->onContract || holder->inMultiplayerMatch) brigade.contractSortType = 5;
        else brigade.contractSortType = cooling ? 4 : 2;
    } else {
        brigade.contractSortType = cooling ? 3 : 1;
    }
    return brigade.contractSortType;
}

bool Brigade::compareByName(const Brigade& a, const Brigade& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.progressId < b.progressId;
}

bool Brigade::compareUsableForContract(const Brigade& a, const Brigade& b) {
    if (a.contractSortType != b.contractSortType) return a.contractSortType < b.contractSortType;
    return compareByName(a, b);
}

bool BrigadeRecruitable::compareUsableForHire(const BrigadeRecruitable& a, const BrigadeRecruitable& b) {
    if (a.sortValue != b.sortValue) return a.sortValue < b.sortValue;
    if (a.brigade.name != b.brigade.name) return a.brigade.name < b.brigade.name;
    return a.brigade.brigadeTypeId < b.brigade.brigadeTypeId;
}
