/*
 * Keeps track of which brigades stand in a division's numbered slots and whether the division can
 * be sent out. An emptied slot may stay in the list with an id of 0 or less, so a place counts as
 * filled by its id, not by its presence.
 */
#include "profile/Division.h"

#include "profile/Brigade.h"
#include "profile/PlayerProfile.h"

int Division::GetBrigadeProgressIDAtSlot(int slotNumber) const {
    for (const DivisionSlot& s : slots)
        if (s.slotNumber == slotNumber) return s.brigadeProgressId;
    return -1;
}

void Division::SetBrigadeProgressIDAtSlot(int slotNumber, int progressId) {
    for (DivisionSlot& s : slots) {
        if (s.slotNumber == slotNumber) {
            s.brigadeProgressId = progressId;
            return;
        }
    }
    slots.push_back({slotNumber, progressId});
}

bool Division::usableForContract() const {
    // Only slot 1 has to be filled. A missing slot answers -1 and so counts as empty, just like a
    // stored 0.
    return !onContract && !inMultiplayerMatch && GetBrigadeProgressIDAtSlot(1) > 0;
}

bool Division::usableForMultiplayerGame() const { return usableForContract(); }

bool Division::isSlot1Empty() const { return GetBrigadeProgressIDAtSlot(1) <= 0; }

bool Division::isDivisionEmpty() const { return countNumberOfBrigades() == 0; }

int Division::countNumberOfBrigades() const {
    int n = 0;
    for (const DivisionSlot& s : slots)
        if (s.brigadeProgressId > 0) ++n;
    return n;
}

bool Division::containsBrigadeProgressID(int progressId) const {
    // An emptied slot can hold 0, so ask only for ids above 0.
    for (const DivisionSlot& s : slots)
        if (s.brigadeProgressId == progressId) return true;
    return false;
}

bool Division::isAnyBrigadeOnCooldown() const {
    for (const DivisionSlot& s : slots) {
        if (s.brigadeProgressId <= 0) continue;
        const Brigade* b = PlayerProfile::sharedProfile().getBrigadeWithID(s.brigadeProgressId);
        if (b && b->isOnCooldown()) return true;
    }
    return false;
}

int Division::getDivisionSlotForBrigadeID(int id) {
    // Ids 2 to 4 and 6 to 8 share slots 2 to 4, so 3 and 7 both give 3, while 1 and 5 give -1.
    switch (id) {
        case 2:
        case 6: return 2;
        case 3:
        case 7: return 3;
        case 4:
        case 8: return 4;
        default: return -1;
    }
}
