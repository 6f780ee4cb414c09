/*
 * Creates an autoreleased AblInspire2, a class separate from AblInspire.
 */
#include "battle/model/AblInspire2.h"

AblInspire2* AblInspire2::create() { return createAbility<AblInspire2>(); }
