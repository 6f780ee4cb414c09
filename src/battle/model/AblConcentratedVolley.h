#pragma once

#include "battle/model/AbilityActiveTargetSelf.h"

// A self ability of ranged units.
class AblConcentratedVolley : public AbilityActiveTargetSelf {
public:
    static AblConcentratedVolley* create();

protected:
    AblConcentratedVolley() : AbilityActiveTargetSelf("AblConcentratedVolley") {}
    friend class Ability;
};
