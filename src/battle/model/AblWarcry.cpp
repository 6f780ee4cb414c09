/*
 * Creates an autoreleased AblWarcry, an active kind without overrides of its own.
 */
#include "battle/model/AblWarcry.h"

AblWarcry* AblWarcry::create() { return createAbility<AblWarcry>(); }
