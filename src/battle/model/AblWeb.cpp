/*
 * Offers living hostile units in reach as targets and removes the owner explicitly.
 */
#include "battle/model/AblWeb.h"

AblWeb* AblWeb::create() { return createAbility<AblWeb>(); }

std::vector<Unit*> AblWeb::getUsableUnits() const {
    return usableUnits(/*hostileOnly*/ true, /*ownFactionOnly*/ false, /*withoutOwner*/ true);
}
