// The formation's membership, orders and maps, the wheel and the displays.
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/model/AbilityActiveTargetSelf.h"
#include "battle/model/AbilityActiveTargetTile.h"
#include "battle/model/FormationFake.h"
#include "battle/model/MapArray.h"

namespace battletest {
namespace {

using Tiles = std::vector<std::pair<int, int>>;

// Keeps the formation's own unit order, so comparing the result with a list checks which unit
// stands first as well as which tiles are held.
Tiles tilesOf(const Formation* f) {
    Tiles out;
    for (const Unit* u : f->getUnits()) out.emplace_back(u->getX(), u->getY());
    return out;
}

class FormationRules : public BoardTest {};

// Each refused unit fails on one point while the others are met: otherKind and foe both stand next
// to (3, 3), far is of the right kind and side but two tiles away, and diagonal touches only at a
// corner.
TEST_F(FormationRules, TakingInUnits) {
    Formation* f = makeFormation(kInfantry, 1, {{3, 3}});
    Unit* member = f->getAnchor();
    Unit* otherKind = makeUnit(kPolearm, 1, 3, 2);
    Unit* foe = makeUnit(kInfantry, 2, 2, 3);
    Unit* far = makeUnit(kInfantry, 1, 5, 3);
    Unit* diagonal = makeUnit(kInfantry, 1, 4, 4);
    Unit* next = makeUnit(kInfantry, 1, 4, 3);
    EXPECT_FALSE(f->canAddUnit(member));
    EXPECT_FALSE(f->canAddUnit(otherKind));
    EXPECT_FALSE(f->canAddUnit(foe));
    EXPECT_FALSE(f->canAddUnit(far));
    EXPECT_FALSE(f->canAddUnit(diagonal));
    ASSERT_TRUE(f->addUnit(next));
    // With two, only the tiles in line at either end.
    Unit* beside = makeUnit(kInfantry, 1, 3, 4);
    // Shares (2, 3) with foe and is still accepted below, so canAddUnit does not ask whether
    // another unit stands on the tile.
    Unit* before = makeUnit(kInfantry, 1, 2, 3);
    EXPECT_FALSE(f->canAddUnit(beside));
    EXPECT_TRUE(f->canAddUnit(before));
    board().getHeightMap().set(2, 3, 2);  // two levels above its neighbour
    EXPECT_FALSE(f->canAddUnit(before));
    // A difference of one level is allowed: the height stays at 1 when addUnit succeeds below, so
    // the next refusal comes from the size limit alone.
    board().getHeightMap().set(2, 3, 1);
    // The limit of the joining unit counts too. With it the line would have three units, which is
    // over 2 and just within 3.
    before->maxFormationSize = 2;
    EXPECT_FALSE(f->canAddUnit(before));
    before->maxFormationSize = 3;
    ASSERT_TRUE(f->addUnit(before));
    EXPECT_EQ(tilesOf(f), (Tiles{{2, 3}, {3, 3}, {4, 3}}));  // it came in before the anchor
    EXPECT_EQ(before->getFormation(), f);
    // A unit that has a formation stays where it is.
    Formation* h = makeFormation(kInfantry, 1, {{0, 0}});
    Formation* g = makeFormation(kInfantry, 1, {{1, 0}});
    // canAddUnit looks past the unit's present formation and addUnit does not, so a true answer
    // here is no promise that addUnit will succeed.
    EXPECT_TRUE(h->canAddUnit(g->getAnchor()));
    EXPECT_FALSE(h->addUnit(g->getAnchor()));
    // Nothing joins a swarm.
    Formation* beast = makeFormation(kSwarm, 1, {{0, 6}});
    // A swarm covers two by two tiles, so the one at (0, 6) reaches x = 1 and the newcomer at (2,
    // 6) touches it. Distance is not what keeps it out.
    EXPECT_FALSE(beast->canAddUnit(makeUnit(kSwarm, 1, 2, 6)));
}

// The anchor is the left-hand end as the line looks forward, with y growing downwards: lowest x
// facing north-east, highest x south-west, highest y north-west, lowest y south-east. Code that
// turns a line must keep this order, since orders and wheels are worked out from the anchor.
TEST_F(FormationRules, TheAnchorFollowsTheFacing) {
    const struct {
        UnitFacing facing;
        Tiles tiles, expected;
    } cases[] = {
        {UnitFacingNorthEast, {{4, 4}, {3, 4}}, {{3, 4}, {4, 4}}},
        {UnitFacingSouthWest, {{3, 4}, {4, 4}}, {{4, 4}, {3, 4}}},
        {UnitFacingNorthWest, {{4, 3}, {4, 4}}, {{4, 4}, {4, 3}}},
        {UnitFacingSouthEast, {{4, 4}, {4, 3}}, {{4, 3}, {4, 4}}},
    };
    for (const auto& c : cases) {
        BattleBoard& b = board();
        Formation* f = Formation::create(&b, 50);
        b.addFormation(f);
        // Units go in opposite to the expected order, so a formation that merely appended them
        // would fail in all four cases.
        for (const auto& [x, y] : c.tiles) f->addUnit(makeUnit(kInfantry, 1, x, y, c.facing));
        EXPECT_EQ(tilesOf(f), c.expected) << c.facing;
        // Loops over a copy because removeUnit changes the list that is being walked.
        for (Unit* u : std::vector<Unit*>(f->getUnits())) f->removeUnit(u);
    }
}

TEST_F(FormationRules, RemovingTheMiddleSplitsTheLine) {
    Formation* f = makeFormation(kInfantry, 1, {{2, 3}, {3, 3}, {4, 3}});
    // Fetched before the removal, because afterwards f no longer holds this unit.
    Unit* third = f->getUnits()[2];
    f->removeUnit(f->getUnits()[1]);
    EXPECT_EQ(tilesOf(f), (Tiles{{2, 3}}));
    ASSERT_NE(third->getFormation(), nullptr);
    // The split-off unit gets a formation of its own with the id -1, so it cannot be told from
    // other split-offs by id.
    EXPECT_EQ(third->getFormation()->getFormationID(), -1);
    EXPECT_EQ(board().getFormationArray().size(), 2u);

    // A dead third unit is dropped, not split off.
    Formation* g = makeFormation(kInfantry, 1, {{2, 6}, {3, 6}, {4, 6}});
    Unit* dead = g->getUnits()[2];
    dead->setHealth(0);
    g->removeUnit(g->getUnits()[1]);
    EXPECT_EQ(dead->getFormation(), nullptr);
    // Two formations from the first split plus g make 3; a split here would have made 4.
    EXPECT_EQ(board().getFormationArray().size(), 3u);

    // Dead units leave third first, so a line without its last unit never splits.
    Formation* h = makeFormation(kInfantry, 1, {{2, 0}, {3, 0}, {4, 0}});
    h->getUnits()[2]->setHealth(0);
    h->getUnits()[1]->setHealth(0);
    h->removeDeadUnits();
    EXPECT_EQ(tilesOf(h), (Tiles{{2, 0}}));
    EXPECT_EQ(board().getFormationArray().size(), 4u);
}

// Higher initiative moves first and the higher tie-break decides between equals. Being stunned
// outweighs both, so the formation with 9 and 9 still comes last.
TEST_F(FormationRules, InitiativeOrder) {
    auto formationWith = [&](int x, int initiative, int tieBreak, bool stunned) {
        Formation* f = makeFormation(kInfantry, 1, {{x, 0}});
        f->getAnchor()->initiative = initiative;
        f->getAnchor()->initiativeTieBreak = tieBreak;
        if (stunned) giveBuff(f->getAnchor(), 30, 0, 0, true);
        return f;
    };
    Formation* slow = formationWith(0, 2, 0, false);
    Formation* fastLow = formationWith(2, 5, 1, false);
    Formation* fastHigh = formationWith(4, 5, 3, false);
    Formation* stunned = formationWith(6, 9, 9, true);
    EXPECT_TRUE(Formation::compareByInitiative(fastHigh, fastLow));
    EXPECT_FALSE(Formation::compareByInitiative(fastLow, fastHigh));
    // Comparing a formation with itself must give false, as a standard sort requires of its
    // comparison.
    EXPECT_FALSE(Formation::compareByInitiative(fastLow, fastLow));
    EXPECT_TRUE(Formation::compareByInitiative(slow, stunned));
    EXPECT_FALSE(Formation::compareByInitiative(stunned, slow));
    board().updateUnitsMoveOrder();
    EXPECT_EQ(board().getFormationArray(), (std::vector<Formation*>{fastHigh, fastLow, slow, stunned}));
}

TEST_F(FormationRules, ChangesAndDestinations) {
    Formation* f = makeFormation(kInfantry, 1, {{2, 4}, {3, 4}});
    EXPECT_FALSE(f->hasActionsAndOrdersChanged());
    f->action = FormationActionMove;
    EXPECT_TRUE(f->hasActionsAndOrdersChanged());
    f->x = 3;
    f->y = 2;
    f->backupPrevActionsAndOrders();
    EXPECT_FALSE(f->hasActionsAndOrdersChanged());
    // For a move, x and y are the anchor's destination tile and the others keep their offset from
    // it: the second unit is one to the right of the anchor, so (3, 2) gives it (4, 2).
    f->updateUnitDestinations();
    EXPECT_EQ(f->getUnits()[1]->getDestinationX(), 4);
    EXPECT_EQ(f->getUnits()[1]->getDestinationY(), 2);
    f->y = 1;
    EXPECT_TRUE(f->hasActionsAndOrdersChanged());
    // Nothing counts as changed after this, although the last backup held a move to (3, 2).
    f->removeActionsAndOrders();
    EXPECT_FALSE(f->hasActionsAndOrdersChanged());

    // A pursuit changes with its target only.
    f->order = FormationOrderPursue;
    // The formation's own anchor serves as a target only because the check needs some unit that is
    // not null.
    f->targetUnit = f->getAnchor();
    f->backupPrevActionsAndOrders();
    f->x = 7;
    EXPECT_FALSE(f->hasActionsAndOrdersChanged());
    f->targetUnit = nullptr;
    EXPECT_TRUE(f->hasActionsAndOrdersChanged());

    // A wheel towards north-west: the second unit swings round the anchor.
    f->removeActionsAndOrders();
    f->action = FormationActionWheel;
    // For a wheel, x and y hold a direction and not a tile: (-1, 0) is north-west and (1, 0)
    // south-east. The anchor stays on (2, 4) and the second unit goes to the tile above it.
    f->x = -1;
    f->y = 0;
    f->updateUnitDestinations();
    EXPECT_EQ(f->getUnits()[1]->getDestinationX(), 2);
    EXPECT_EQ(f->getUnits()[1]->getDestinationY(), 3);
    // Towards south-east the line is taken from its other end.
    f->x = 1;
    // The pivot is now the second unit on (3, 4), so it is the anchor that swings, to (3, 3). This
    // keeps the lowest y first for a line facing south-east.
    f->updateUnitDestinations();
    EXPECT_EQ(f->getAnchor()->getDestinationX(), 3);
    EXPECT_EQ(f->getAnchor()->getDestinationY(), 3);
    // Working out destinations must neither move the units nor leave the line reversed.
    EXPECT_EQ(tilesOf(f), (Tiles{{2, 4}, {3, 4}}));
}

// A self ability under a test name: the zone-of-control exemptions.
class TestSelfAbility : public AbilityActiveTargetSelf {
public:
    // Nothing is overridden, so the name is what tells this ability apart from any other self
    // ability.
    explicit TestSelfAbility(const char* name) : AbilityActiveTargetSelf(name) {}
};

TEST_F(FormationRules, ZoneOfControl) {
    Formation* mover = makeFormation(kInfantry, 1, {{0, 0}});
    Formation* pikes = makeFormation(kPolearm, 2, {{5, 5}, {6, 5}});
    MapArray zoc = board().makeMap();
    mover->getZOCMap(&zoc);
    EXPECT_EQ(zoc.countPositive(), 0);  // no zone without buff 11
    giveBuff(pikes->getAnchor(), Buff::kZoneOfControlBuffId);
    mover->getZOCMap(&zoc);
    // One buff on the anchor serves the whole line: the tiles before both units and beyond both
    // ends are held, while (5, 6) and (6, 6) behind them are not.
    EXPECT_EQ(marked(zoc), (Tiles{{4, 5}, {5, 4}, {6, 4}, {7, 5}}));
    // Two threats add up; impassable tiles hold none.
    Formation* lone = makeFormation(kInfantry, 2, {{5, 3}});
    giveBuff(lone->getAnchor(), Buff::kZoneOfControlBuffId);
    board().getTerrainMap().set(5, 2, BattleBoard::kTerrainImpassable);
    mover->getZOCMap(&zoc);
    // One from the pikes in front of them and one from the lone unit, which holds the tiles on all
    // its sides. The map was already filled by the call before, so getZOCMap must start from zero
    // or this would be 3.
    EXPECT_EQ(zoc.get(5, 4), 2);
    EXPECT_EQ(zoc.get(4, 3), 1);
    EXPECT_EQ(zoc.get(5, 2), 0);
    // A formation whose first unit has no side exerts none.
    Formation* stray = Formation::create(&board(), 40);
    board().addFormation(stray);
    Unit* loose = Unit::create(&board(), kInfantry, nullptr);
    loose->setTile(1, 3);
    // Gives the unit a reach, so that the missing side is what leaves its neighbouring tiles
    // empty.
    loose->range = 1;
    board().addUnit(loose);
    stray->addUnit(loose);
    giveBuff(loose, Buff::kZoneOfControlBuffId);
    mover->getZOCMap(&zoc);
    EXPECT_EQ(zoc.get(1, 2), 0);
    EXPECT_EQ(zoc.get(0, 3), 0);
    // Friends exert none on each other.
    MapArray friendly = board().makeMap();
    pikes->getZOCMap(&friendly);
    EXPECT_EQ(friendly.countPositive(), 0);
    // A unit that outflanks or evades feels none.
    Unit* evader = mover->getAnchor();
    evader->addAbility(engine::autoreleased(new TestSelfAbility("AblGenEvasion")));
    // Called after the ability is added to the unit, so that the formation takes it into account
    // before the map is asked for again.
    mover->rebuildAbilityLists();
    mover->getZOCMap(&zoc);
    EXPECT_EQ(zoc.countPositive(), 0);
}

// The same map is passed to every call, so each one also has to clear what the last left behind. A
// single unit strikes to all four sides, except (2, 1), which lies two levels up; a line strikes
// only to its front.
TEST_F(FormationRules, AttackMaps) {
    MapArray m = board().makeMap();
    Formation* single = makeFormation(kInfantry, 1, {{2, 2}});
    board().getHeightMap().set(2, 1, 2);
    single->getMeleeAttackMap(&m);
    EXPECT_EQ(marked(m), (Tiles{{1, 2}, {2, 3}, {3, 2}}));
    single->getAnchor()->range = 0;
    single->getMeleeAttackMap(&m);
    EXPECT_EQ(m.countPositive(), 0);

    Formation* line = makeFormation(kInfantry, 1, {{4, 6}, {5, 6}});
    line->getMeleeAttackMap(&m);
    EXPECT_EQ(marked(m), (Tiles{{4, 5}, {5, 5}}));

    Formation* beast = makeFormation(kSwarm, 2, {{5, 1}});
    beast->getMeleeAttackMap(&m);
    // The swarm covers (5, 1) to (6, 2). Its reach is the two tiles along each side, without the
    // corners.
    EXPECT_EQ(marked(m), (Tiles{{4, 1}, {4, 2}, {5, 0}, {5, 3}, {6, 0}, {6, 3}, {7, 1}, {7, 2}}));
    beast->getAnchor()->range = 1;
    beast->getRangedAttackMap(&m);
    // Range is measured from the whole footprint: a radius of 1 round (5, 1) alone would give 4
    // tiles, not 8.
    EXPECT_EQ(m.countPositive(), 8);
    EXPECT_EQ(m.get(5, 1), 0);

    // Ranged: a radius round a single unit, cones in front of a line.
    Formation* archer = makeFormation(kArcher, 1, {{1, 6}}, UnitFacingNorthEast, 4, 2);
    board().getTerrainMap().set(1, 4, BattleBoard::kTerrainImpassable);
    archer->getRangedAttackMap(&m);
    EXPECT_EQ(m.countPositive(), 9);  // 13 within 2, without its own tile, (1, 4) and two off the map
    EXPECT_EQ(m.get(1, 6), 0);
    Formation* archers = makeFormation(kArcher, 1, {{3, 4}, {3, 5}}, UnitFacingSouthEast, 4, 3);
    archers->getRangedAttackMap(&m);
    // Each archer's cone is one tile wide at the first step and three at the second. At the third,
    // range 3 leaves only the tile straight ahead. So (4, 3) is left out although it is just 2
    // away from (3, 4).
    EXPECT_EQ(marked(m), (Tiles{{4, 4}, {4, 5}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {6, 4}, {6, 5}}));
}

// A step costs 2 here, so movement 4 reaches two tiles. The value 7 marks tiles reached freely and
// 8 those where the way leads through a friend: going round to (3, 1) would take four steps, while
// (2, 2) can be reached by way of (2, 3).
TEST_F(FormationRules, MovementDisplay) {
    Formation* f = makeFormation(kInfantry, 1, {{3, 3}}, UnitFacingNorthEast, 4);
    makeUnit(kInfantry, 1, 3, 2);  // a friend in the way
    MapArray display = board().makeMap();
    PathnodeList nodes = f->getDisplayMapArrayForMovementRadius(&display, false);
    EXPECT_EQ(display.get(3, 3), 0);  // the start
    EXPECT_EQ(display.get(3, 2), 8);  // reached only through the friend
    EXPECT_EQ(display.get(3, 1), 8);
    EXPECT_EQ(display.get(2, 2), 7);
    EXPECT_EQ(display.get(3, 5), 7);
    // All tiles within two steps, 1 + 4 + 8, so the start and the friend's tile are in the list as
    // well.
    EXPECT_EQ(nodes.size(), 13u);

    // A line of two can show one tile behind its anchor.
    Formation* line = makeFormation(kInfantry, 2, {{5, 6}, {6, 6}}, UnitFacingNorthEast, 2);
    line->getDisplayMapArrayForMovementRadius(&display, false);
    EXPECT_EQ(marked(display), (Tiles{{5, 5}, {5, 7}, {6, 5}, {6, 7}}));
    EXPECT_EQ(marked(display, 7), marked(display));
    EXPECT_EQ(tilesOf(line), (Tiles{{5, 6}, {6, 6}}));
    EXPECT_EQ(line->getFacing(), UnitFacingNorthEast);
}

TEST_F(FormationRules, Wheels) {
    Formation* f = makeFormation(kInfantry, 1, {{2, 5}, {3, 5}}, UnitFacingNorthEast, 2);
    // A wheel is a quarter turn, so neither the present facing nor its opposite qualifies.
    EXPECT_FALSE(f->canWheelTowards(UnitFacingNorthEast, false));
    EXPECT_FALSE(f->canWheelTowards(UnitFacingSouthWest, false));
    EXPECT_TRUE(f->canWheelTowards(UnitFacingNorthWest, false));
    EXPECT_TRUE(f->canWheelTowards(UnitFacingSouthEast, false));
    Unit* blocker = makeUnit(kInfantry, 1, 2, 4);  // on the second unit's destination for a wheel north-west
    EXPECT_FALSE(f->canWheelTowards(UnitFacingNorthWest, false));
    EXPECT_TRUE(f->canWheelTowards(UnitFacingNorthWest, true));
    blocker->markOccupancy(true);
    board().getTerrainMap().set(3, 4, BattleBoard::kTerrainImpassable);  // the swept corner
    // Passing true sets the units aside, so the refusal comes from the terrain, which counts
    // either way. The swinging unit goes from (3, 5) to (2, 4) past (3, 4).
    EXPECT_FALSE(f->canWheelTowards(UnitFacingNorthWest, true));
    board().getTerrainMap().set(3, 4, 0);
    EXPECT_EQ(tilesOf(f), (Tiles{{2, 5}, {3, 5}}));  // tests leave the line as it was

    // Unlike the tests above, this really moves the line, and the occupancy has to follow: (3, 5)
    // is freed and (2, 4) taken.
    ASSERT_TRUE(f->wheelTowardsTemporary(UnitFacingNorthWest));
    EXPECT_EQ(tilesOf(f), (Tiles{{2, 5}, {2, 4}}));
    EXPECT_EQ(f->getFacing(), UnitFacingNorthWest);
    EXPECT_EQ(board().factionIDAt(3, 5), 0);
    EXPECT_EQ(board().factionIDAt(2, 4), 1);
    EXPECT_FALSE(makeFormation(kInfantry, 1, {{6, 6}})->canWheelTowards(UnitFacingNorthWest, false));
}

TEST_F(FormationRules, ExtendedDisplaysLeaveTheLineInPlace) {
    Formation* f = makeFormation(kInfantry, 1, {{3, 4}, {4, 4}}, UnitFacingNorthEast, 2);
    // A copy taken beforehand, since the display tries out other positions and any mark it left
    // behind would show in the comparison.
    const MapArray occupancy = board().getOccupancyMap();
    MapArray display = board().makeMap();
    f->getDisplayMapArrayForExtendedMovementRadius(&display, false);
    EXPECT_EQ(tilesOf(f), (Tiles{{3, 4}, {4, 4}}));
    EXPECT_EQ(f->getFacing(), UnitFacingNorthEast);
    EXPECT_EQ(board().getOccupancyMap(), occupancy);
    // Its own tiles, a step ahead, a step back (turned about), and the
    // wheeled lines' steps on both sides.
    for (const auto& [x, y] : Tiles{{3, 4}, {3, 3}, {3, 5}, {2, 3}, {5, 3}, {2, 5}, {5, 5}})
        EXPECT_GT(display.get(x, y), 0) << x << "," << y;
    EXPECT_EQ(display.get(3, 1), 0);

    MapArray attack = board().makeMap();
    f->getDisplayMapArrayForExtendedAttackRadius(&attack, false);
    EXPECT_EQ(tilesOf(f), (Tiles{{3, 4}, {4, 4}}));
    // A step forward puts the unit on (3, 3), and from there (3, 2) is within its reach.
    EXPECT_GT(attack.get(3, 2), 0);  // in front after a step forward
    EXPECT_EQ(attack.get(3, 4), 0);
}

TEST_F(FormationRules, ALineMovesWithoutTurning) {
    Formation* line = makeFormation(kInfantry, 1, {{2, 5}, {3, 5}, {4, 5}});
    // The anchor goes from (2, 5) to (1, 4) and every unit shifts by the same (-1, -1). Comparing
    // the whole occupancy map also proves that the old tiles were cleared.
    line->moveFormation(1, 4);
    EXPECT_EQ(tilesOf(line), (Tiles{{1, 4}, {2, 4}, {3, 4}}));
    for (const Unit* u : line->getUnits()) EXPECT_EQ(u->getFacing(), UnitFacingNorthEast);
    EXPECT_EQ(marked(board().getOccupancyMap()), (Tiles{{1, 4}, {2, 4}, {3, 4}}));
    // Turning about changes the order and the facing together but no tile, which puts the highest
    // x first as a line facing south-west needs.
    line->flipFormation();
    EXPECT_EQ(tilesOf(line), (Tiles{{3, 4}, {2, 4}, {1, 4}}));
    EXPECT_EQ(line->getFacing(), UnitFacingSouthWest);
}

TEST_F(FormationRules, DistancesAndCentre) {
    Formation* beast = makeFormation(kSwarm, 1, {{2, 2}});
    // Counted from the nearest tile of the two by two footprint: from (3, 3) to (5, 3) is 2, where
    // the anchor's tile would give more.
    EXPECT_EQ(beast->boxDistanceTo(5, 3), 2);
    // From (2, 3) to (1, 4) is one across and one down. The two are added, so a diagonal neighbour
    // is at distance 2.
    EXPECT_EQ(beast->boxDistanceTo(makeUnit(kInfantry, 2, 1, 4)), 2);
    Formation* empty = Formation::create(&board(), 99);
    board().addFormation(empty);
    // A formation without units must still answer: the distance is the largest int, so it never
    // looks near, and movement and initiative are 0.
    EXPECT_EQ(empty->boxDistanceTo(1, 1), INT_MAX);
    EXPECT_EQ(empty->getModifiedMovement(), 0);
    EXPECT_EQ(empty->getModifiedInitiative(), 0);
    board().removeEmptyFormations();
    EXPECT_EQ(board().getFormationWithID(99), nullptr);
}

TEST_F(FormationRules, FakeFormationSortsWithoutTakingUnits) {
    Formation* lone = makeFormation(kInfantry, 1, {{4, 2}});
    Formation* pair = makeFormation(kInfantry, 1, {{2, 2}, {3, 2}});
    FormationFake* fake = FormationFake::create(&board(), 0);
    // The selection decides who may join the fake: pair is a line of two, and its second unit is
    // accepted because pair holds the selected unit.
    board().setSelectedUnit(pair->getAnchor());
    EXPECT_TRUE(fake->canAddUnit(lone->getAnchor()));
    EXPECT_TRUE(fake->addUnit(lone->getAnchor()));
    EXPECT_TRUE(fake->canAddUnit(pair->getUnits()[1]));
    EXPECT_TRUE(fake->addUnit(pair->getUnits()[1]));
    EXPECT_EQ(tilesOf(fake), (Tiles{{3, 2}, {4, 2}}));
    // The fake only lists its units. Each still points to its real formation, which is why units
    // that already belong to one can be added here.
    EXPECT_EQ(lone->getAnchor()->getFormation(), lone);
    fake->removeUnit(lone->getAnchor());
    EXPECT_EQ(tilesOf(fake), (Tiles{{3, 2}}));
    // A member of another line of two, not selected, is refused.
    Formation* other = makeFormation(kInfantry, 1, {{3, 3}, {4, 3}});
    // (3, 3) is right beside the one unit left on (3, 2), so the refusal comes from its own
    // formation and not from its position.
    EXPECT_FALSE(fake->canAddUnit(other->getAnchor()));
}

}  // namespace
}  // namespace battletest
