#pragma once

#include <utility>

// The four facings of a unit, also the index of the step table: each facing
// is one grid step, (0, -1), (-1, 0), (0, 1) and (1, 0). The opposite facing
// is two further on.
enum UnitFacing : int {
    UnitFacingNone = -1,  // no facing: an unset record field, or a pair that is no step
    UnitFacingNorthEast = 0,
    UnitFacingNorthWest = 1,
    UnitFacingSouthWest = 2,
    UnitFacingSouthEast = 3,
};

inline bool isUnitFacing(int value) { return value >= 0 && value <= 3; }

// The facing's grid step; (0, 0) for a value that is no facing.
inline std::pair<int, int> facingStep(UnitFacing facing) {
    static constexpr int kStepX[4] = {0, -1, 0, 1};
    static constexpr int kStepY[4] = {-1, 0, 1, 0};
    return isUnitFacing(facing) ? std::pair<int, int>{kStepX[facing], kStepY[facing]} : std::pair<int, int>{0, 0};
}

inline UnitFacing oppositeFacing(UnitFacing facing) {
    return isUnitFacing(facing) ? static_cast<UnitFacing>((facing + 2) % 4) : facing;
}

// The key of a facing in the unit files' animation tables.
inline const char* facingAnimationKey(UnitFacing facing) {
    switch (facing) {
        case UnitFacingNorthEast: return "FACING_NORTHEAST";
        case UnitFacingNorthWest: return "FACING_NORTHWEST";
        case UnitFacingSouthWest: return "FACING_SOUTHWEST";
        case UnitFacingSouthEast: return "FACING_SOUTHEAST";
        default: return "";
    }
}
