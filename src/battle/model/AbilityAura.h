#pragma once

#include "battle/model/Ability.h"

// Never ordered; its range is outlined around the selected unit.
class AbilityAura : public Ability {
public:
    virtual int auraRange() const = 0;

protected:
    using Ability::Ability;
};
