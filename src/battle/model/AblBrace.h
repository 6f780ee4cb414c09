#pragma once

#include "battle/model/Ability.h"

// A passive ability: the combat presentation compares its class name.
class AblBrace : public Ability {
public:
    static AblBrace* create();

protected:
    AblBrace() : Ability("AblBrace") {}
    friend class Ability;
};
