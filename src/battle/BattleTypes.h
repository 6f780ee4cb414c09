#pragma once

// How a floating text or sprite moves, as bit flags: the replay ORs 1 for a
// unit-type advantage and 2 for a heavy hit; 4 stretches it upwards.
enum FloatingTextAnim : int {
    FloatingTextAnimNone = 0,
    FloatingTextAnimAdvantage = 1,
    FloatingTextAnimHeavy = 2,
    FloatingTextAnimAdvantageHeavy = 3,
    FloatingTextAnimStretch = 4,
};

// The markers a tile can carry; 0 none.
enum GroundMarkerType : int {
    GroundMarkerNone = 0,
    GroundMarkerAttack = 1,
    GroundMarkerAttackInRange = 2,
    GroundMarkerAttackOutOfRange = 3,
    GroundMarkerBombard = 4,
    GroundMarkerConfirmAbility = 5,
    GroundMarkerConfirmMovement = 6,
    GroundMarkerMovement = 7,
    GroundMarkerMovementBlocked = 8,
    GroundMarkerAbilityInRange = 9,
};
