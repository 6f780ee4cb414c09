/*
 * Creates an autoreleased AblShieldBlock, known to other code by its class name.
 */
#include "battle/model/AblShieldBlock.h"

AblShieldBlock* AblShieldBlock::create() { return createAbility<AblShieldBlock>(); }
