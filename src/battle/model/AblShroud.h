#pragma once

#include "battle/model/Ability.h"

// A passive ability: the combat presentation compares its class name.
class AblShroud : public Ability {
public:
    static AblShroud* create();

protected:
    AblShroud() : Ability("AblShroud") {}
    friend class Ability;
};
