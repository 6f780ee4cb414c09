// The board built from a match's map and from a round state, and the orders
// table built from the board's orders.
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/model/Ability.h"
#include "battle/model/CommandID.h"
#include "battle/model/MatchTable.h"
#include "battle/model/RoundState.h"

namespace battletest {
namespace {

using Tiles = std::vector<std::pair<int, int>>;

// Health 8 lies below its maximum of 10, so a load that took the wrong one of the two would show
// in the first test.
RoundStateUnit unitState(int gameID, int kind, int faction, int x, int y) {
    RoundStateUnit u;
    u.gameID = gameID;
    u.unitDataID = kind;
    u.factionID = faction;
    u.x = x;
    u.y = y;
    u.health = 8;
    u.maxHealth = 10;
    u.maxFormationSize = 3;
    u.movement = 4;
    u.initiative = 5;
    u.range = 1;
    return u;
}

RoundStateFormation formationState(int id, std::vector<RoundStateUnit> units) {
    RoundStateFormation f;
    f.formationID = id;
    f.units = std::move(units);
    return f;
}

class RoundStateLoad : public BoardTest {};

// The kind decides whether a unit is built at all: kind 77 is unknown, so unit 9 is dropped and
// four of the five records become units. An unknown faction does not stop a unit, which is then
// built with a null Faction.
TEST_F(RoundStateLoad, BuildsFormationsUnitsAndOccupancy) {
    RoundState state;
    RoundStateUnit beast = unitState(5, kSwarm, 2, 4, 6);
    beast.facing = 2;
    RoundStateUnit a = unitState(1, kInfantry, 1, 2, 2);
    RoundStateAbility pilum;
    pilum.className = "AblPilum";
    pilum.range = 3;
    pilum.cooldownRemaining = 1;
    RoundStateAbility unknown;
    unknown.className = "AblNope";
    // One of these three records becomes an ability. An unknown class name and a default record
    // are passed over without stopping the load.
    a.abilities = {pilum, unknown, RoundStateAbility()};
    a.buffs = {BuffRecord{11, 1, 1, "", "", "", false, 0, 0}};
    RoundStateUnit b = unitState(2, kInfantry, 1, 3, 2);
    RoundStateUnit stray = unitState(9, 77, 1, 0, 0);        // no such kind
    RoundStateUnit lost = unitState(3, kInfantry, 9, 7, 7);  // no such faction
    state.formations = {formationState(10, {a, b, stray}), formationState(20, {beast}), formationState(30, {lost})};
    // A formation's units move in step. Unit 1 stands on (2, 2) and the target is (2, 1), a shift
    // of (0, -1), so unit 2 on (3, 2) gets the destination (3, 1).
    state.formations[0].action = FormationActionMove;
    state.formations[0].targetX = 2;
    state.formations[0].targetY = 1;
    state.formations[0].targetUnitGameID = 5;
    state.formations[1].targetUnitGameID = 44;  // nobody

    // One temporary id is drawn before the load. The load starts the count again, so the next draw
    // gives -2, which is also the first id the orders test draws.
    board().getNextTempFormationID();
    board().reloadRoundData(state);
    ASSERT_EQ(board().getFormationArray().size(), 3u);
    ASSERT_EQ(board().getUnitArray().size(), 4u);
    Formation* line = board().getFormationWithID(10);
    ASSERT_EQ(line->getUnitCount(), 2u);
    EXPECT_EQ(line->action, FormationActionMove);
    EXPECT_EQ(line->prevAction, FormationActionMove);
    // The target comes as a game id and ends as a pointer. Unit 5 belongs to a formation later in
    // the list, so this holds only if targets are looked up after that formation's units exist.
    EXPECT_EQ(line->targetUnit, board().getUnitWithGameID(5));
    EXPECT_EQ(board().getFormationWithID(20)->targetUnit, nullptr);
    EXPECT_EQ(line->getUnits()[1]->getDestinationX(), 3);
    EXPECT_EQ(line->getUnits()[1]->getDestinationY(), 1);
    EXPECT_EQ(board().getNextTempFormationID(), -2);

    Unit* first = board().getUnitWithGameID(1);
    ASSERT_EQ(first->getAbilities().size(), 1u);
    EXPECT_EQ(first->getAbilities()[0]->className, "AblPilum");
    EXPECT_EQ(first->getAbilities()[0]->range, 3);
    EXPECT_EQ(first->getAbilities()[0]->owner, first);
    EXPECT_EQ(line->getActiveAbilityCooldown("AblPilum"), 1);
    ASSERT_NE(first->getBuff(11), nullptr);
    EXPECT_FLOAT_EQ(first->getHealth(), 8);
    EXPECT_EQ(board().getUnitWithGameID(5)->getFacing(), UnitFacingSouthWest);

    // The swarm's block, and the faction id of a faction that is not there.
    EXPECT_EQ(marked(board().getOccupancyMap(), 2), (Tiles{{4, 6}, {4, 7}, {5, 6}, {5, 7}}));
    // The tile keeps the faction number of the unit's record, although the unit itself has no
    // Faction.
    EXPECT_EQ(board().factionIDAt(7, 7), 9);
    EXPECT_EQ(board().getUnitWithGameID(3)->getFaction(), nullptr);

    // A second load replaces everything.
    board().reloadRoundData(RoundState());
    EXPECT_TRUE(board().getFormationArray().empty());
    EXPECT_TRUE(board().getUnitArray().empty());
    EXPECT_EQ(board().getOccupancyMap().countPositive(), 0);
}

TEST_F(RoundStateLoad, HardenedBuffsAndDeployment) {
    // A hardened value on the faction gives its unit an extra buff during the load. It is set on
    // faction 1 only, and faction 2's unit ends with no buffs.
    faction(1)->hardenedValue = 0.5f;
    RoundStateUnit waiting = unitState(1, kInfantry, 1, 1, 1);
    waiting.deploymentIndex = 2;
    waiting.buffs = {BuffRecord{3, 0, 1, "", "", "", false, 0, 0}};
    RoundStateUnit other = unitState(2, kInfantry, 2, 5, 5);
    other.deploymentIndex = 2;
    RoundState state;
    state.formations = {formationState(1, {waiting}), formationState(2, {other})};
    // The entry {1, 2} fits the first unit, whose deployment index goes from 2 to 0 and which is
    // shown. The second has the same index but another faction, formation and game id, so it keeps
    // its 2 and stays hidden.
    board().preDeploy = {{1, 2}};
    board().reloadRoundData(state);
    Unit* shown = board().getUnitWithGameID(1);
    EXPECT_EQ(shown->deploymentIndex, 0);
    EXPECT_TRUE(shown->isVisible());
    ASSERT_EQ(shown->getBuffs().size(), 2u);
    EXPECT_EQ(shown->getBuffs()[1]->buffId, 9999);  // after its own buffs
    Unit* hidden = board().getUnitWithGameID(2);
    EXPECT_EQ(hidden->deploymentIndex, 2);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(hidden->getBuffs().size(), 0u);
}

TEST_F(RoundStateLoad, TheMapOfAMatch) {
    MatchTable match;
    match.mapWidth = 20;
    match.mapHeight = 20;
    match.heightMap = MapArray(20, 20);
    match.heightMap.set(3, 4, 2);
    Faction mine;
    mine.factionId = 1;
    mine.playerId = 42;
    Faction theirs;
    theirs.factionId = 2;
    theirs.playerId = 43;
    match.factions = {mine, theirs};
    // An area gives owner, area id, x, y and facing, and covers 32 tiles whose shape turns with
    // the facing. South-east from (5, 10) covers x 5 to 8 and y 10 to 17; north-east from (0, 0)
    // covers x 0 to 7 and y 0 to 3. The mark is the faction id found through the owner's player
    // id.
    match.deploymentAreas = {DeploymentArea(42, 2, 5, 10, UnitFacingSouthEast),
                             DeploymentArea(43, 0, 0, 0, UnitFacingNorthEast),
                             DeploymentArea(99, 3, 10, 0, UnitFacingNorthEast)};
    board().loadMap(match);
    EXPECT_EQ(board().getMapWidth(), 20);
    EXPECT_EQ(board().heightAt(3, 4), 2);
    // Keeping an area and marking its tiles are separate steps: id 3 is kept although its owner,
    // 99, marks nothing.
    ASSERT_EQ(board().getDeploymentAreas().size(), 2u);  // id 0 is not kept
    const MapArray& d = board().getDeploymentMapArray();
    EXPECT_EQ(marked(d, 1).size(), 32u);
    EXPECT_EQ(d.get(5, 10), 1);
    EXPECT_EQ(d.get(8, 17), 1);
    EXPECT_EQ(d.get(9, 10), 0);
    EXPECT_EQ(marked(d, 2).size(), 32u);  // id 0 still marks its 8 x 4 tiles
    EXPECT_EQ(d.get(7, 3), 2);
    EXPECT_EQ(d.get(10, 0), 0);  // an owner without a faction marks nothing
    // The areas are the same as before, so the match type alone leaves the map unmarked, and the
    // marks of the first load are gone.
    match.matchType = 3;
    board().loadMap(match);
    EXPECT_EQ(board().getDeploymentMapArray().countPositive(), 0);
}

// Pre-commands come first and ordered formations after them, each group in its list's order, which
// gives 3 + 3 entries.
TEST_F(RoundStateLoad, OrdersTableFromTheBoard) {
    Formation* flipper = makeFormation(kInfantry, 1, {{1, 1}});
    Formation* mover = makeFormation(kInfantry, 1, {{3, 3}});
    Formation* bombard = makeFormation(kInfantry, 1, {{5, 5}});
    Formation* chaser = makeFormation(kInfantry, 1, {{6, 1}});
    Unit* joiner = makeUnit(kInfantry, 1, 2, 1);
    FormationPreCommand flip;
    flip.formationID = flipper->getFormationID();
    flip.type = FormationPreCommand::kFlip;
    FormationPreCommand form;
    form.formationID = flipper->getFormationID();
    form.type = FormationPreCommand::kForm;
    form.firstUnit = joiner;
    form.facing = UnitFacingSouthEast;
    FormationPreCommand split;
    split.formationID = 9;
    split.type = FormationPreCommand::kBreak;
    // A break has no tile, so the ids of the two new formations take the places where a move has
    // its x and y.
    split.firstNewFormationID = board().getNextTempFormationID();
    split.secondNewFormationID = board().getNextTempFormationID();
    board().getPreCommands() = {flip, form, split};
    mover->action = FormationActionMove;
    mover->x = 3;
    mover->y = 1;
    bombard->action = FormationActionUseAbility;
    bombard->x = 7;
    bombard->y = 6;
    bombard->abilityName = "AblBombard";
    // With no action set, the standing order decides the command and the tile stays (-1, -1).
    chaser->order = FormationOrderPursue;
    board().getOrderedFormations() = {mover, bombard, chaser};

    const std::vector<OrderEntry> orders = board().buildOrders();
    ASSERT_EQ(orders.size(), 6u);
    EXPECT_EQ(orders[0], (OrderEntry{flipper->getFormationID(), CommandIDFlip, -1, -1, -1, -1, ""}));
    EXPECT_EQ(orders[1], (OrderEntry{flipper->getFormationID(), CommandIDForm, 1, 0, joiner->gameID, -1, ""}));
    EXPECT_EQ(orders[2], (OrderEntry{9, CommandIDBreak, -2, -3, -1, -1, ""}));
    EXPECT_EQ(orders[3], (OrderEntry{mover->getFormationID(), CommandIDMove, 3, 1, -1, -1, ""}));
    EXPECT_EQ(orders[4], (OrderEntry{bombard->getFormationID(), CommandIDUseAbility, 7, 6, -1, -1, "AblBombard"}));
    EXPECT_EQ(orders[5], (OrderEntry{chaser->getFormationID(), CommandIDPursue, -1, -1, -1, -1, ""}));

    // An action goes before the standing order: wheel with stand ground gives a wheel. The order
    // counts only when the action is none, so the unknown action 9 gives no command rather than
    // stand ground.
    const struct {
        FormationAction action;
        FormationOrder order;
        int command;
    } kinds[] = {
        {FormationActionNone, FormationOrderStandGround, CommandIDStandGround},
        {FormationActionNone, FormationOrderAdvance, CommandIDAdvance},
        {FormationActionWheel, FormationOrderStandGround, CommandIDWheel},
        {FormationActionNone, static_cast<FormationOrder>(7), CommandIDNone},
        {static_cast<FormationAction>(9), FormationOrderStandGround, CommandIDNone},
    };
    for (const auto& k : kinds) {
        mover->action = k.action;
        mover->order = k.order;
        EXPECT_EQ(BattleBoard::orderForFormation(*mover).command, k.command);
    }
    FormationPreCommand odd;
    odd.type = 5;
    EXPECT_EQ(BattleBoard::orderForPreCommand(odd).command, CommandIDNone);
}

}  // namespace
}  // namespace battletest
