/*
 * Offers living hostile units in reach as targets, with no separate removal of the owner.
 */
#include "battle/model/AblPilum.h"

AblPilum* AblPilum::create() { return createAbility<AblPilum>(); }

std::vector<Unit*> AblPilum::getUsableUnits() const {
    return usableUnits(/*hostileOnly*/ true, /*ownFactionOnly*/ false, /*withoutOwner*/ false);
}
