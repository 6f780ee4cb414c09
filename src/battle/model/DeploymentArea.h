#pragma once

#include "battle/model/UnitFacing.h"

namespace engine {
class Node;
}

// A place where a brigade waits to enter the map: its corner tile with the
// smallest x and y and the facing of the brigade deployed there.
class DeploymentArea {
public:
    DeploymentArea() = default;
    DeploymentArea(int ownerPlayerId, int areaId, int x, int y, UnitFacing facing)
        : ownerPlayerId(ownerPlayerId), areaId(areaId), x(x), y(y), facing(facing) {}

    int ownerPlayerId = 0;
    // Sent back with the deploy-brigade operation.
    int areaId = 0;
    int x = 0;
    int y = 0;
    UnitFacing facing = UnitFacingNorthEast;
    // The battle screen's marker, made the first time the areas are shown;
    // not owned here.
    engine::Node* marker = nullptr;

    // The tiles it covers: 4 along x by 8 along y for facings 1 and 3, else
    // 8 by 4 (the long side across the facing).
    int spanX() const { return facing == UnitFacingNorthWest || facing == UnitFacingSouthEast ? 4 : 8; }
    int spanY() const { return facing == UnitFacingNorthWest || facing == UnitFacingSouthEast ? 8 : 4; }

    bool operator==(const DeploymentArea& other) const {
        return ownerPlayerId == other.ownerPlayerId && areaId == other.areaId && x == other.x && y == other.y &&
               facing == other.facing;
    }
};
