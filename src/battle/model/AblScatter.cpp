/*
 * Builds an autoreleased AblScatter, which inherits an init that succeeds.
 */
#include "battle/model/AblScatter.h"

AblScatter* AblScatter::create() { return createAbility<AblScatter>(); }
