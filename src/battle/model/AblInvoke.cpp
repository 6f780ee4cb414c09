/*
 * Offers living units of the caster's own faction in reach, leaving out the caster.
 */
#include "battle/model/AblInvoke.h"

AblInvoke* AblInvoke::create() { return createAbility<AblInvoke>(); }

std::vector<Unit*> AblInvoke::getUsableUnits() const {
    return usableUnits(/*hostileOnly*/ false, /*ownFactionOnly*/ true, /*withoutOwner*/ true);
}
