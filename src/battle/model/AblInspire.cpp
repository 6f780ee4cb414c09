/*
 * Builds an autoreleased AblInspire with default values, ready for setFromRoundState.
 */
#include "battle/model/AblInspire.h"

AblInspire* AblInspire::create() { return createAbility<AblInspire>(); }
