/*
 * Names one self-targeted ability; the friend declaration lets createAbility reach its protected
 * constructor.
 */
#pragma once

#include "battle/model/AbilityActiveTargetSelf.h"

// A self ability.
class AblWarcry : public AbilityActiveTargetSelf {
public:
    static AblWarcry* create();

protected:
    AblWarcry() : AbilityActiveTargetSelf("AblWarcry") {}
    friend class Ability;
};
