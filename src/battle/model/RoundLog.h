#pragma once

#include <string>
#include <vector>

#include "battle/model/BuffRecord.h"
#include "battle/model/CombatPair.h"
#include "net/realtime/Hashtable.h"

// The kind of one step of a formation command.
enum ReplaySubCommandType : int {
    ReplaySubCommandMoveStart = 0,
    ReplaySubCommandMove = 1,
    ReplaySubCommandStandGroundStart = 2,
    ReplaySubCommandMoveEnd = 3,
    ReplaySubCommandWheelingStart = 4,
    ReplaySubCommandWheelingCancel = 5,
    ReplaySubCommandFlippingStart = 6,
    ReplaySubCommandCombatPairsStart = 7,
    ReplaySubCommandCombatPairsData = 8,
    ReplaySubCommandCombatPairsEnd = 9,
    ReplaySubCommandKillUnitsStart = 10,
    ReplaySubCommandKillUnitsData = 11,
    ReplaySubCommandKillUnitsEnd = 12,
    ReplaySubCommandFormationBreak = 13,
    ReplaySubCommandSeekCancelled = 14,
    ReplaySubCommandJoinStart = 15,
    ReplaySubCommandBreakStart = 16,
    ReplaySubCommandBuffAdd = 17,
    ReplaySubCommandBuffRemove = 18,
    ReplaySubCommandUseAbility = 19,
    ReplaySubCommandUseAbilityCancel = 20,
};

// One step of a command; -1 in the fields its kind does not set.
struct ReplayFormationSubCommand {
    int order = 0;
    int type = 0;  // a ReplaySubCommandType
    int x = -1;
    int y = -1;
    int unitGameID = -1;
    int newFormationID = -1;
    int abilityUserGameID = -1;
    CombatPair combatPair;
    std::vector<int> pathX;
    std::vector<int> pathY;
    bool hasBuff = false;
    BuffRecord buff;  // BuffAdd: the buff to add
    int buffID = -1;
    RT::Hashtable abilityResult;

    bool operator==(const ReplayFormationSubCommand&) const = default;
};

// One formation command of the round, with its steps in play order.
struct ReplayFormationCommand {
    int order = 0;
    int formationID = 0;
    int command = 0;  // a CommandID
    // Target tile; a damage-over-time tick's damage in x; a form command's
    // facing step.
    int x = 0;
    int y = 0;
    int unitGameID = 0;
    int secondUnitGameID = 0;
    std::string abilityName;
    std::vector<ReplayFormationSubCommand> subCommands;

    bool operator==(const ReplayFormationCommand&) const = default;
};

// The server's step-by-step resolution of the last round: commands keyed by
// their play order, each with its steps keyed the same way.
class RoundLog {
public:
    std::vector<ReplayFormationCommand> commands;

    // Commands and steps sorted by their order keys; equal keys keep the
    // table's order. Entries whose key is not an int are skipped (logged).
    static RoundLog read(const RT::Hashtable& table);
    // One step table.
    static ReplayFormationSubCommand readSubCommand(int order, const RT::Hashtable& step);
    static CombatPair readCombatPair(const RT::Hashtable& step);

    bool operator==(const RoundLog&) const = default;
};
