#pragma once

#include "battle/model/Ability.h"

// A passive ability: the combat presentation compares its class name.
class AblEnrage : public Ability {
public:
    static AblEnrage* create();

protected:
    AblEnrage() : Ability("AblEnrage") {}
    friend class Ability;
};
