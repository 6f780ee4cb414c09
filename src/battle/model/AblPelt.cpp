/*
 * Builds an autoreleased AblPelt that differs from its base by name only.
 */
#include "battle/model/AblPelt.h"

AblPelt* AblPelt::create() { return createAbility<AblPelt>(); }
