/*
 * Adds a class name and a creation function to the self-targeted kind, and no behaviour.
 */
#pragma once

#include "battle/model/AbilityActiveTargetSelf.h"

// A self ability.
class AblScatter : public AbilityActiveTargetSelf {
public:
    static AblScatter* create();

protected:
    AblScatter() : AbilityActiveTargetSelf("AblScatter") {}
    friend class Ability;
};
