#pragma once

#include "battle/model/Ability.h"

// A passive ability: the combat presentation compares its class name.
class AblPelt : public Ability {
public:
    static AblPelt* create();

protected:
    AblPelt() : Ability("AblPelt") {}
    friend class Ability;
};
