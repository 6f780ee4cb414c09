#pragma once

#include "battle/model/AbilityActiveTargetUnit.h"

// Immobilises a hostile unit within range (not the caster).
class AblWeb : public AbilityActiveTargetUnit {
public:
    static AblWeb* create();

    // The formation's ranged reach with the ability's range.
    void getUsableMap(MapArray* map) const override { getRangedUsableMap(map); }
    std::vector<Unit*> getUsableUnits() const override;

protected:
    AblWeb() : AbilityActiveTargetUnit("AblWeb") {}
    friend class Ability;
};
