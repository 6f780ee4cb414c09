#pragma once

#include "battle/model/AbilityActiveTargetSelf.h"

// A self ability aimed at the units of its result table.
class AblPunish : public AbilityActiveTargetSelf {
public:
    static AblPunish* create();

protected:
    AblPunish() : AbilityActiveTargetSelf("AblPunish") {}
    friend class Ability;
};
