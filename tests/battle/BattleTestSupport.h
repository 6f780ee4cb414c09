/*
 * Sets up rule tests that need a board but no battle screen: a five-kind unit catalog, two
 * factions and helpers that put units and formations on an in-memory board. The fixture fills the
 * shared catalog before any unit is made and empties it again when the test ends. Formations are
 * built from the same helper that makes single units, so both draw on one run of game ids. Tile
 * maps are read back as coordinate pairs that a test can compare with a literal list.
 */
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "battle/model/AbilityFamily.h"
#include "battle/model/BattleBoard.h"
#include "battle/model/Buff.h"
#include "battle/model/Formation.h"
#include "battle/model/Pathfinder.h"
#include "battle/model/Unit.h"
#include "engine/testing/Harness.h"
#include "profile/GameDataCatalog.h"
#include "profile/UnitData.h"

namespace battletest {

// Unit kinds of the test catalog.
inline constexpr int kInfantry = 1;
inline constexpr int kPolearm = 2;
inline constexpr int kSwarm = 3;
inline constexpr int kArcher = 4;
inline constexpr int kCavalry = 5;

// Replaces the whole shared table, so records left by an earlier test do not survive the call.
inline void installUnitCatalog() {
    auto record = [](int id, const char* name, int unitClass, bool swarm, bool fast) {
        UnitData u;
        u.id = id;
        u.name = name;
        u.unitClass = unitClass;
        u.swarm = swarm;
        u.flag17 = fast;
        return u;
    };
    GameDataCatalog<UnitData>::table() = {
        record(kInfantry, "Legionary", UnitTypeInfantry, false, false),
        record(kPolearm, "Pikeman", UnitTypePolearm, false, false),
        record(kSwarm, "Beast", UnitTypeSupport, true, false),
        record(kArcher, "Archer", UnitTypeArcher, false, false),
        record(kCavalry, "Rider", UnitTypeCavalry, false, true),
    };
}

// The tiles above 0 (or equal to value), as (x, y) pairs, x then y.
inline std::vector<std::pair<int, int>> marked(const MapArray& m, int value = 0) {
    // A value of 0 selects every positive tile, so this cannot list the tiles that hold 0. With x
    // in the outer loop, a 2 x 2 block at (4, 6) comes out as (4,6), (4,7), (5,6), (5,7).
    std::vector<std::pair<int, int>> out;
    for (int x = 0; x < m.width(); ++x)
        for (int y = 0; y < m.height(); ++y)
            if (value ? m.get(x, y) == value : m.get(x, y) > 0) out.emplace_back(x, y);
    return out;
}

// A board in memory with two hostile factions (1 played by player 10, 2 by
// player 20) and a unit catalog; units are placed with their occupancy.
class BoardTest : public ::testing::Test {
protected:
    explicit BoardTest(int width = 8, int height = 8) {
        installUnitCatalog();
        AbilityFamily::registerAll();
        Faction a;
        a.factionId = 1;
        a.playerId = 10;
        a.isLocalPlayer = true;
        Faction b;
        b.factionId = 2;
        b.playerId = 20;
        board_.setFactions({a, b});
        board_.setMapSize(width, height);
        board_.setRoundNum(2);
    }
    // The catalog is static and outlives the fixture, so it is emptied here to keep it from the
    // next test.
    ~BoardTest() override { GameDataCatalog<UnitData>::clear(); }

    BattleBoard& board() { return board_; }
    engine::testing::Harness& harness() { return harness_; }
    Faction* faction(int id) { return board_.getFactionWithID(id); }

    Unit* makeUnit(int kind, int factionId, int x, int y, UnitFacing facing = UnitFacingNorthEast, int movement = 4,
                   int range = 1) {
        Unit* u = Unit::create(&board_, kind, faction(factionId));
        // Ids follow the order of creation from 1, so a test can name its units by number.
        u->gameID = nextGameID_++;
        u->setTile(x, y);
        u->setFacingOnly(facing);
        u->movement = movement;
        u->range = range;
        u->maxFormationSize = 3;
        u->maxHealth = 10;
        u->setHealth(10);
        board_.addUnit(u);
        // Comes after the tile and facing are set, since the occupancy is that of the unit's
        // place.
        u->markOccupancy();
        return u;
    }
    // A formation of one unit per tile, in that order, every unit facing the same way.
    Formation* makeFormation(int kind, int factionId, std::initializer_list<std::pair<int, int>> tiles,
                             UnitFacing facing = UnitFacingNorthEast, int movement = 4, int range = 1) {
        Formation* f = Formation::create(&board_, nextFormationID_++);
        board_.addFormation(f);
        // The unit is on the board and marked before the formation accepts it; a refusal fails the
        // test but does not take the unit off again.
        for (const auto& [x, y] : tiles)
            EXPECT_TRUE(f->addUnit(makeUnit(kind, factionId, x, y, facing, movement, range)));
        return f;
    }
    static void giveBuff(Unit* u, int id, int movementModifier = 0, int initiativeModifier = 0, bool stun = false) {
        Buff* b = Buff::create(id, BuffTypeTimed, 1, "", "", "");
        b->movementModifier = movementModifier;
        b->initiativeModifier = initiativeModifier;
        b->stun = stun;
        u->addBuff(b);
    }
    static std::vector<std::pair<int, int>> marked(const MapArray& m, int value = 0) {
        // The qualification is needed: inside the class the plain name finds this member, which
        // would call itself without end.
        return battletest::marked(m, value);
    }

private:
    engine::testing::Harness harness_;
    BattleBoard board_;
    int nextGameID_ = 1;
    int nextFormationID_ = 1;
};

}  // namespace battletest
