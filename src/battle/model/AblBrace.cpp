/*
 * Builds AblBrace objects through createAbility, which hands them back autoreleased.
 */
#include "battle/model/AblBrace.h"

AblBrace* AblBrace::create() { return createAbility<AblBrace>(); }
