#pragma once

#include <vector>

#include "battle/model/AbilityActive.h"
#include "engine/Geometry.h"
#include "net/realtime/Hashtable.h"

class MapArray;

// Ordered by the player; aimed at a tile.
class AbilityActiveTargetTile : public AbilityActive {
public:
    // Marks the tiles it may be aimed at with values above 0.
    virtual void getUsableMap(MapArray* map) const = 0;
    // The tiles shown around a planned target (they may lie off the map).
    virtual void getHighlightPositions(int x, int y, std::vector<int>& xs, std::vector<int>& ys) const = 0;
    // Where the replay's camera looks for a use on (x, y).
    virtual engine::Point getCameraPanPositionForTargetTile(int x, int y) const = 0;
    virtual void executeOnPosition(int /*x*/, int /*y*/, const RT::Hashtable& /*results*/) {}

    // The highlight positions of a planned target are drawn.
    bool showsTargetArea = false;
    // The planned target tile gets the selected-tile banner.
    bool showsTargetTileBanner = false;

protected:
    using AbilityActive::AbilityActive;
};
