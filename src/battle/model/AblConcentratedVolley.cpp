/*
 * Creates an autoreleased AblConcentratedVolley, whose values arrive later through
 * setFromRoundState.
 */
#include "battle/model/AblConcentratedVolley.h"

AblConcentratedVolley* AblConcentratedVolley::create() { return createAbility<AblConcentratedVolley>(); }
