#pragma once

#include "battle/model/AbilityActiveTargetUnit.h"

// Thrown at a hostile unit within range; primaryValue is the damage.
class AblPilum : public AbilityActiveTargetUnit {
public:
    static AblPilum* create();

    // The formation's ranged reach with the ability's range.
    void getUsableMap(MapArray* map) const override { getRangedUsableMap(map); }
    std::vector<Unit*> getUsableUnits() const override;

protected:
    AblPilum() : AbilityActiveTargetUnit("AblPilum") {}
    friend class Ability;
};
