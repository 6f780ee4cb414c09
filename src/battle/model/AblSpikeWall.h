#pragma once

#include "battle/model/Ability.h"

// A passive ability: the combat presentation compares its class name.
class AblSpikeWall : public Ability {
public:
    static AblSpikeWall* create();

protected:
    AblSpikeWall() : Ability("AblSpikeWall") {}
    friend class Ability;
};
