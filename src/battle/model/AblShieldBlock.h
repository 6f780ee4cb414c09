#pragma once

#include "battle/model/Ability.h"

// A passive ability: the combat presentation compares its class name.
class AblShieldBlock : public Ability {
public:
    static AblShieldBlock* create();

protected:
    AblShieldBlock() : Ability("AblShieldBlock") {}
    friend class Ability;
};
