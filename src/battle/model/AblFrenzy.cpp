/*
 * Creates an autoreleased AblFrenzy that has no owner until a unit takes it.
 */
#include "battle/model/AblFrenzy.h"

AblFrenzy* AblFrenzy::create() { return createAbility<AblFrenzy>(); }
