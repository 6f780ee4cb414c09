/*
 * Builds an autoreleased AblTerrify, whose range stays -1 until values are loaded.
 */
#include "battle/model/AblTerrify.h"

AblTerrify* AblTerrify::create() { return createAbility<AblTerrify>(); }
