// The grid, the facings, the one-step move test and the movement search.
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/model/MapArray.h"
#include "battle/model/Pathfinder.h"

namespace battletest {
namespace {

using Tiles = std::vector<std::pair<int, int>>;

TEST(MapArray, RadiusAndConeFills) {
    MapArray m(12, 12);
    m.setWithinRadius(0, 1, 5, 5);
    EXPECT_EQ(marked(m), (Tiles{{5, 5}}));
    m.setWithinRadius(1, 1, 5, 5);
    EXPECT_EQ(marked(m), (Tiles{{4, 5}, {5, 4}, {5, 5}, {5, 6}, {6, 5}}));
    m.setWithinRadius(-1, 7, 5, 5);
    EXPECT_EQ(m.countPositive(), 5);
    m.clearMap(0);
    m.addWithinRadius(1, 2, 0, 0);  // clipped at the corner
    m.addWithinRadius(0, 3, 0, 0);
    EXPECT_EQ(m.get(0, 0), 5);
    EXPECT_EQ(m.countPositive(), 3);

    m.clearMap(0);
    m.setWithinConeRadius(3, 1, 5, 5, UnitFacingSouthEast);
    EXPECT_EQ(marked(m), (Tiles{{5, 5}, {6, 5}, {7, 4}, {7, 5}, {7, 6}, {8, 5}}));
    m.clearMap(0);
    m.setWithinConeRadius(3, 1, 11, 5, UnitFacingSouthEast);  // at the edge, facing out
    EXPECT_EQ(marked(m), (Tiles{{11, 5}}));
    m.clearMap(0);
    m.setWithinConeRadius(-1, 1, 5, 5, UnitFacingSouthEast);
    m.setWithinRadius(2147483647, 1, 5, 5);  // a server's extreme radius covers the map
    EXPECT_EQ(m.countPositive(), 144);
}

TEST(MapArray, CopiesTakeTheOtherSizeAndSumsTheCommonArea) {
    MapArray small(2, 3);
    small.set(1, 2, 4);
    MapArray big(4, 4);
    big.clearMap(1);
    MapArray sum = big;
    sum += small;
    EXPECT_EQ(sum.get(1, 2), 5);
    EXPECT_EQ(sum.get(3, 3), 1);
    EXPECT_EQ((small + big).get(1, 2), 5);
    EXPECT_EQ((small + big).width(), 2);
    big = small;
    EXPECT_EQ(big.width(), 2);
    EXPECT_EQ(big.height(), 3);
    EXPECT_EQ(big.get(1, 2), 4);
    // Off the grid: reads 0, writes nothing.
    big.set(5, 5, 9);
    EXPECT_EQ(big.get(5, 5), 0);
    EXPECT_EQ(big.get(-1, 0), 0);
    EXPECT_EQ(MapArray(-3, 4).width(), 0);
}

TEST(Pathfinder, FacingSteps) {
    for (int f = 0; f < 4; ++f) {
        const auto [x, y] = Pathfinder::getXYForFacing(static_cast<UnitFacing>(f));
        EXPECT_EQ(Pathfinder::getFacingForXY(x, y), f);
    }
    EXPECT_EQ(Pathfinder::getXYForFacing(UnitFacingNorthWest), (std::pair{-1, 0}));
    for (const auto& [x, y] : Tiles{{0, 0}, {1, 1}, {2, 0}, {-1, -1}}) EXPECT_EQ(Pathfinder::getFacingForXY(x, y), -1);
    EXPECT_EQ(oppositeFacing(UnitFacingNorthEast), UnitFacingSouthWest);
    EXPECT_EQ(oppositeFacing(UnitFacingSouthEast), UnitFacingNorthWest);
    EXPECT_EQ(Pathfinder::boxDistance(1, 2, -3, 5), 7);
}

class FacingTest : public BoardTest {};

TEST_F(FacingTest, TowardsATileAndAUnit) {
    Unit* u = makeUnit(kInfantry, 1, 4, 4);
    const struct {
        UnitFacing current;
        int x, y;
        UnitFacing expected;
    } cases[] = {
        {UnitFacingNorthEast, 6, 2, UnitFacingNorthEast},  // a tie keeps the y axis
        {UnitFacingSouthEast, 6, 2, UnitFacingSouthEast},  // and the x axis
        {UnitFacingNorthWest, 2, 6, UnitFacingNorthWest},
        {UnitFacingNorthEast, 7, 5, UnitFacingSouthEast},
        {UnitFacingNorthEast, 3, 4, UnitFacingNorthWest},
        {UnitFacingSouthEast, 4, 7, UnitFacingSouthWest},
        {UnitFacingSouthEast, 5, 0, UnitFacingNorthEast},
        {UnitFacingSouthWest, 4, 4, UnitFacingSouthWest},  // its own tile
    };
    for (const auto& c : cases) {
        u->setFacingOnly(c.current);
        EXPECT_EQ(Pathfinder::getFacingForUnitTowardsXY(u, c.x, c.y, false), c.expected) << c.x << "," << c.y;
    }

    // A swarm unit looks from its block tile nearest the target, unless told
    // to use its anchor.
    Unit* beast = makeUnit(kSwarm, 2, 1, 1, UnitFacingNorthEast);
    EXPECT_EQ(Pathfinder::getFacingForUnitTowardsXY(beast, 2, 0, false), UnitFacingNorthEast);
    EXPECT_EQ(Pathfinder::getFacingForUnitTowardsXY(beast, 2, 0, true), UnitFacingNorthEast);
    EXPECT_EQ(Pathfinder::getFacingForUnitTowardsXY(beast, 3, 1, true), UnitFacingSouthEast);
    EXPECT_EQ(Pathfinder::getFacingForUnitTowardsXY(beast, 2, 2, false), UnitFacingNorthEast);  // a tile of its block

    // Towards a swarm target: its tile nearest the looking unit.
    u->setFacingOnly(UnitFacingNorthEast);
    Formation* f = Formation::create(&board(), 9);
    board().addFormation(f);
    f->addUnit(u);
    EXPECT_EQ(Pathfinder::getFacingForUnitTowardsUnit(u, beast), UnitFacingNorthEast);  // (2, 2) from (4, 4): a tie
    u->setFacingOnly(UnitFacingSouthEast);
    EXPECT_EQ(Pathfinder::getFacingForUnitTowardsUnit(u, beast), UnitFacingNorthWest);
}

class MoveTest : public BoardTest {};

TEST_F(MoveTest, OneStep) {
    // A single unit steps every way at cost 2, backwards included.
    Formation* single = makeFormation(kInfantry, 1, {{3, 3}});
    for (int d = 0; d < 4; ++d) {
        int cost = -1;
        EXPECT_TRUE(Pathfinder::canMoveFormation(single, 3, 3, static_cast<UnitFacing>(d), false, false, false, &cost));
        EXPECT_EQ(cost, 2);
    }
    // Heights: 1 up is fine, 2 is not.
    board().getHeightMap().set(3, 2, 1);
    board().getHeightMap().set(2, 3, 2);
    int cost = -1;
    EXPECT_TRUE(Pathfinder::canMoveFormation(single, 3, 3, UnitFacingNorthEast, false, false, false, &cost));
    EXPECT_FALSE(Pathfinder::canMoveFormation(single, 3, 3, UnitFacingNorthWest, false, false, false, &cost));
    EXPECT_EQ(cost, 0);
    // Impassable terrain and the map's edge.
    board().getTerrainMap().set(4, 3, BattleBoard::kTerrainImpassable);
    EXPECT_FALSE(Pathfinder::canMoveFormation(single, 3, 3, UnitFacingSouthEast, false, false, false, &cost));
    EXPECT_FALSE(Pathfinder::canMoveFormation(single, 0, 0, UnitFacingNorthEast, false, false, false, &cost));
}

TEST_F(MoveTest, LineMovesForwardAndSidewaysNeverBack) {
    // Facing north-east, the line stands along x.
    Formation* line = makeFormation(kInfantry, 1, {{2, 5}, {3, 5}, {4, 5}});
    int cost = -1;
    EXPECT_FALSE(Pathfinder::canMoveFormation(line, 2, 5, UnitFacingSouthWest, false, false, false, &cost));
    int dx = 9, dy = 9;
    Pathfinder::convertFacing(UnitFacingSouthWest, line, &dx, &dy);
    EXPECT_EQ(std::pair(dx, dy), std::pair(0, 0));
    Pathfinder::convertFacing(UnitFacingNorthWest, line, &dx, &dy);
    EXPECT_EQ(std::pair(dx, dy), std::pair(-1, -1));
    EXPECT_TRUE(Pathfinder::canMoveFormation(line, 2, 5, UnitFacingNorthWest, false, false, false, &cost));
    EXPECT_EQ(cost, 4);
    EXPECT_TRUE(Pathfinder::canMoveFormation(line, 2, 5, UnitFacingNorthEast, false, false, false, &cost));
    EXPECT_EQ(cost, 2);
    // A sideways move needs the forward step too.
    board().getTerrainMap().set(3, 4, BattleBoard::kTerrainImpassable);
    EXPECT_FALSE(Pathfinder::canMoveFormation(line, 2, 5, UnitFacingNorthWest, false, false, false, &cost));
    board().getTerrainMap().set(3, 4, 0);
    // Neighbours may not end two levels apart.
    board().getHeightMap().set(2, 4, 1);
    board().getHeightMap().set(3, 4, -1);
    EXPECT_FALSE(Pathfinder::canMoveFormation(line, 2, 5, UnitFacingNorthEast, false, false, false, &cost));
}

TEST_F(MoveTest, OccupiedTilesAndDeploymentAreas) {
    Formation* mover = makeFormation(kInfantry, 1, {{3, 3}});
    makeUnit(kInfantry, 1, 3, 2);  // a friend to the north-east
    makeUnit(kInfantry, 2, 2, 3);  // a foe to the north-west
    const struct {
        UnitFacing direction;
        bool hostile, friendly, expected;
    } cases[] = {
        {UnitFacingNorthEast, false, false, false}, {UnitFacingNorthEast, true, false, false},
        {UnitFacingNorthEast, false, true, true},   {UnitFacingNorthWest, false, true, false},
        {UnitFacingNorthWest, true, false, true},
    };
    for (const auto& c : cases) {
        int cost = 0;
        EXPECT_EQ(Pathfinder::canMoveFormation(mover, 3, 3, c.direction, c.hostile, c.friendly, false, &cost), c.expected)
            << c.direction << c.hostile << c.friendly;
    }
    // The enemy's deployment area is closed in the first command phase only.
    board().getDeploymentMap().set(4, 3, 2);
    board().getDeploymentMap().set(3, 4, 1);
    int cost = 0;
    board().setRoundNum(1);
    EXPECT_FALSE(Pathfinder::canMoveFormation(mover, 3, 3, UnitFacingSouthEast, false, false, false, &cost));
    EXPECT_TRUE(Pathfinder::canMoveFormation(mover, 3, 3, UnitFacingSouthWest, false, false, false, &cost));
    board().setBattleScenePhase(BattleScenePhaseBattle);
    EXPECT_TRUE(Pathfinder::canMoveFormation(mover, 3, 3, UnitFacingSouthEast, false, false, false, &cost));
    board().setBattleScenePhase(BattleScenePhaseCommand);
    board().setRoundNum(2);
    EXPECT_TRUE(Pathfinder::canMoveFormation(mover, 3, 3, UnitFacingSouthEast, false, false, false, &cost));
}

TEST_F(MoveTest, AMoverWithoutASideTreatsUnitsAsObstacles) {
    Formation* mover = Formation::create(&board(), 7);
    board().addFormation(mover);
    Unit* stray = Unit::create(&board(), kInfantry, nullptr);
    stray->setTile(3, 3);
    stray->maxFormationSize = 1;
    board().addUnit(stray);
    mover->addUnit(stray);
    makeUnit(kInfantry, 1, 3, 2);
    int cost = 0;
    EXPECT_FALSE(Pathfinder::canMoveFormation(mover, 3, 3, UnitFacingNorthEast, true, true, false, &cost));
    EXPECT_TRUE(Pathfinder::canMoveFormation(mover, 3, 3, UnitFacingSouthWest, true, true, false, &cost));
}

TEST_F(MoveTest, SwarmMovesItsLeadingEdge) {
    Formation* beast = makeFormation(kSwarm, 1, {{2, 2}});
    int cost = 0;
    EXPECT_TRUE(Pathfinder::canMoveFormation(beast, 2, 2, UnitFacingSouthEast, false, false, false, &cost));
    EXPECT_EQ(cost, 2);
    board().getHeightMap().set(4, 3, 2);  // the second leading tile's destination
    EXPECT_FALSE(Pathfinder::canMoveFormation(beast, 2, 2, UnitFacingSouthEast, false, false, false, &cost));
    board().getHeightMap().set(4, 3, 0);
    board().getHeightMap().set(2, 1, 1);
    board().getHeightMap().set(3, 1, -1);  // the two destinations are two levels apart
    EXPECT_FALSE(Pathfinder::canMoveFormation(beast, 2, 2, UnitFacingNorthEast, false, false, false, &cost));
    EXPECT_TRUE(Pathfinder::canMoveFormation(beast, 2, 2, UnitFacingSouthWest, false, false, false, &cost));
}

// The settle order and the parents of the search, on a flat 5 x 5 map.
class SearchTest : public BoardTest {
protected:
    SearchTest() : BoardTest(5, 5) {}

    struct Settled {
        int x, y;
        unsigned cost;
        int parentX, parentY;  // -1 for none
        bool operator==(const Settled&) const = default;
    };
    static std::vector<Settled> settled(const PathnodeList& nodes) {
        std::vector<Settled> out;
        for (const auto& n : nodes)
            out.push_back({n->x, n->y, n->costF, n->parent ? n->parent->x : -1, n->parent ? n->parent->y : -1});
        return out;
    }
};

TEST_F(SearchTest, GoldenOpenField) {
    Formation* f = makeFormation(kInfantry, 1, {{2, 2}}, UnitFacingNorthEast, 4);
    const auto nodes = Pathfinder::getMovementNodes(f, 4, false, false, false, nullptr);
    const std::vector<Settled> expected = {
        {2, 2, 0, -1, -1}, {2, 1, 2, 2, 2}, {1, 2, 2, 2, 2}, {2, 3, 2, 2, 2}, {3, 2, 2, 2, 2},
        {2, 0, 4, 2, 1},   {1, 1, 4, 2, 1}, {3, 1, 4, 2, 1}, {0, 2, 4, 1, 2}, {1, 3, 4, 1, 2},
        {2, 4, 4, 2, 3},   {3, 3, 4, 2, 3}, {4, 2, 4, 3, 2},
    };
    EXPECT_EQ(settled(nodes), expected);
}

TEST_F(SearchTest, GoldenZoneOfControlAndHeights) {
    Formation* f = makeFormation(kInfantry, 1, {{2, 2}}, UnitFacingNorthEast, 6);
    board().getHeightMap().set(3, 2, 2);
    board().getHeightMap().set(3, 3, 1);
    MapArray zoc = board().makeMap();
    zoc.set(2, 1, 1);
    zoc.set(1, 2, 1);
    const auto nodes = Pathfinder::getMovementNodes(f, 6, false, false, false, &zoc);
    const std::vector<Settled> expected = {
        {2, 2, 0, -1, -1}, {2, 3, 2, 2, 2}, {1, 3, 4, 2, 3}, {2, 4, 4, 2, 3}, {3, 3, 4, 2, 3},
        {2, 1, 6, 2, 2},   {1, 2, 6, 2, 2}, {0, 3, 6, 1, 3}, {1, 4, 6, 1, 3}, {3, 4, 6, 2, 4},
        {3, 2, 6, 3, 3},   {4, 3, 6, 3, 3},
    };
    EXPECT_EQ(settled(nodes), expected);
}

TEST_F(SearchTest, LimitsAndTheZoneGuard) {
    Formation* f = makeFormation(kInfantry, 1, {{2, 2}}, UnitFacingNorthEast, 6);
    // A negative limit searches as 0: the start alone.
    EXPECT_EQ(settled(Pathfinder::getMovementNodes(f, -5, false, false, false, nullptr)),
              (std::vector<Settled>{{2, 2, 0, -1, -1}}));
    // Entering the zone from a node of cost 2 costs 4: nothing beyond it within 6.
    MapArray zoc = board().makeMap();
    zoc.set(2, 0, 1);
    auto nodes = settled(Pathfinder::getMovementNodes(f, 6, false, false, false, &zoc));
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), Settled{2, 0, 6, 2, 1}), nodes.end());
    // Immobilised: movement 0, so the zone never rounds (no multiple of 0).
    giveBuff(f->getAnchor(), Buff::kImmobilisedBuffId);
    nodes = settled(Pathfinder::getMovementNodes(f, 4, false, false, false, &zoc));
    EXPECT_EQ(nodes.size(), 13u);
}

}  // namespace
}  // namespace battletest
