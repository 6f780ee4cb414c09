// Factions, buffs and the unit's own rules.
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/model/Buff.h"
#include "battle/model/Faction.h"
#include "battle/model/Unit.h"
#include "engine/Containers.h"

namespace battletest {
namespace {

// Checks the rules that factions, buffs and units apply by themselves, by building small objects
// and comparing what they return. The plain tests need little or no setup, while the UnitRules
// tests put units on a board, so buffs, damage and moves act on the same unit and board from one
// expectation to the next. Because of that, the order of statements inside a test matters: a later
// expected value often includes the effect of earlier calls.
TEST(Faction, Hostility) {
    Faction a;
    a.factionId = 1;
    a.alliedFactionIds = {3};
    Faction b;
    b.factionId = 2;
    Faction sameId;
    sameId.factionId = 1;
    Faction ally;
    ally.factionId = 3;  // lists nobody back
    EXPECT_FALSE(a.isHostileOnFaction(&a));
    // A separate object with the same id is not hostile, so the comparison goes by factionId and
    // not by object address.
    EXPECT_FALSE(a.isHostileOnFaction(&sameId));
    EXPECT_FALSE(a.isHostileOnFaction(&ally));
    EXPECT_TRUE(ally.isHostileOnFaction(&a));
    EXPECT_TRUE(a.isHostileOnFaction(&b));
    // Called by id, the same rules hold: 1 is the faction's own id, 3 is in its allied list, and 0
    // is never hostile.
    for (const int id : {0, 1, 3}) EXPECT_FALSE(a.isHostileOnFactionID(id)) << id;
    EXPECT_TRUE(a.isHostileOnFactionID(2));
    EXPECT_FALSE(b.isHostileOnFactionID(0));
    // Player ids of 0 or below are never the local player.
    EXPECT_FALSE(Faction::isLocalPlayerId(0, 0));
    EXPECT_FALSE(Faction::isLocalPlayerId(-1, -1));
    EXPECT_TRUE(Faction::isLocalPlayerId(7, 7));
}

// The description formatter takes a format string that may not suit its one number, so the table
// mixes formats it fills in with formats it must hand back unchanged.
TEST(Buff, HardenedBuff) {
    engine::testing::Harness harness;
    Buff* b = Buff::createHardenedBuff(0.5f);
    EXPECT_EQ(b->buffId, 9999);
    EXPECT_EQ(b->type, 1);
    EXPECT_EQ(b->count, 1);
    EXPECT_EQ(b->icon, "BUFFBorderSkirmish.png");
    EXPECT_FALSE(b->stun);
    // One floating conversion is filled in, and %% beside it becomes a single percent sign. A
    // format with another conversion type, two conversions, a * width or a lone trailing % comes
    // back as it was given.
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"Holds %.1f longer", "Holds 0.5 longer"},
        {"%g%% harder", "0.5% harder"},
        {"%f", "0.500000"},
        {"no number", "no number"},
        {"%s and %n", "%s and %n"},  // never reads arguments that are not there
        {"%d", "%d"},
        {"%.1f and %.1f", "%.1f and %.1f"},
        {"%*f", "%*f"},
        {"ends in %", "ends in %"},
    };
    for (const auto& c : cases) EXPECT_EQ(Buff::formatHardenedDescription(c.format, 0.5f), c.expected) << c.format;
    // 300 letters plus "1.000000" would be 308 characters; the result is cut to 255.
    EXPECT_EQ(Buff::formatHardenedDescription(std::string(300, 'a') + "%f", 1.0f).size(), 255u);
}

// Adds nothing to BoardTest; it only gives these tests their own suite name.
class UnitRules : public BoardTest {};

TEST_F(UnitRules, ModifiedValuesAndStun) {
    Unit* u = makeUnit(kInfantry, 1, 2, 2, UnitFacingNorthEast, 4);
    u->initiative = 3;
    // Movement starts at 4 and initiative at 3. The two buffs add up to -5 on each: 4 - 2 - 3 =
    // -1, which is raised to 0, and 3 - 5 - 0 = -2, which stays.
    giveBuff(u, 5, -2, -5);
    giveBuff(u, 6, -3, 0);
    EXPECT_EQ(u->getModifiedMovement(), 0);     // never below 0
    EXPECT_EQ(u->getModifiedInitiative(), -2);  // no floor
    u->removeBuff(6);
    EXPECT_EQ(u->getModifiedMovement(), 2);
    // The immobilising id overrides the sum. With its own +10 the movement would be 4 - 2 + 10 =
    // 12, yet the result is 0, and this buff does not count as a stun.
    giveBuff(u, Buff::kImmobilisedBuffId, 10);
    EXPECT_EQ(u->getModifiedMovement(), 0);
    EXPECT_FALSE(u->isStunned());
    giveBuff(u, 7, 0, 0, true);
    EXPECT_TRUE(u->isStunned());
    // Removal takes the first of an id only.
    giveBuff(u, 5, 1);
    // Two buffs now have id 5. The older one with -2 goes, so the lookup below finds the newer one
    // with +1.
    u->removeBuff(5);
    EXPECT_EQ(u->getBuff(5)->movementModifier, 1);
    // An id the unit does not carry is ignored. What remains is the immobilising buff, buff 7 and
    // the second buff 5.
    u->removeBuff(42);
    EXPECT_EQ(u->getBuffs().size(), 3u);
}

TEST_F(UnitRules, Health) {
    Unit* u = makeUnit(kInfantry, 1, 2, 2);
    EXPECT_TRUE(u->reduceHealth(3));
    EXPECT_FLOAT_EQ(u->getHealth(), 7);
    // A negative amount heals: 7 + 10 would be 17, and the maximum of 10 cuts it.
    u->reduceHealth(-10);
    EXPECT_FLOAT_EQ(u->getHealth(), 10);  // never above the maximum
    u->reduceHealth(25);
    EXPECT_FLOAT_EQ(u->getHealth(), -15);  // no lower bound
    EXPECT_FALSE(u->reduceHealth(-5));     // the dead are not healed
    EXPECT_FLOAT_EQ(u->getHealth(), -15);
}

TEST_F(UnitRules, SwarmBlockDepthAndMoves) {
    Unit* beast = makeUnit(kSwarm, 2, 4, 4);
    Unit* man = makeUnit(kInfantry, 1, 1, 1);
    EXPECT_EQ(beast->getIntendedZOrder(), 99);
    // Depth depends on the kind of unit as well as the tile: on the tile where the swarm gets 99,
    // the infantry gets 80. The visit leaves the swarm's occupancy marks whole, as the check after
    // the return to 1,1 shows.
    man->setTile(4, 4);
    EXPECT_EQ(man->getIntendedZOrder(), 80);
    man->setTile(1, 1);
    EXPECT_EQ(marked(board().getOccupancyMap(), 2), (std::vector<std::pair<int, int>>{{4, 4}, {4, 5}, {5, 4}, {5, 5}}));
    // A swarm covers two by two tiles from its own tile. Moving one step in x must free 4,4 and
    // 4,5 and keep 5,4 and 5,5, which belong to both the old and the new area.
    beast->moveUnit(5, 4);
    EXPECT_EQ(marked(board().getOccupancyMap(), 2), (std::vector<std::pair<int, int>>{{5, 4}, {5, 5}, {6, 4}, {6, 5}}));

    // A unit alone in its formation turns towards where it goes.
    Formation* f = Formation::create(&board(), 3);
    board().addFormation(f);
    f->addUnit(man);
    man->moveUnit(1, 3);
    EXPECT_EQ(man->getFacing(), UnitFacingSouthWest);
    // The move clears the mark on the tile left behind as well as setting the one on the target.
    EXPECT_EQ(board().factionIDAt(1, 1), 0);
    EXPECT_EQ(board().factionIDAt(1, 3), 1);
}

TEST_F(UnitRules, CatalogValuesAndUnknownKinds) {
    Unit* rider = makeUnit(kCavalry, 1, 0, 0);
    EXPECT_EQ(rider->name, "Rider");
    EXPECT_EQ(rider->getUnitType(), UnitTypeCavalry);
    EXPECT_TRUE(rider->fastMover);
    EXPECT_FALSE(rider->swarm);
    EXPECT_EQ(rider->factionID, 1);
    // Kind 77 is not in the catalog, so creation returns null and callers have to check for it.
    EXPECT_EQ(Unit::create(&board(), 77, faction(1)), nullptr);
}

TEST(Unit, TypesAndAdvantages) {
    // Indexed by unit type. 0 and 6 lie just outside the five named types and give an empty string
    // rather than null.
    const char* sprites[] = {"",
                             "BannerPlain-Infantry.png",
                             "BannerPlain-Polearm.png",
                             "BannerPlain-Cavalry.png",
                             "BannerPlain-Archer.png",
                             "BannerPlain-Support.png",
                             ""};
    for (int t = 0; t <= 6; ++t) EXPECT_STREQ(Unit::getUnitTypeSpriteName(t), sprites[t]);
    EXPECT_STREQ(Unit::getUnitTypeSpriteName(-3), "");
    // Counts every true answer over 7 * 7 * 2 = 98 combinations. With the total at 4, the four
    // pairs checked below are the only ones, so an added advantage fails here even if nobody lists
    // it.
    int advantages = 0;
    for (int own = 0; own <= 6; ++own)
        for (int other = 0; other <= 6; ++other)
            for (const bool oneSided : {false, true}) advantages += Unit::hasUnitTypeAdvantage(own, other, oneSided);
    EXPECT_EQ(advantages, 4);
    EXPECT_TRUE(Unit::hasUnitTypeAdvantage(UnitTypeArcher, UnitTypeInfantry, true));
    EXPECT_FALSE(Unit::hasUnitTypeAdvantage(UnitTypeArcher, UnitTypeInfantry, false));
    EXPECT_TRUE(Unit::hasUnitTypeAdvantage(UnitTypeCavalry, UnitTypeArcher, false));
    EXPECT_TRUE(Unit::hasUnitTypeAdvantage(UnitTypePolearm, UnitTypeCavalry, false));
    EXPECT_TRUE(Unit::hasUnitTypeAdvantage(UnitTypeInfantry, UnitTypePolearm, false));
}

// One index serves all sound lists. It is advanced before the lookup and goes back to 0 when it
// passes the end of the list asked for, so a call for one name changes what the next name returns.
TEST(Unit, SoundsShareOneCounter) {
    engine::testing::Harness harness;
    engine::Dictionary* sounds = engine::Dictionary::create();
    auto list = [](std::initializer_list<const char*> names) {
        engine::Array* a = engine::Array::create();
        for (const char* n : names) a->addObject(engine::String::create(n));
        return a;
    };
    sounds->setObject(list({"a0", "a1", "a2"}), "MeleeShield");
    sounds->setObject(list({"b0", "b1"}), "RangedGun");
    sounds->setObject(list({}), "Empty");
    Unit::setUnitSounds(sounds);
    EXPECT_EQ(Unit::getNextSoundEffect("MeleeShield"), "a1");  // the second entry first
    EXPECT_EQ(Unit::getNextSoundEffect("MeleeShield"), "a2");
    EXPECT_EQ(Unit::getNextSoundEffect("RangedGun"), "b0");  // 3 is past its end
    EXPECT_EQ(Unit::getNextSoundEffect("MeleeShield"), "a1");
    EXPECT_EQ(Unit::getNextSoundEffect("Missing"), "");
    EXPECT_EQ(Unit::getNextSoundEffect("Empty"), "");
    // The missing and the empty list did not move the index: it was 1 after the last "a1" and is 2
    // now.
    EXPECT_EQ(Unit::getNextSoundEffect("MeleeShield"), "a2");
    // The sound table is static and outlives the test, so it is unset here to keep this dictionary
    // away from later tests.
    Unit::setUnitSounds(nullptr);
}

}  // namespace
}  // namespace battletest
