// The match table, the round state, the round log, the orders table and the
// turn replies, from the server's tables to plain records.
#include <gtest/gtest.h>

#include "TableBuilder.h"
#include "battle/model/CommandID.h"
#include "battle/model/MatchReplies.h"
#include "battle/model/MatchTable.h"
#include "battle/model/OrdersTable.h"
#include "battle/model/RoundLog.h"
#include "battle/model/RoundState.h"
#include "engine/testing/Harness.h"

namespace battletest {
namespace {

TEST(MatchTableCodec, WithoutATableEveryValueIsItsDefault) {
    RT::Hashtable parameters;
    // The reply has an int where the match table should be, so the entry exists but is of no use,
    // and reading must fall back to defaults without failing.
    parameters.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<int>(5));
    const MatchTable m = MatchTable::readReply(parameters, 7);
    EXPECT_EQ(m.mapName, "");
    EXPECT_EQ(m.mapWidth, 0);
    EXPECT_TRUE(m.factions.empty());
    EXPECT_EQ(m.roundNumber, 0);
    EXPECT_EQ(m.matchId, 0);
    // Pending is the default: only a true flag in the table says that the reward has been dealt
    // with.
    EXPECT_TRUE(m.isRewardPending());
    EXPECT_TRUE(m.currentRoundState.formations.empty());
    EXPECT_EQ(m.getOwnerFaction(), nullptr);
}

TEST(MatchTableCodec, MapSizesAndGrids) {
    // The harness is needed here to capture the log that is checked after the loop.
    engine::testing::Harness harness;
    MapArray wide(6, 2);  // more x than the map, fewer y
    // Each cell stores its own coordinates as 10 * x + y, so a transposed or shifted read shows up
    // as a wrong number.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 2; ++y) wide.set(x, y, 10 * x + y);
    const struct {
        int width, height, readWidth, readHeight;
    } sizes[] = {{4, 3, 4, 3}, {-1, 3, 0, 3}, {257, 256, 0, 256}, {0, 0, 0, 0}};
    for (const auto& c : sizes) {
        Table t;
        t.i(2, c.width).i(3, c.height).grid(4, wide);
        const MatchTable m = MatchTable::read(t, 1);
        EXPECT_EQ(m.mapWidth, c.readWidth);
        EXPECT_EQ(m.mapHeight, c.readHeight);
        // The grid takes the sizes as they were read and not those of the array: a width rejected
        // to 0 gives an empty grid although the array has six columns.
        EXPECT_EQ(m.heightMap.width(), c.readHeight ? c.readWidth : 0);
    }
    EXPECT_TRUE(harness.logContains("map width 257 is out of range"));

    Table t;
    t.i(2, 4).i(3, 3).grid(4, wide).grid(5, wide).list(15, {1, 2, 3}).s(1, "TestMap");
    const MatchTable m = MatchTable::read(t, 1);
    EXPECT_EQ(m.mapName, "TestMap");
    // Cell (3, 1) holds 10 * 3 + 1 = 31. With the axes swapped the read would fall outside the
    // array, which has only two rows.
    EXPECT_EQ(m.heightMap.get(3, 1), 31);  // x first
    // The map has three rows and the array two, so the missing row is filled with 0.
    EXPECT_EQ(m.heightMap.get(1, 2), 0);   // beyond the array's y
    EXPECT_EQ(m.terrainMap.get(2, 0), 20);
    EXPECT_EQ(m.doodadMap.countPositive(), 0);  // a one-dimensional array is no grid
}

TEST(MatchTableCodec, Factions) {
    Table banner;
    // Keys 102 to 109 hold 2 to 9, which fill the eight banner values in order. Key 110 is one too
    // many and must not appear.
    for (int k = 102; k <= 109; ++k) banner.i(k, k - 100);
    banner.i(110, 99);
    Table mine;
    mine.s(1, "Alice").i(2, 42).b(3, true).list(4, {3}).i(5, 300).i(6, 128).i(7, 5).h(8, banner).i(9, 2).f(10, 0.5f);
    Table computer;
    computer.i(2, 0).i(10, 1);  // hardened as an int: mistyped, reads 0
    Table factions;
    // Faction 2 is added before faction 1, so the checks on m.factions show that the list is not
    // sorted by ID.
    factions.h(2, mine).h(1, computer);
    factions.table.put(RT::KeyObject<RT::nByte>(3), RT::ValueObject<RT::Hashtable>(mine.table));  // not an int key
    Table t;
    t.h(6, factions);

    const MatchTable m = MatchTable::read(t, 42);
    // Three entries went in, but the one under a byte key is skipped: keys must be ints as well as
    // values being of the right type.
    ASSERT_EQ(m.factions.size(), 2u);
    const Faction& a = m.factions[0];
    EXPECT_EQ(a.factionId, 2);  // in the table's order
    EXPECT_EQ(a.name, "Alice");
    // The local player is recognised by key 2, the player ID 42, matching the ID handed to read().
    EXPECT_TRUE(a.isLocalPlayer);
    EXPECT_TRUE(a.latestRoundSeen);
    EXPECT_EQ(a.alliedFactionIds, std::vector<int>{3});
    // 300 does not fit into a byte and keeps its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(a.colour, (engine::Color3B{44, 128, 5}));  // one byte each
    EXPECT_EQ(a.banner.values, (std::array<int, 8>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(a.nation, 2);
    EXPECT_FLOAT_EQ(a.hardenedValue, 0.5f);
    // The owner is a pointer into the table's own list, so it must not be used once that table is
    // gone or its factions change.
    EXPECT_EQ(m.getOwnerFaction(), &a);
    EXPECT_EQ(m.factions[1].factionId, 1);
    EXPECT_FLOAT_EQ(m.factions[1].hardenedValue, 0.0f);
    EXPECT_FALSE(m.factions[1].isLocalPlayer);
    // Player 0 is never the local one, even when the local id is 0.
    EXPECT_FALSE(MatchTable::read(t, 0).factions[1].isLocalPlayer);
}

TEST(MatchTableCodec, OtherEntries) {
    Table chat;
    // The outer keys, 9 and 4, become the message IDs, and the messages stay in the table's order.
    chat.h(9, Table().i(2, 1).s(3, "hello").i(4, 30)).h(4, Table().s(3, "second"));
    Table areas;
    areas.h(1, Table().i(1, 2).i(2, 42).i(3, 5).i(4, 10).i(5, 3)).h(2, Table().i(1, 0).i(2, 42));
    Table pending;
    pending.h(1, Table().i(1, 5).i(2, 1).i(3, 4).i(4, 6).i(5, -1).i(6, -1).s(7, ""))
        .h(2, Table().i(1, 6).i(2, 10).s(7, "AblPilum"))
        .h(4, Table().i(1, 7));
    Table t;
    t.i(7, 2)
        .i(8, 77)
        .i(10, 3)
        .h(11, chat)
        .h(14, pending)
        .h(16, areas)
        .b(17, true)
        .i(18, 4)
        .b(19, true)
        .i(20, 6)
        .i(21, 1)
        .i(22, 3600);
    const MatchTable m = MatchTable::read(t, 42);
    EXPECT_EQ(m.roundNumber, 2);
    EXPECT_EQ(m.matchId, 77);
    EXPECT_EQ(m.matchStatus, 3);
    ASSERT_EQ(m.chat.size(), 2u);
    // The fetch time comes from the clock during reading, so the expected record borrows it from
    // the result and leaves it unchecked.
    EXPECT_EQ(m.chat[0], (ChatMessage{1, "hello", 30, m.chat[0].fetchTime, 9}));
    EXPECT_EQ(m.chat[1].text, "second");
    EXPECT_EQ(m.chat[1].messageId, 4);
    // Entries 1 to the table's size: the entry under 4 is never read.
    ASSERT_EQ(m.pendingOrders.size(), 3u);
    EXPECT_EQ(m.pendingOrders[0], (OrderEntry{5, 1, 4, 6, -1, -1, ""}));
    // Numbers absent from an entry read as 0. This differs from -1, which the first entry holds
    // because it was sent that way.
    EXPECT_EQ(m.pendingOrders[1], (OrderEntry{6, 10, 0, 0, 0, 0, "AblPilum"}));
    EXPECT_EQ(m.pendingOrders[2], (OrderEntry{0, 0, 0, 0, 0, 0, ""}));
    ASSERT_EQ(m.deploymentAreas.size(), 2u);
    // The facing is stored as a number: 3 is south-east.
    EXPECT_EQ(m.deploymentAreas[0], DeploymentArea(42, 2, 5, 10, UnitFacingSouthEast));
    // An area ID of 0 is kept like any other and does not cause the entry to be dropped.
    EXPECT_EQ(m.deploymentAreas[1].areaId, 0);
    EXPECT_TRUE(m.secondBrigadeDeployed);
    EXPECT_EQ(m.deployedDivisionId, 4);
    EXPECT_FALSE(m.isRewardPending());
    EXPECT_EQ(m.unreadChatCount, 6);
    EXPECT_EQ(m.matchType, 1);
    EXPECT_EQ(m.secondsRemaining, 3600);
    // A reward flag of the wrong type leaves the reward pending.
    Table mistyped;
    // The int 1 is not taken as true: the flag counts only when it is stored as a bool.
    mistyped.i(19, 1);
    EXPECT_TRUE(MatchTable::read(mistyped, 42).isRewardPending());
}

// Builds one unit as the server sends it, with health (4) and maximum health (13) as floats and
// the other plain numbers as ints. The round state test below checks it field by field.
Table unitTable() {
    // The ability keys skip 3 on purpose, so the reader's way of counting entries can be seen.
    Table abilities;
    abilities
        .h(1, Table()
                  .i(1, 11)
                  .s(2, "AblPilum")
                  .s(3, "Pilum")
                  .b(5, true)
                  .i(11, 3)
                  .i(12, 2)
                  .i(13, 4)
                  .b(15, true)
                  .i(16, 7)
                  .i(17, 8)
                  .i(22, 1))
        .h(2, Table().s(2, "AblBrace"))
        .h(4, Table().s(2, "AblCharge"));
    Table buffs;
    // The buff sits under key 8 and is still found, so buffs are taken by whatever key they have,
    // unlike abilities, which are counted up from 1. The buff's ID is the 149 inside the entry and
    // not the 8 outside.
    buffs.h(
        8, Table().i(1, 149).s(2, "Webbed").s(3, "Stuck").s(4, "web.png").i(5, 2).b(6, true).i(7, -3).i(8, -1).i(9, 0));
    Table u;
    u.i(1, 3)
        .i(2, 4)
        .i(3, 6)
        .f(4, 9.5f)
        .i(5, 2)
        .i(6, 1)
        .i(8, 12)
        .i(9, 5)
        .i(10, 3)
        .i(11, 4)
        .i(12, 6)
        .f(13, 12.0f)
        .i(14, 1)
        .h(15, abilities)
        .h(16, buffs)
        .i(17, 2)
        .i(18, 21)
        .i(19, 8);
    return u;
}

TEST(RoundStateCodec, FormationsUnitsAbilitiesAndBuffs) {
    Table units;
    units.h(5, unitTable());
    Table formation;
    formation.s(1, "ignored").h(2, units).i(3, 1).i(4, 2).i(5, 6).i(6, 7).i(7, 21);
    Table state;
    state.h(12, formation).h(3, Table());
    // The key is a string, so this formation is skipped and the count below stays at two.
    state.table.put(RT::ValueObject<RT::JString>(RT::JString("x")), RT::ValueObject<RT::Hashtable>(formation.table));

    const RoundState s = RoundState::read(state);
    ASSERT_EQ(s.formations.size(), 2u);
    const RoundStateFormation& f = s.formations[0];
    // Formation 12 was added first and comes first, although its ID is larger than 3.
    EXPECT_EQ(f.formationID, 12);
    EXPECT_EQ(f.action, 1);
    EXPECT_EQ(f.order, 2);
    EXPECT_EQ(f.targetX, 6);
    EXPECT_EQ(f.targetY, 7);
    EXPECT_EQ(f.targetUnitGameID, 21);
    ASSERT_EQ(f.units.size(), 1u);
    const RoundStateUnit& u = f.units[0];
    EXPECT_EQ(u.unitDataID, 3);
    EXPECT_EQ(std::pair(u.x, u.y), std::pair(4, 6));
    EXPECT_FLOAT_EQ(u.health, 9.5f);
    EXPECT_EQ(u.factionID, 2);
    EXPECT_EQ(u.facing, 1);
    EXPECT_EQ(u.value8, 12);
    EXPECT_EQ(u.initiativeTieBreak, 5);
    EXPECT_EQ(u.maxFormationSize, 3);
    EXPECT_EQ(u.movement, 4);
    EXPECT_EQ(u.initiative, 6);
    EXPECT_FLOAT_EQ(u.maxHealth, 12.0f);
    EXPECT_EQ(u.range, 1);
    EXPECT_EQ(u.deploymentIndex, 2);
    EXPECT_EQ(u.gameID, 21);
    EXPECT_EQ(u.attachmentID, 8);
    // Abilities 1 to n: keys 1, 2 and 4 read as entries 1, 2 and an empty 3.
    ASSERT_EQ(u.abilities.size(), 3u);
    const RoundStateAbility& a = u.abilities[0];
    EXPECT_EQ(a.abilityID, 11);
    EXPECT_EQ(a.className, "AblPilum");
    EXPECT_EQ(a.displayName, "Pilum");
    EXPECT_TRUE(a.flags[0]);
    EXPECT_EQ(a.cooldownRounds, 3);
    EXPECT_EQ(a.minFormationSize, 2);
    EXPECT_EQ(a.range, 4);
    EXPECT_TRUE(a.requiresAllUnits);
    EXPECT_EQ(a.primaryValue, 7);
    EXPECT_EQ(a.secondaryValue, 8);
    EXPECT_EQ(a.cooldownRemaining, 1);
    EXPECT_EQ(u.abilities[1].className, "AblBrace");
    EXPECT_EQ(u.abilities[2].className, "");
    // Buff keys: 7 initiative, 8 movement.
    ASSERT_EQ(u.buffs.size(), 1u);
    EXPECT_EQ(u.buffs[0], (BuffRecord{149, 0, 2, "web.png", "Webbed", "Stuck", true, -3, -1}));
    // An empty table is still a formation, one without units, and it is not dropped.
    EXPECT_TRUE(s.formations[1].units.empty());

    // Mistyped values read as their defaults.
    Table wrong;
    // Health as an int, the faction as a string and movement as a float: each could be converted,
    // but the reader demands the exact type and gives 0 instead.
    wrong.i(4, 9).s(5, "2").f(11, 4.0f);
    const RoundStateUnit w = RoundState::read(Table().h(1, Table().h(2, Table().h(1, wrong)))).formations[0].units[0];
    EXPECT_FLOAT_EQ(w.health, 0.0f);
    EXPECT_EQ(w.factionID, 0);
    EXPECT_EQ(w.movement, 0);
}

// Starts a step of the given kind, stored under key 0, so that a test can chain on only the
// entries this kind uses.
Table step(int kind) { return std::move(Table().i(0, kind)); }

TEST(RoundLogCodec, CommandsAndStepsInPlayOrder) {
    Table steps;
    // The steps go in as 3, 1, 2 and must come out as 1, 2, 3, since a replay plays them in the
    // order of the list.
    steps.h(3, step(ReplaySubCommandMoveEnd))
        .h(1, step(ReplaySubCommandMoveStart))
        .h(2, step(ReplaySubCommandMove).i(1, 4).i(2, 5));
    Table log;
    log.h(3, Table().i(1, 30).i(2, CommandIDMove))
        .h(1, Table().i(1, 10).i(2, CommandIDMove).h(3, steps).i(4, 4).i(5, 5).i(6, 9).i(7, 8).s(8, "x"))
        .h(2, Table().i(1, 20).i(2, CommandIDStandGround))
        .h(-7, Table().i(1, 21));
    const RoundLog r = RoundLog::read(log);
    ASSERT_EQ(r.commands.size(), 4u);
    // Commands are sorted by key as numbers, so -7 comes before 1.
    EXPECT_EQ(r.commands[0].formationID, 21);
    EXPECT_EQ(r.commands[1].formationID, 10);
    EXPECT_EQ(r.commands[2].formationID, 20);
    EXPECT_EQ(r.commands[3].formationID, 30);
    const ReplayFormationCommand& c = r.commands[1];
    // The key itself is kept as the command's order.
    EXPECT_EQ(c.order, 1);
    EXPECT_EQ(c.x, 4);
    EXPECT_EQ(c.unitGameID, 9);
    EXPECT_EQ(c.secondUnitGameID, 8);
    EXPECT_EQ(c.abilityName, "x");
    ASSERT_EQ(c.subCommands.size(), 3u);
    EXPECT_EQ(c.subCommands[0].type, ReplaySubCommandMoveStart);
    EXPECT_EQ(c.subCommands[1].type, ReplaySubCommandMove);
    EXPECT_EQ(std::pair(c.subCommands[1].x, c.subCommands[1].y), std::pair(4, 5));
    EXPECT_EQ(c.subCommands[2].type, ReplaySubCommandMoveEnd);
    // A step without a position holds -1, which cannot be confused with the tile at 0.
    EXPECT_EQ(c.subCommands[2].x, -1);
    EXPECT_TRUE(r.commands[0].subCommands.empty());  // no key 3

    // Equal order keys keep the table's order.
    Table same;
    same.h(1, Table().i(1, 1)).h(2, Table().i(1, 2));
    Table sameSteps;
    sameSteps.h(5, step(ReplaySubCommandMoveEnd)).h(4, step(ReplaySubCommandMoveStart));
    RoundLog twice = RoundLog::read(Table().h(2, Table().i(1, 7).h(3, sameSteps)).h(1, Table().i(1, 6)));
    EXPECT_EQ(twice.commands[0].formationID, 6);
    EXPECT_EQ(twice.commands[1].subCommands[0].order, 4);
}

TEST(RoundLogCodec, StepKinds) {
    Table path;
    // Three entries are present, so keys 1 to 3 are read: key 3 is absent and gives (0, 0), and
    // the point (9, 9) under 4 is not reached.
    path.h(1, Table().i(1, 2).i(2, 3)).h(2, Table().i(1, 2).i(2, 4)).h(4, Table().i(1, 9).i(2, 9));
    const ReplayFormationSubCommand move = RoundLog::readSubCommand(1, step(ReplaySubCommandMoveStart).h(17, path));
    EXPECT_EQ(move.pathX, (std::vector<int>{2, 2, 0}));  // entries 1, 2 and an absent 3
    EXPECT_EQ(move.pathY, (std::vector<int>{3, 4, 0}));

    const ReplayFormationSubCommand buff = RoundLog::readSubCommand(2, step(ReplaySubCommandBuffAdd)
                                                                           .i(27, 21)
                                                                           .i(18, 150)
                                                                           .i(23, 1)
                                                                           .i(19, 3)
                                                                           .s(24, "i.png")
                                                                           .s(25, "T")
                                                                           .s(26, "D")
                                                                           .i(20, 5)
                                                                           .i(21, -2)
                                                                           .i(22, 4));
    // hasBuff tells a step that carries a full buff record from one that only names a buff by its
    // ID, as the removal below does.
    EXPECT_TRUE(buff.hasBuff);
    EXPECT_EQ(buff.unitGameID, 21);
    EXPECT_EQ(buff.buffID, 150);
    // Stun from an int; key 21 movement, 22 initiative.
    EXPECT_EQ(buff.buff, (BuffRecord{150, 1, 3, "i.png", "T", "D", true, 4, -2}));

    const ReplayFormationSubCommand removal =
        RoundLog::readSubCommand(3, step(ReplaySubCommandBuffRemove).i(27, 5).i(18, 11));
    EXPECT_FALSE(removal.hasBuff);
    EXPECT_EQ(std::pair(removal.unitGameID, removal.buffID), std::pair(5, 11));

    const ReplayFormationSubCommand kill = RoundLog::readSubCommand(4, step(ReplaySubCommandKillUnitsData).i(16, 3));
    // The unit comes from key 16 here and from 27 for buffs, yet both end up in unitGameID; the
    // step's kind decides which key is read.
    EXPECT_EQ(kill.unitGameID, 3);
    const ReplayFormationSubCommand split =
        RoundLog::readSubCommand(5, step(ReplaySubCommandFormationBreak).i(14, -2).i(15, 4));
    // The ID of a formation created by a split may be negative and is passed on unchanged.
    EXPECT_EQ(std::pair(split.newFormationID, split.unitGameID), std::pair(-2, 4));

    Table result;
    result.i(7, -5);
    const ReplayFormationSubCommand use =
        RoundLog::readSubCommand(6, step(ReplaySubCommandUseAbility).i(32, 9).h(31, result));
    EXPECT_EQ(use.abilityUserGameID, 9);
    // The ability's result is kept as the raw table and not decoded at this stage.
    EXPECT_EQ(use.abilityResult, result.table);
    // Kinds past 19 keep their kind and read nothing.
    const ReplayFormationSubCommand later = RoundLog::readSubCommand(7, step(25).i(32, 9).i(1, 4));
    EXPECT_EQ(later.type, 25);
    EXPECT_EQ(later.abilityUserGameID, -1);
    EXPECT_EQ(later.x, -1);
}

TEST(RoundLogCodec, CombatPairs) {
    Table shown;
    // These lists count from 0, unlike the orders and abilities, which count from 1. Three entries
    // mean keys 0, 1 and 2 are read: 2 is absent and gives an empty name, and the one under 3 is
    // left out.
    shown.s(0, "AblCharge").s(1, "AblBrace").s(3, "never");
    // The three flags, keys 7, 10 and 11, are sent as ints, with any distinction between 0 and 1
    // read as false and true below.
    Table full = step(ReplaySubCommandCombatPairsData);
    full.i(3, 1)
        .i(4, 2)
        .i(5, 4)
        .i(6, 1)
        .i(7, 1)
        .i(8, 0x22)
        .i(9, 2)
        .i(10, 1)
        .i(11, 0)
        .i(12, 6)
        .i(13, 3)
        .h(28, shown)
        .h(29, Table().s(0, "AblShieldBlock"))
        .s(30, "AblCharge");
    const CombatPair p = RoundLog::readSubCommand(1, full).combatPair;
    EXPECT_EQ(std::pair(p.attackerGameId, p.defenderGameId), std::pair(1, 2));
    EXPECT_EQ(p.orderingValue, 4);
    EXPECT_EQ(p.abilitySide, 1);
    EXPECT_TRUE(p.oneSided);
    // The status is kept as the whole number sent, with no part of it split off here.
    EXPECT_EQ(p.defenderStatus, 0x22);
    EXPECT_EQ(p.flank, 2);
    EXPECT_TRUE(p.heavyHitOnDefender);
    EXPECT_FALSE(p.heavyHitOnAttacker);
    EXPECT_EQ(p.damageToDefender, 6);
    EXPECT_EQ(p.damageToAttacker, 3);
    EXPECT_EQ(p.attackerAbilitiesShown, (std::vector<std::string>{"AblCharge", "AblBrace", ""}));
    EXPECT_EQ(p.defenderAbilitiesShown, std::vector<std::string>{"AblShieldBlock"});
    EXPECT_EQ(p.abilityName, "AblCharge");

    // Side 3: fixed values whatever else the step holds.
    full.i(6, 3);
    const CombatPair hidden = RoundLog::readSubCommand(1, full).combatPair;
    EXPECT_EQ(std::pair(hidden.attackerGameId, hidden.defenderGameId), std::pair(1, 2));
    EXPECT_EQ(hidden.orderingValue, -1);
    EXPECT_EQ(hidden.abilitySide, 3);
    EXPECT_TRUE(hidden.oneSided);
    EXPECT_EQ(hidden.defenderStatus, -1);
    EXPECT_EQ(hidden.flank, -1);
    EXPECT_TRUE(hidden.heavyHitOnDefender);
    // Key 11 still holds 0, yet the flag reads true: side 3 sets both heavy hits regardless of the
    // table.
    EXPECT_TRUE(hidden.heavyHitOnAttacker);
    EXPECT_EQ(hidden.damageToDefender, -1);
    EXPECT_EQ(hidden.damageToAttacker, -1);
    EXPECT_EQ(hidden.abilityName, "");
    EXPECT_TRUE(hidden.attackerAbilitiesShown.empty());

    // Without key 6 the side reads 0, the attacker's; a pair not from a log holds 2.
    EXPECT_EQ(RoundLog::readSubCommand(1, step(ReplaySubCommandCombatPairsData)).combatPair.abilitySide, 0);
    EXPECT_EQ(CombatPair().abilitySide, 2);
    EXPECT_EQ(CombatPair().orderingValue, 1);
}

TEST(OrdersTableCodec, WritesEntriesOneToN) {
    // One order uses no target and no ability, the other uses a tile and an ability, so both
    // filled and unused fields are written.
    const std::vector<OrderEntry> entries = {{4, CommandIDFlip, -1, -1, -1, -1, ""},
                                             {5, CommandIDUseAbility, 3, 2, -1, -1, "AblBombard"}};
    const RT::Hashtable t = OrdersTable::write(entries);
    ASSERT_EQ(t.size(), 2u);
    const RT::Hashtable& second = BattleTable::tableAt(t, 2);
    // All seven fields are written even when unused, so -1 and empty text are sent and not left
    // out. That matters because an absent number would be read back as 0.
    EXPECT_EQ(second.size(), 7u);
    EXPECT_EQ(BattleTable::intAt(second, 1), 5);
    EXPECT_EQ(BattleTable::intAt(second, 2), 10);
    EXPECT_EQ(BattleTable::intAt(second, 5), -1);
    EXPECT_EQ(BattleTable::stringAt(second, 7), "AblBombard");
    // Reading back what was written must give equal entries in the same order, which ties the keys
    // of both directions together.
    EXPECT_EQ(OrdersTable::read(t), entries);
    EXPECT_TRUE(OrdersTable::read(RT::Hashtable()).empty());
}

TEST(TurnReplies, ReadTheirParameters) {
    Table turn;
    // The current state has one formation and the previous one has two, so mixing up keys 2 and 3
    // would show in the counts.
    turn.i(1, 4)
        .h(2, Table().h(3, Table()))
        .h(3, Table().h(1, Table()).h(2, Table()))
        .h(4, Table().h(1, Table().i(1, 3)))
        .i(5, 2)
        .i(6, 86400);
    // A turn reply is looked up under parameter 105 and a status reply under 103, as the checks
    // below show.
    const TurnReply r = TurnReply::read(turn.asParameter(105));
    EXPECT_EQ(r.matchStatus, 4);
    EXPECT_EQ(r.currentRoundState.formations.size(), 1u);
    EXPECT_EQ(r.previousRoundState.formations.size(), 2u);
    ASSERT_EQ(r.roundLog.commands.size(), 1u);
    EXPECT_EQ(r.roundLog.commands[0].formationID, 3);
    EXPECT_EQ(r.unreadChatCount, 2);
    EXPECT_EQ(r.secondsRemaining, 86400);
    // Under the wrong key: nothing.
    EXPECT_EQ(TurnReply::read(turn.asParameter(103)).matchStatus, 0);

    EXPECT_EQ(StatusReply::read(Table().i(1, 6).asParameter(103)).matchStatus, 6);
    // The text "6" is not parsed into a number; a value of the wrong type gives the default 0.
    EXPECT_EQ(StatusReply::read(Table().s(1, "6").asParameter(103)).matchStatus, 0);
}

}  // namespace
}  // namespace battletest
