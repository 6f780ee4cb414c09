#pragma once

#include <vector>

#include "battle/model/AbilityActive.h"
#include "net/realtime/Hashtable.h"

// Ordered by the player; acts from the caster's own position.
class AbilityActiveTargetSelf : public AbilityActive {
public:
    virtual void executeOnUnit(Unit* /*target*/, const RT::Hashtable& /*results*/) {}
    // The tiles shown while the use is planned; none by default.
    virtual void getHighlightPositions(std::vector<int>& /*xs*/, std::vector<int>& /*ys*/) const {}

protected:
    using AbilityActive::AbilityActive;
};
