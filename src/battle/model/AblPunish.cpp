/*
 * Creates an autoreleased AblPunish by way of the shared createAbility helper.
 */
#include "battle/model/AblPunish.h"

AblPunish* AblPunish::create() { return createAbility<AblPunish>(); }
