// The grid, the facings, the one-step move test and the movement search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "BattleTestSupport.h"
#include "battle/model/MapArray.h"
#include "battle/model/Pathfinder.h"
#include "battle/model/RoundState.h"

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
        EXPECT_EQ(Pathfinder::canMoveFormation(mover, 3, 3, c.direction, c.hostile, c.friendly, false, &cost),
                  c.expected)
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
        {2, 2, 0, -1, -1}, {2, 3, 2, 2, 2}, {1, 3, 4, 2, 3}, {2, 4, 4, 2, 3}, {3, 3, 4, 2, 3}, {2, 1, 6, 2, 2},
        {1, 2, 6, 2, 2},   {0, 3, 6, 1, 3}, {1, 4, 6, 1, 3}, {3, 4, 6, 2, 4}, {3, 2, 6, 3, 3}, {4, 3, 6, 3, 3},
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

// The search against the plain form of the rule: unsorted lists, the
// cheapest earliest-found node settled next, every step tested. Same order,
// costs and parents on rough boards with lines, swarms, zones and large
// allowances, searched again and again on maps of changing size.
class SearchOracleTest : public SearchTest {
protected:
    static std::vector<Settled> plainSearch(const Formation* f, int maxCost, bool hostile, bool friendly,
                                            const MapArray* zoc) {
        struct Node {
            int x, y;
            std::uint64_t cost;
            int parent;  // index into closed
        };
        std::vector<Node> open{{f->getAnchor()->getX(), f->getAnchor()->getY(), 0, -1}};
        std::vector<Node> closed;
        const std::uint64_t limit = maxCost < 0 ? 0 : static_cast<std::uint64_t>(maxCost);
        const std::uint64_t allowance = static_cast<std::uint64_t>(std::max(f->getModifiedMovement(), 0));
        auto inZone = [&](int x, int y) {
            const Unit* a = f->getAnchor();
            for (const Unit* u : f->getUnits()) {
                const int ux = x + u->getX() - a->getX();
                const int uy = y + u->getY() - a->getY();
                for (int bx = 0; bx <= (u->swarm ? 1 : 0); ++bx)
                    for (int by = 0; by <= (u->swarm ? 1 : 0); ++by)
                        if (zoc->get(ux + bx, uy + by) > 0) return true;
            }
            return false;
        };
        while (!open.empty()) {
            const auto best = std::min_element(open.begin(), open.end(),
                                               [](const Node& a, const Node& b) { return a.cost < b.cost; });
            if (best->cost > limit) break;
            closed.push_back(*best);
            open.erase(best);
            const Node n = closed.back();
            for (int d = 0; d < 4; ++d) {
                int cost = 0;
                if (!Pathfinder::canMoveFormation(f, n.x, n.y, static_cast<UnitFacing>(d), hostile, friendly, false,
                                                  &cost))
                    continue;
                int dx = 0;
                int dy = 0;
                Pathfinder::convertFacing(static_cast<UnitFacing>(d), f, &dx, &dy);
                std::uint64_t total = n.cost + static_cast<std::uint64_t>(cost);
                if (zoc && allowance > 0 && inZone(n.x + dx, n.y + dy) && total % allowance != 0)
                    total += allowance - total % allowance;
                const auto same = [&](const Node& o) { return o.x == n.x + dx && o.y == n.y + dy; };
                if (std::any_of(closed.begin(), closed.end(), same)) continue;
                const int me = static_cast<int>(closed.size()) - 1;
                if (auto o = std::find_if(open.begin(), open.end(), same); o != open.end()) {
                    if (total < o->cost) *o = {o->x, o->y, total, me};
                } else {
                    open.push_back({n.x + dx, n.y + dy, total, me});
                }
            }
        }
        std::vector<Settled> out;
        for (const Node& n : closed) {
            const Node* p = n.parent >= 0 ? &closed[static_cast<std::size_t>(n.parent)] : nullptr;
            out.push_back({n.x, n.y, static_cast<unsigned>(n.cost), p ? p->x : -1, p ? p->y : -1});
        }
        return out;
    }
};

TEST_F(SearchOracleTest, SameOrderCostsAndParentsAsThePlainSearch) {
    const struct {
        int width, height;
        int kind;
        Tiles formation;
        UnitFacing facing;
        int movement;
        int maxCost;
        bool zone, hostile, friendly, deploymentRound;
        bool narrowTerrain = false;  // a terrain map from the server narrower than the board
    } cases[] = {
        {12, 12, kInfantry, {{5, 5}}, UnitFacingNorthEast, 9, 9, true, false, false, false},
        {12, 12, kInfantry, {{4, 6}, {5, 6}, {6, 6}}, UnitFacingNorthEast, 12, 12, true, false, true, false},
        {12, 12, kInfantry, {{6, 4}, {6, 5}, {6, 6}}, UnitFacingSouthEast, 7, 14, true, true, false, false},
        {9, 13, kInfantry, {{3, 8}, {4, 8}}, UnitFacingSouthWest, 10, 10, false, false, false, true},
        {9, 13, kSwarm, {{4, 4}}, UnitFacingNorthEast, 8, 8, true, true, true, false},
        {16, 10, kInfantry, {{7, 5}}, UnitFacingNorthWest, 5, 23, true, false, false, true, true},
        {16, 10, kInfantry, {{0, 0}, {1, 0}, {2, 0}}, UnitFacingSouthWest, 6, 6, true, true, true, false},
        // An allowance wider than the queue's ring: zone steps round far ahead.
        {16, 10, kInfantry, {{8, 5}}, UnitFacingNorthEast, 5000, 15000, true, false, false, false},
        {12, 12, kInfantry, {{5, 5}, {6, 5}}, UnitFacingNone, 8, 8, false, false, false, false},
    };
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        board().reloadRoundData({});
        board().setMapSize(c.width, c.height);
        if (c.narrowTerrain) board().getTerrainMap() = MapArray(c.width - 3, c.height);
        board().setRoundNum(c.deploymentRound ? 1 : 2);
        board().setBattleScenePhase(BattleScenePhaseCommand);
        MapArray zoc = board().makeMap();
        Formation* f = nullptr;
        int moved = 0;
        for (int round = 0; round < 40; ++round) {
            for (int x = 0; x < c.width; ++x)
                for (int y = 0; y < c.height; ++y) {
                    board().getHeightMap().set(x, y, next(4) == 0 ? 1 : next(25) == 0 ? 2 : 0);
                    board().getTerrainMap().set(x, y, next(10) == 0 ? BattleBoard::kTerrainImpassable : 0);
                    board().getDeploymentMap().set(x, y, next(6) == 0 ? static_cast<int>(next(3)) : 0);
                    zoc.set(x, y, c.zone && next(8) == 0 ? 1 : 0);
                }
            for (const auto& [x, y] : c.formation) {
                board().getTerrainMap().set(x, y, 0);
                board().getHeightMap().set(x, y, 0);
            }
            if (round == 0) {
                f = makeFormation(c.kind, 1, {}, c.facing, c.movement);
                for (const auto& [x, y] : c.formation) f->addUnit(makeUnit(c.kind, 1, x, y, c.facing, c.movement));
                for (int k = 0; k < 6; ++k)
                    makeUnit(kInfantry, 1 + static_cast<int>(next(2)), next(c.width), next(c.height));
            }
            ASSERT_EQ(f->getUnitCount(), c.formation.size());
            const MapArray* zone = c.zone ? &zoc : nullptr;
            const auto expected = plainSearch(f, c.maxCost, c.hostile, c.friendly, zone);
            EXPECT_EQ(settled(Pathfinder::getMovementNodes(f, c.maxCost, c.hostile, c.friendly, false, zone)),
                      expected);
            moved += expected.size() > 1 ? 1 : 0;
        }
        if (isUnitFacing(c.facing)) {
            EXPECT_GT(moved, 10) << "a case that moves nowhere tests little";
        }
    }
}

}  // namespace
}  // namespace battletest
