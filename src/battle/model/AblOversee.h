#pragma once

#include "battle/model/AbilityAura.h"

// An aura: its range is the Manhattan distance outlined around the unit.
class AblOversee : public AbilityAura {
public:
    static AblOversee* create();
    int auraRange() const override { return range; }

protected:
    AblOversee() : AbilityAura("AblOversee") {}
    friend class Ability;
};
