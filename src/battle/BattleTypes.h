#pragma once

// Small enums shared by the battle screen and the units and formations drawn on it.

// How a floating text or sprite moves besides its rise and fade; bit flags
// that the units combine with bitwise OR. 1 a strong pop, 3 a milder pop, 4
// a stretch upwards; anything else only waits a moment.
enum FloatingTextAnim : int {
    FloatingTextAnimNone = 0,
    FloatingTextAnimTypeAdvantage = 1,
    FloatingTextAnimHeavyHit = 2,
    FloatingTextAnimStretch = 4,
};

inline FloatingTextAnim operator|(FloatingTextAnim a, FloatingTextAnim b) {
    return static_cast<FloatingTextAnim>(static_cast<int>(a) | static_cast<int>(b));
}

// The tile markers of orders and ranges; 0 makes none.
enum GroundMarkerType : int {
    GroundMarkerTypeNone = 0,
    GroundMarkerTypeAttack = 1,
    GroundMarkerTypeAttackInRange = 2,
    GroundMarkerTypeAttackOutOfRange = 3,
    GroundMarkerTypeBombard = 4,
    GroundMarkerTypeConfirmAbility = 5,
    // The red confirmation markers of a planned move.
    GroundMarkerTypeConfirmMovement = 6,
    GroundMarkerTypeMovement = 7,
    GroundMarkerTypeMovementBlocked = 8,
    GroundMarkerTypeAbilityInRange = 9,
};
inline constexpr int kGroundMarkerTypeCount = 10;

// 0 a linear camera move, 1 a move with exponential ease-out.
enum CameraPanMode : int {
    CameraPanModeLinear = 0,
    CameraPanModeEaseOut = 1,
};
