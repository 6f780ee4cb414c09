#pragma once

#include <vector>

#include "battle/model/AbilityActive.h"
#include "engine/Geometry.h"
#include "net/realtime/Hashtable.h"

// Ordered by the player; aimed at one of the four facing steps. No ability
// of the game is of this kind; the battle still supports it.
class AbilityActiveTargetDirection : public AbilityActive {
public:
    virtual void getHighlightPositions(int x, int y, std::vector<int>& xs, std::vector<int>& ys) const = 0;
    virtual bool isDirectionUsable(int dx, int dy) const = 0;
    virtual engine::Point getCameraPanPositionForTargetTile(int x, int y) const = 0;
    virtual void executeOnPosition(int /*x*/, int /*y*/, const RT::Hashtable& /*results*/) {}

protected:
    using AbilityActive::AbilityActive;
};
