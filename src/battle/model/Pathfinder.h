#pragma once

#include <utility>

#include "battle/model/Pathnode.h"
#include "battle/model/UnitFacing.h"

class Formation;
class MapArray;
class Unit;

// Facing arithmetic, the Manhattan distance, the one-step move test of a
// formation and its movement range. The rules read the formation's board.
class Pathfinder {
public:
    // Kept for the callers that prepare the step table; the table is constant.
    static void initialize();

    // The facing's grid step; (0, 0) for a value that is no facing.
    static std::pair<int, int> getXYForFacing(UnitFacing facing) { return facingStep(facing); }
    // The facing whose step is (x, y); UnitFacingNone for any other pair, so
    // callers keep the facing they had.
    static UnitFacing getFacingForXY(int x, int y);
    static int boxDistance(int x1, int y1, int x2, int y2);

    // The facing the unit should take to look at (x, y): along the longer
    // axis, a tie kept on the unit's current axis. A swarm unit looks from its
    // block tile nearest the target unless useAnchor is set.
    static UnitFacing getFacingForUnitTowardsXY(const Unit* unit, int x, int y, bool useAnchor);
    // The same towards a unit (for a swarm target, its block tile nearest the
    // looking unit's formation).
    static UnitFacing getFacingForUnitTowardsUnit(const Unit* unit, const Unit* target);

    // The displacement of a formation that moves in direction: the step, plus
    // the formation's facing step for a line going sideways; (0, 0) backwards.
    static void convertFacing(UnitFacing direction, const Formation* formation, int* dx, int* dy);

    // Whether the formation, its first unit placed at (x, y), can move one
    // step in direction; the step's cost goes to cost (0 when refused before
    // any tile passed). flag plays no part.
    static bool canMoveFormation(const Formation* formation, int x, int y, UnitFacing direction, bool throughHostile,
                                 bool throughFriendly, bool flag, int* cost);

    // Every tile the formation's first unit can reach at cost at most maxCost
    // (a negative maxCost searches as 0), in the order the search settled
    // them: cheapest first, equal costs in the order they were found, the
    // start first. With a zone-of-control map, entering a threatened tile
    // uses up the rest of the formation's movement allowance.
    static PathnodeList getMovementNodes(const Formation* formation, int maxCost, bool throughHostile,
                                         bool throughFriendly, bool flag, const MapArray* zoc);
    static void disposePathnodeArray(PathnodeList& nodes) { nodes.clear(); }
};
