#pragma once

#include "battle/model/UnitFacing.h"

class Unit;

// A formation change queued this round, sent ahead of the orders: a turn
// about (flip), a join (form) or a break.
class FormationPreCommand {
public:
    static constexpr int kFlip = 0;
    static constexpr int kForm = 1;
    static constexpr int kBreak = 2;

    int formationID = 0;
    int type = -1;
    // Join: the units that join (the second may be null).
    Unit* firstUnit = nullptr;
    Unit* secondUnit = nullptr;
    // Join: the facing of the joined line.
    UnitFacing facing = UnitFacingNone;
    // Break: the ids of the formations split off (the second for three units only).
    int firstNewFormationID = -1;
    int secondNewFormationID = -1;
};
