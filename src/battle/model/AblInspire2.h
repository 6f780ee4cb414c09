#pragma once

#include "battle/model/AbilityActiveTargetSelf.h"

// A self ability that shows the buffs of the units in its result table.
class AblInspire2 : public AbilityActiveTargetSelf {
public:
    static AblInspire2* create();

protected:
    AblInspire2() : AbilityActiveTargetSelf("AblInspire2") {}
    friend class Ability;
};
