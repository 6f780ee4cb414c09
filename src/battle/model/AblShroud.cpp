/*
 * Builds an autoreleased AblShroud, a passive kind without hooks of its own.
 */
#include "battle/model/AblShroud.h"

AblShroud* AblShroud::create() { return createAbility<AblShroud>(); }
