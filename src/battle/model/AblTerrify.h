#pragma once

#include "battle/model/AbilityAura.h"

// An aura: its range is the Manhattan distance outlined around the unit.
class AblTerrify : public AbilityAura {
public:
    static AblTerrify* create();
    int auraRange() const override { return range; }

protected:
    AblTerrify() : AbilityAura("AblTerrify") {}
    friend class Ability;
};
