// The ability registry, the kinds, usability and targeting.
#include <gtest/gtest.h>

#include <algorithm>

#include "BattleTestSupport.h"
#include "battle/model/AblBombard.h"
#include "battle/model/AblInvoke.h"
#include "battle/model/AblPilum.h"
#include "battle/model/AblWeb.h"
#include "battle/model/Ability.h"
#include "battle/model/AbilityActiveTargetDirection.h"
#include "battle/model/AbilityActiveTargetSelf.h"
#include "battle/model/AbilityActiveTargetTile.h"
#include "battle/model/AbilityActiveTargetUnit.h"
#include "battle/model/AbilityAura.h"
#include "battle/model/AbilityFamily.h"
#include "battle/model/MapArray.h"

namespace battletest {
namespace {

using Tiles = std::vector<std::pair<int, int>>;

// Passive has no class of its own to test for: it is what remains when none of the other four
// casts succeeds.
enum class Kind { Tile, Unit, Self, Aura, Passive };

// The casts run in order and the first that succeeds decides. A null pointer fails them all and
// would come back as Passive, so callers check for null before asking.
Kind kindOf(const Ability* a) {
    if (dynamic_cast<const AbilityActiveTargetTile*>(a)) return Kind::Tile;
    if (dynamic_cast<const AbilityActiveTargetUnit*>(a)) return Kind::Unit;
    if (dynamic_cast<const AbilityActiveTargetSelf*>(a)) return Kind::Self;
    if (dynamic_cast<const AbilityAura*>(a)) return Kind::Aura;
    return Kind::Passive;
}

TEST(AbilityRegistry, EveryClassIsFoundWithItsKind) {
    engine::testing::Harness harness;
    AbilityFamily::registerAll();
    // The expected kind drives two checks in the loop: the class the ability derives from, and
    // whether it counts as active.
    const struct {
        const char* name;
        Kind kind;
    } family[] = {
        {"AblBombard", Kind::Tile},
        {"AblPilum", Kind::Unit},
        {"AblInvoke", Kind::Unit},
        {"AblWeb", Kind::Unit},
        {"AblInspire", Kind::Self},
        {"AblInspire2", Kind::Self},
        {"AblConcentratedVolley", Kind::Self},
        {"AblFrenzy", Kind::Self},
        {"AblPunish", Kind::Self},
        {"AblScatter", Kind::Self},
        {"AblWarcry", Kind::Self},
        {"AblOversee", Kind::Aura},
        {"AblTerrify", Kind::Aura},
        {"AblBrace", Kind::Passive},
        {"AblCharge", Kind::Passive},
        {"AblEnrage", Kind::Passive},
        {"AblPelt", Kind::Passive},
        {"AblShieldBlock", Kind::Passive},
        {"AblShroud", Kind::Passive},
        {"AblSpikeWall", Kind::Passive},
    };
    for (const auto& f : family) {
        Ability* a = Ability::createWithTemplate(f.name);
        // A fatal assertion, because the next lines dereference the pointer; the name in the
        // message tells which entry was missing.
        ASSERT_NE(a, nullptr) << f.name;
        EXPECT_EQ(a->className, f.name);
        EXPECT_EQ(kindOf(a), f.kind) << f.name;
        // Tile, Unit and Self are the kinds a player can trigger. An aura or a passive has to
        // answer false here, so AblOversee is checked as not active just like AblBrace.
        EXPECT_EQ(a->isActive(), f.kind == Kind::Tile || f.kind == Kind::Unit || f.kind == Kind::Self) << f.name;
    }
    for (const char* name : AbilityFamily::kClassNames) {
        // The names are held in a local so that begin and end in the search belong to the same
        // container.
        const auto names = Ability::registeredNames();
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }

    Ability* pilum = Ability::createWithTemplate("AblPilum");
    // A fresh ability has range -1, not 0, so a test that needs a reach has to set one, as give()
    // does below.
    EXPECT_EQ(pilum->range, -1);
    EXPECT_EQ(pilum->replayDuration, 0.0f);
    EXPECT_EQ(pilum->abilityID, 0);
    // An unknown name and an empty one both give null instead of a fallback ability.
    EXPECT_EQ(Ability::createWithTemplate("AblNope"), nullptr);
    EXPECT_EQ(Ability::createWithTemplate(""), nullptr);

    // A later entry replaces an earlier one; registering all again restores them.
    Ability::registerAbility("AblPilum", []() -> Ability* { return AblWeb::create(); });
    // className comes from the object that was built, so it shows which factory ran: asking for
    // AblPilum now yields an AblWeb.
    EXPECT_EQ(Ability::createWithTemplate("AblPilum")->className, "AblWeb");
    AbilityFamily::registerAll();
    EXPECT_EQ(Ability::createWithTemplate("AblPilum")->className, "AblPilum");

    auto* bombard = dynamic_cast<AblBombard*>(Ability::createWithTemplate("AblBombard"));
    ASSERT_NE(bombard, nullptr);
    EXPECT_TRUE(bombard->showsTargetArea);
    EXPECT_FALSE(bombard->showsTargetTileBanner);
    Ability* aura = Ability::createWithTemplate("AblOversee");
    aura->range = 3;
    // The aura's reach follows the range field written after creation; it is not fixed when the
    // object is made.
    EXPECT_EQ(dynamic_cast<AbilityAura*>(aura)->auraRange(), 3);
}

// The board is 16 x 16, so coordinates run from 0 to 15. The tiles expected to be out of reach
// below, such as (10, 15), still lie on the map and are refused by distance, not by the border.
class Targeting : public BoardTest {
protected:
    Targeting() : BoardTest(16, 16) {}

    // Creates the ability by name, sets its range, adds it to the unit and returns it as T. The
    // name must be registered, since the result is used without a check; a T that does not fit the
    // class gives null.
    template <class T = Ability>
    T* give(Unit* u, const char* name, int range = 0) {
        Ability* a = Ability::createWithTemplate(name);
        a->range = range;
        u->addAbility(a);
        // A formation answers from its own ability lists, which are rebuilt after each addition so
        // that the queries in the tests see the new one. A unit without a formation skips this.
        if (u->getFormation()) u->getFormation()->rebuildAbilityLists();
        return dynamic_cast<T*>(a);
    }
    // Compares units by gameID in their original order, so a failed expectation prints readable
    // numbers instead of pointers.
    static std::vector<int> ids(const std::vector<Unit*>& units) {
        std::vector<int> out;
        for (const Unit* u : units) out.push_back(u->gameID);
        return out;
    }
};

TEST_F(Targeting, UsableByFormationSizeAndCooldown) {
    Formation* pair = makeFormation(kInfantry, 1, {{2, 2}, {3, 2}});
    Ability* a = give(pair->getAnchor(), "AblInspire");
    // The formation has two units: a minimum of 3 refuses it and a minimum of 2 lets it through,
    // which leaves the cooldown as the only obstacle in the next check.
    a->minFormationSize = 3;
    EXPECT_FALSE(a->isUsable());
    a->minFormationSize = 2;
    a->cooldownRemaining = 1;
    EXPECT_FALSE(a->isUsable());
    a->cooldownRemaining = 0;
    EXPECT_TRUE(a->isUsable());

    // Formation level: one usable copy, or every copy when the flag says so.
    Ability* b = give(pair->getUnits()[1], "AblInspire");
    b->cooldownRemaining = 2;
    // The first unit's copy is ready and the second waits 2 rounds. One ready copy is enough, and
    // the reported cooldown is the lowest, 0.
    EXPECT_TRUE(pair->isActiveAbilityUsable("AblInspire"));
    EXPECT_EQ(pair->getActiveAbilityCooldown("AblInspire"), 0);
    a->requiresAllUnits = true;  // the distinct entry is the first unit's
    // With the flag each copy must be ready. The second still waits, so the answer turns to false
    // and the reported cooldown becomes the highest, 2.
    EXPECT_FALSE(pair->isActiveAbilityUsable("AblInspire"));
    EXPECT_EQ(pair->getActiveAbilityCooldown("AblInspire"), 2);
    EXPECT_FALSE(pair->isActiveAbilityUsable("AblFrenzy"));
    // An ability that no unit has reports INT_MAX, which cannot be mistaken for a cooldown about
    // to end.
    EXPECT_EQ(pair->getActiveAbilityCooldown("AblFrenzy"), INT_MAX);
    // One entry per name; passives apart.
    give(pair->getAnchor(), "AblBrace");
    // Both copies of AblInspire count here, while the distinct list merges them into one. AblBrace
    // appears in neither count but is still found by name.
    EXPECT_EQ(pair->getActiveAbilities().size(), 2u);
    EXPECT_EQ(pair->getDistinctActiveAbilities().size(), 1u);
    EXPECT_EQ(pair->getAbility("AblBrace")->className, "AblBrace");
    EXPECT_EQ(pair->getAbility("AblInspire"), a);
}

// keepOnlyUnits filters the vector in place and keeps its order, so each case starts from a fresh
// copy of all six units. The dead opponent must drop out in every case.
TEST_F(Targeting, KeepOnlyUnits) {
    Unit* caster = makeUnit(kInfantry, 1, 0, 0);
    Unit* friendUnit = makeUnit(kInfantry, 1, 5, 5);
    Unit* foe = makeUnit(kInfantry, 2, 9, 9);
    Unit* deadFoe = makeUnit(kInfantry, 2, 3, 3);
    deadFoe->setHealth(0);
    Unit* beast = makeUnit(kSwarm, 2, 10, 2);
    Unit* plain = makeUnit(kInfantry, 2, 12, 2);
    const std::vector<Unit*> all = {caster, friendUnit, foe, deadFoe, beast, plain};

    std::vector<Unit*> units = all;
    // The first flag keeps the units of the other faction. With no map given, position plays no
    // part.
    AbilityActiveTargetUnit::keepOnlyUnits(units, caster, nullptr, true, false, false);
    EXPECT_EQ(units, (std::vector<Unit*>{foe, beast, plain}));  // wherever they stand
    units = all;
    // The second flag keeps the caster's own faction, and the caster itself counts as one of them.
    AbilityActiveTargetUnit::keepOnlyUnits(units, caster, nullptr, false, true, false);
    EXPECT_EQ(units, (std::vector<Unit*>{caster, friendUnit}));
    units = all;
    AbilityActiveTargetUnit::keepOnlyUnits(units, caster, nullptr, false, false, true);
    EXPECT_EQ(units, (std::vector<Unit*>{caster, friendUnit}));

    // Against a map: a swarm counts by any tile of its block.
    MapArray map = board().makeMap();
    map.set(11, 3, 1);  // the beast's (x+1, y+1)
    map.set(13, 3, 1);  // beside the plain unit's tile only
    // The opponent at (9, 9) stands on this tile, but only the value 1 marks a usable tile, so it
    // is dropped.
    map.set(9, 9, 2);   // not 1
    units = all;
    // With all three flags off no faction is filtered out, and the map alone decides among the
    // living units.
    AbilityActiveTargetUnit::keepOnlyUnits(units, caster, &map, false, false, false);
    EXPECT_EQ(units, (std::vector<Unit*>{beast}));
}

TEST_F(Targeting, BombardRing) {
    Formation* f = makeFormation(kInfantry, 1, {{10, 10}});
    auto* bombard = give<AblBombard>(f->getAnchor(), "AblBombard");
    bombard->primaryValue = 2;
    bombard->secondaryValue = 4;
    MapArray map = board().makeMap();
    bombard->getUsableMap(&map);
    // primaryValue is the nearest distance and secondaryValue the farthest, both included and
    // counted in steps along x and y. (12, 10) is 2 away and (10, 14) is 4 away, so both are in; 1
    // and 5 steps are out.
    EXPECT_EQ(map.get(12, 10), 1);
    EXPECT_EQ(map.get(10, 14), 1);
    EXPECT_EQ(map.get(11, 10), 0);
    EXPECT_EQ(map.get(10, 15), 0);
    EXPECT_EQ(map.get(10, 10), 0);
    // Within 4 steps lie 1 + 4 + 8 + 12 + 16 = 41 tiles, and the 5 within 1 step are taken away,
    // leaving 36.
    EXPECT_EQ(map.countPositive(), 41 - 5);
    bombard->primaryValue = 0;
    bombard->getUsableMap(&map);
    EXPECT_EQ(map.get(10, 10), 1);

    // A tile near one unit of the line is cleared even in the other's ring.
    Formation* line = makeFormation(kInfantry, 1, {{2, 2}, {3, 2}});
    auto* lineBombard = give<AblBombard>(line->getAnchor(), "AblBombard");
    lineBombard->primaryValue = 2;
    lineBombard->secondaryValue = 2;
    lineBombard->getUsableMap(&map);
    EXPECT_EQ(map.get(1, 2), 0);  // 1 from (2, 2), 2 from (3, 2)
    // Being 2 from one unit and 3 from the other is enough: (0, 2) is in the ring of (2, 2), and
    // (5, 2) in that of (3, 2).
    EXPECT_EQ(map.get(0, 2), 1);
    EXPECT_EQ(map.get(5, 2), 1);

    std::vector<int> xs, ys;
    bombard->getHighlightPositions(0, 0, xs, ys);
    // The two vectors run in parallel: the tile itself, then its four neighbours. They are not
    // clipped to the map, as the -1 entries for tile (0, 0) show.
    EXPECT_EQ(xs, (std::vector<int>{0, 1, 0, -1, 0}));
    EXPECT_EQ(ys, (std::vector<int>{0, 0, 1, 0, -1}));
    const engine::Point centre = bombard->getCameraPanPositionForTargetTile(3, 1);
    EXPECT_EQ(centre, board().positionCenterAt(3, 1));
}

TEST_F(Targeting, RangedUnitAbilities) {
    Formation* line = makeFormation(kInfantry, 1, {{4, 8}, {5, 8}}, UnitFacingNorthEast, 4, 1);
    auto* pilum = give<AblPilum>(line->getAnchor(), "AblPilum", 3);
    MapArray map = board().makeMap();
    pilum->getUsableMap(&map);
    // The line's cones with range 3, and every unit's own range back after.
    EXPECT_EQ(map.get(4, 5), 1);
    // Seen from (4, 8), the tile (4, 5) is 3 steps ahead and (4, 4) is 4, one beyond the ability's
    // range.
    EXPECT_EQ(map.get(4, 4), 0);
    EXPECT_EQ(line->getUnits()[1]->range, 1);
    EXPECT_EQ(line->getAnchor()->range, 1);

    // One opponent and one friend stand two tiles ahead of the line, so between those two only the
    // faction decides who is listed. The far opponent tests the distance.
    Unit* foeInRange = makeUnit(kInfantry, 2, 5, 6);
    Unit* foeFar = makeUnit(kInfantry, 2, 12, 12);
    Unit* friendInRange = makeUnit(kInfantry, 1, 4, 6);
    EXPECT_EQ(ids(pilum->getUsableUnits()), (std::vector<int>{foeInRange->gameID}));

    auto* invoke = give<AblInvoke>(line->getUnits()[1], "AblInvoke", 3);
    EXPECT_EQ(ids(invoke->getUsableUnits()), (std::vector<int>{friendInRange->gameID}));
    // A single caster: the radius, without the caster itself.
    Formation* single = makeFormation(kInfantry, 2, {{12, 10}});
    auto* web = give<AblWeb>(single->getAnchor(), "AblWeb", 2);
    EXPECT_EQ(ids(web->getUsableUnits()), std::vector<int>{});
    auto* heal = give<AblInvoke>(single->getAnchor(), "AblInvoke", 2);
    // The unit at (12, 12) belongs to this caster's own faction and is exactly 2 steps from (12,
    // 10), so it is listed. For the web above, no unit of the other faction is within 2.
    EXPECT_EQ(ids(heal->getUsableUnits()), (std::vector<int>{foeFar->gameID}));
    EXPECT_EQ(single->getAnchor()->range, 1);
}

}  // namespace
}  // namespace battletest
