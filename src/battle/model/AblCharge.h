#pragma once

#include "battle/model/Ability.h"

// A passive ability: the combat presentation compares its class name.
class AblCharge : public Ability {
public:
    static AblCharge* create();

protected:
    AblCharge() : Ability("AblCharge") {}
    friend class Ability;
};
