#pragma once

#include "battle/model/Ability.h"

// An ability the player orders. The replay brackets a use (or a chain of
// uses) with preExecute and postExecute; the model's kinds present nothing,
// the battle screen registers presenting classes under the same names.
class AbilityActive : public Ability {
public:
    bool isActive() const override { return true; }
    virtual void preExecute() {}
    virtual void postExecute() {}

protected:
    using Ability::Ability;
};
