/*
 * Builds an autoreleased AblEnrage; a caller that keeps it must retain it.
 */
#include "battle/model/AblEnrage.h"

AblEnrage* AblEnrage::create() { return createAbility<AblEnrage>(); }
