/*
 * Creates an autoreleased AblOversee, whose range stays -1 until values are loaded.
 */
#include "battle/model/AblOversee.h"

AblOversee* AblOversee::create() { return createAbility<AblOversee>(); }
