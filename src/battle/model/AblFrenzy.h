/*
 * Gives the self-targeted kind a class name, leaving its execute and highlight hooks empty.
 */
#pragma once

#include "battle/model/AbilityActiveTargetSelf.h"

// A self ability.
class AblFrenzy : public AbilityActiveTargetSelf {
public:
    static AblFrenzy* create();

protected:
    AblFrenzy() : AbilityActiveTargetSelf("AblFrenzy") {}
    friend class Ability;
};
