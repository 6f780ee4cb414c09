/*
 * Creates an autoreleased AblCharge, which keeps the base class's init.
 */
#include "battle/model/AblCharge.h"

AblCharge* AblCharge::create() { return createAbility<AblCharge>(); }
