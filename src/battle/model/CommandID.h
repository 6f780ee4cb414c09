#pragma once

// The command codes shared by the orders table and the round log.
enum CommandID : int {
    CommandIDNone = -1,
    CommandIDStandGround = 0,
    CommandIDMove = 1,
    CommandIDWheel = 2,
    CommandIDFlip = 3,
    CommandIDAdvance = 4,
    CommandIDPursue = 5,
    CommandIDForm = 6,
    CommandIDBreak = 7,
    CommandIDDamageOverTime = 8,
    CommandIDBuffExpiry = 9,
    CommandIDUseAbility = 10,
};
