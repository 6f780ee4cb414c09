#pragma once

#include "battle/model/AbilityActiveTargetUnit.h"

// Heals a unit of the caster's own side within range (not the caster); primaryValue is the heal.
class AblInvoke : public AbilityActiveTargetUnit {
public:
    static AblInvoke* create();

    // The formation's ranged reach with the ability's range.
    void getUsableMap(MapArray* map) const override { getRangedUsableMap(map); }
    std::vector<Unit*> getUsableUnits() const override;

protected:
    AblInvoke() : AbilityActiveTargetUnit("AblInvoke") {}
    friend class Ability;
};
