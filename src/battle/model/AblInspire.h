#pragma once

#include "battle/model/AbilityActiveTargetSelf.h"

// A self ability: the result table gives each unit's health loss (a negative value heals).
class AblInspire : public AbilityActiveTargetSelf {
public:
    static AblInspire* create();

protected:
    AblInspire() : AbilityActiveTargetSelf("AblInspire") {}
    friend class Ability;
};
