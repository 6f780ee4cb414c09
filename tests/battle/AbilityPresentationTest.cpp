// The abilities' replayed uses on the battle screen: their durations, the
// moment each applies its buff changes, the health changes, the units they
// hold and let go, and the sprites they put on the map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BattleScreenTestSupport.h"
#include "TableBuilder.h"
#include "app/SpriteSheetManager.h"
#include "battle/AbilityPresentation.h"
#include "battle/BattleAblBombard.h"
#include "battle/BattleAblFrenzy.h"
#include "battle/BattleAblInspire.h"
#include "battle/BattleAblInvoke.h"
#include "battle/BattleAblPilum.h"
#include "battle/BattleAblPunish.h"
#include "battle/BattleAblWeb.h"
#include "battle/BattleSceneFlatOverlay.h"
#include "battle/model/AbilityActiveTargetSelf.h"
#include "battle/model/CommandID.h"
#include "battle/model/RoundLog.h"
#include "engine/Sprite.h"

namespace battletest {
namespace {

constexpr int kOtherBuff = 999;  // an id no ability applies itself

Table results(std::initializer_list<std::pair<int, int>> entries) {
    Table t;
    for (const auto& [id, value] : entries) t.i(id, value);
    return t;
}

class AbilityPresentationTest : public BattleScreenTest {
protected:
    template <class T = AbilityActive>
    T* give(Unit* u, const std::string& name, int primary = 0) {
        Ability* a = Ability::createWithTemplate(name);
        EXPECT_NE(a, nullptr) << name;
        if (!a) return nullptr;
        a->primaryValue = primary;
        u->addAbility(a);
        if (u->getFormation()) u->getFormation()->rebuildAbilityLists();
        return dynamic_cast<T*>(a);
    }

    // One use in the round log: the command, buff steps, then the use.
    void replayUse(Formation* f, const std::string& name, Unit* target, int x, int y, const Table& result,
                   const std::vector<std::pair<int, int>>& buffs) {
        Table steps;
        int k = 1;
        for (const auto& [unit, buff] : buffs)
            steps.h(k++, Table().i(0, ReplaySubCommandBuffAdd).i(27, unit).i(18, buff).i(19, 1));
        steps.h(k, Table().i(0, ReplaySubCommandUseAbility).i(32, f->getAnchor()->gameID).h(31, result));
        Table command;
        command.i(1, f->getFormationID()).i(2, CommandIDUseAbility).i(4, x).i(5, y).s(8, name).h(3, steps);
        if (target) command.i(6, target->gameID);
        scene().turns().roundLog = RoundLog::read(Table().h(1, command));
        scene().board().setRoundNum(1);
        scene().endTurnPart2();
    }

    // The effect sprites on the map.
    std::vector<engine::Node*> effects() {
        std::vector<engine::Node*> found;
        for (engine::Node* child : scene().getTerrainNode()->getChildren())
            if (child->getTag() == AbilityPresentation::kEffectTag) found.push_back(child);
        return found;
    }

    // Steps the clock until the condition holds; the seconds it took, or -1.
    double until(const std::function<bool()>& condition, double limit = 8.0) {
        constexpr double kFrame = 1.0 / 60;
        for (double t = 0; t <= limit; t += kFrame) {
            if (condition()) return t;
            harness().step();
        }
        return -1;
    }
};

// Each class's duration, and when after its execute it applies the buff
// changes it owns (the others wait for the end of the use).
struct Row {
    const char* name;
    enum { Self, Hostile, Friend, Tile } aim;
    float duration;
    int buffID;     // 0: every accumulated change
    float buffAt;   // seconds after the execute
    bool onTarget;  // the buff belongs to the target (else to the caster)
    std::vector<std::string> sounds;
};

TEST_F(AbilityPresentationTest, DurationsAndTheMomentEachAppliesItsBuffs) {
    const Row rows[] = {
        {"AblBombard", Row::Tile, 3.0f, 1, 1.35f, false, {"Cata_Ability-Throw", "Cata_Ability-Hit"}},
        {"AblPilum", Row::Hostile, 3.2f, 1, 3.1f, true, {"Legion_Ability-Throw", "Legion_Ability-Hit"}},
        {"AblInvoke", Row::Friend, 2.0f, 1, 1.5f, false, {"Dirur_Ability"}},
        {"AblWeb", Row::Hostile, 2.0f, 149, 1.5f, false, {"Equite_Ability-Throw", "Equite_Ability-Hit"}},
        {"AblInspire", Row::Self, 2.5f, 0, 2.4f, false, {}},
        {"AblInspire2", Row::Self, 2.5f, 0, 0.0f, false, {"Chieftain_Ability"}},  // id 1, then every change
        {"AblConcentratedVolley", Row::Self, 1.4f, 148, 1.0f, false, {"Velite_Ability"}},
        {"AblFrenzy", Row::Self, 2.0f, 0, 1.7f, false, {"Painted_Ability"}},
        {"AblPunish", Row::Self, 3.0f, 150, 2.6f, false, {"Legate_Ability"}},
        {"AblScatter", Row::Self, 1.0f, 153, 0.0f, false, {"Char_Ability"}},
        {"AblWarcry", Row::Self, 2.4f, 151, 2.2f, false, {"Nekkid_Ability"}},
    };
    int column = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh units on a fresh column each time.
        const int x = column++ % 8;
        BattleFormation* mine = makeFormation(kInfantry, 1, {{x, 0}});
        BattleFormation* foe = makeFormation(kInfantry, 2, {{x, 3}});
        BattleFormation* friendly = makeFormation(kInfantry, 1, {{x, 6}});
        Unit* caster = mine->getAnchor();
        auto* ability = give(caster, row.name, 2);
        ASSERT_NE(ability, nullptr);
        EXPECT_EQ(ability->className, row.name);
        Unit* target = row.aim == Row::Hostile  ? foe->getAnchor()
                       : row.aim == Row::Friend ? friendly->getAnchor()
                                                : nullptr;
        Unit* holder = row.onTarget ? target : caster;
        const int own = row.buffID ? row.buffID : 7;
        replayUse(mine, row.name, target, x, 3, results({{foe->getAnchor()->gameID, 1}}),
                  {{holder->gameID, own}, {holder->gameID, kOtherBuff}});

        ASSERT_GE(until([&] { return ability->replayDuration > 0; }), 0);
        EXPECT_FLOAT_EQ(ability->replayDuration, row.duration);
        const double buffAt = until([&] { return holder->getBuff(own) != nullptr; });
        EXPECT_NEAR(buffAt, row.buffAt, 0.05);
        // An id the ability does not own waits for the end of the use (or
        // came with "every change").
        const bool every = row.buffID == 0;
        EXPECT_EQ(holder->getBuff(kOtherBuff) != nullptr, every);
        if (!every) {
            const double rest = until([&] { return holder->getBuff(kOtherBuff) != nullptr; });
            EXPECT_NEAR(buffAt + rest, std::max(row.duration, 0.6f), 0.05);
        }
        for (const std::string& sound : row.sounds)
            EXPECT_EQ(harness().audio().countCalls("playEffect BRFD_SFX_" + sound + ".ogg"), 1u) << sound;
        // The use ends, the mask goes and the command phase follows.
        until([&] { return scene().getRoundNum() == 2; });
        EXPECT_EQ(scene().getRoundNum(), 2);
        EXPECT_FALSE(scene().getFlatOverlay()->isVisible());
        for (const char* sheet :
             {"AblAnimBombard.plist", "AblAnimWeb.plist", "AblAnimPunish.plist", "AblAnimFrenzy.plist"})
            EXPECT_EQ(SpriteSheetManager::useCount(sheet), 0) << sheet;
        harness().advance(2.0);
    }
}

TEST_F(AbilityPresentationTest, HealthChangesFromTheTableOrTheAbilitysOwnValue) {
    BattleFormation* mine = makeFormation(kInfantry, 1, {{1, 1}});
    BattleFormation* foe = makeFormation(kInfantry, 2, {{1, 4}});
    BattleUnit* healed = makeUnit(kInfantry, 1, 5, 5, UnitFacingNorthEast, 5, 10);
    Unit* caster = mine->getAnchor();
    Unit* enemy = foe->getAnchor();

    // Inspire: a negative value heals, after 2.2 s; the mask shows the unit, not the caster.
    auto* inspire = give<BattleAblInspire>(caster, "AblInspire");
    inspire->executeOnUnit(nullptr, results({{healed->gameID, -5}, {4711, 3}}));
    EXPECT_EQ(inspire->getKeptUnits().size(), 1u) << "an id of no unit is skipped";
    EXPECT_TRUE(healed->getBanner()->isVisible());
    EXPECT_FALSE(dynamic_cast<BattleUnit*>(caster)->getBanner()->isVisible());
    harness().advance(2.1);
    EXPECT_EQ(healed->getHealth(), 5);
    harness().advance(0.2);
    EXPECT_EQ(healed->getHealth(), 10);
    EXPECT_TRUE(inspire->getKeptUnits().empty());

    // Pilum: its own damage, whatever the table says.
    auto* pilum = give<BattleAblPilum>(caster, "AblPilum", 3);
    pilum->executeOnUnit(enemy, results({{enemy->gameID, 9}}));
    harness().advance(2.8);
    EXPECT_EQ(enemy->getHealth(), 10);
    harness().advance(0.2);
    EXPECT_EQ(enemy->getHealth(), 7);
    harness().advance(0.2);
    EXPECT_EQ(pilum->getTarget(), nullptr);

    // Bombard: the table's damage, once the stone has fallen.
    auto* bombard = give<BattleAblBombard>(caster, "AblBombard");
    bombard->preExecute();
    bombard->executeOnPosition(1, 4, results({{enemy->gameID, 2}}));
    harness().advance(1.3);
    EXPECT_EQ(enemy->getHealth(), 7);
    harness().advance(0.2);
    EXPECT_EQ(enemy->getHealth(), 5);
    bombard->postExecute();

    // Empty tables: Bombard masks its caster alone and hurts nobody; the
    // self abilities put up no icons.
    harness().advance(3.0);
    bombard->preExecute();
    bombard->executeOnPosition(1, 4, results({}));
    EXPECT_TRUE(dynamic_cast<BattleUnit*>(caster)->getBanner()->isVisible());
    EXPECT_FALSE(dynamic_cast<BattleUnit*>(enemy)->getBanner()->isVisible());
    harness().advance(2.0);
    EXPECT_EQ(enemy->getHealth(), 5);
    bombard->postExecute();
    EXPECT_FALSE(scene().getFlatOverlay()->isVisible());
    EXPECT_EQ(effects().size(), 0u);
    for (const char* name : {"AblInspire", "AblInspire2", "AblPunish"}) {
        auto* self = dynamic_cast<AbilityActiveTargetSelf*>(give(caster, name));
        self->executeOnUnit(nullptr, results({}));
        if (std::string(name) != "AblPunish") {
            EXPECT_EQ(effects().size(), 0u) << name;
        }
        harness().advance(3.0);
    }
}

TEST_F(AbilityPresentationTest, HeldUnitsAreLetGoAfterTheUseAndWhenTheAbilityGoesMidUse) {
    BattleFormation* mine = makeFormation(kInfantry, 1, {{1, 1}});
    BattleFormation* foe = makeFormation(kInfantry, 2, {{1, 4}});
    Unit* enemy = foe->getAnchor();
    harness().advance(1.0);  // what the unit's own start holds has gone
    const unsigned base = enemy->referenceCount();

    auto* punish = give<BattleAblPunish>(mine->getAnchor(), "AblPunish");
    punish->executeOnUnit(nullptr, results({{enemy->gameID, 1}}));
    EXPECT_GT(enemy->referenceCount(), base);
    harness().advance(3.5);
    EXPECT_TRUE(punish->getKeptUnits().empty());
    EXPECT_EQ(enemy->referenceCount(), base) << "the last step lets it go";

    // An ability that goes while its use plays (its caster and the effects
    // gone with the board) lets its units go with it.
    BattleUnit* caster = makeUnit(kInfantry, 1, 6, 6);
    auto* invoke = give<BattleAblInvoke>(caster, "AblInvoke");
    invoke->executeOnUnit(enemy, results({}));
    EXPECT_GT(enemy->referenceCount(), base);
    scene().board().removeUnit(caster);
    caster->removeFromMap();
    for (engine::Node* effect : effects()) effect->removeFromParentAndCleanup(true);
    harness().step();
    EXPECT_EQ(enemy->referenceCount(), base);

    // A unit that has left the board meanwhile is left alone; postExecute lets it go.
    engine::RefPtr<Unit> leaving(makeUnit(kInfantry, 2, 5, 2));
    auto* bombard = give<BattleAblBombard>(mine->getAnchor(), "AblBombard");
    bombard->preExecute();
    bombard->executeOnPosition(5, 2, results({{leaving->gameID, 4}}));
    scene().board().removeUnit(leaving.get());
    dynamic_cast<BattleUnit*>(leaving.get())->removeFromMap();
    harness().advance(2.0);
    EXPECT_EQ(leaving->getHealth(), 10);
    bombard->postExecute();
    EXPECT_TRUE(bombard->getKeptUnits().empty());

    // A use cut by fast-forward (which rebuilds the board) lets its target
    // go and changes no health.
    engine::RefPtr<Unit> held(enemy);
    engine::RefPtr<BattleAblPilum> pilum(give<BattleAblPilum>(mine->getAnchor(), "AblPilum", 3));
    pilum->executeOnUnit(enemy, results({}));
    scene().fastForwardBtnTapped(nullptr);
    harness().advance(4.0);
    EXPECT_EQ(pilum->getTarget(), nullptr);
    EXPECT_EQ(enemy->referenceCount(), 1u) << "only the test holds it";
    EXPECT_EQ(enemy->getHealth(), 10);
}

TEST_F(AbilityPresentationTest, FrenzyPutsBackTheCastersOwnScale) {
    BattleFormation* mine = makeFormation(kInfantry, 1, {{1, 1}});
    BattleFormation* foe = makeFormation(kInfantry, 2, {{1, 4}});
    auto* caster = dynamic_cast<BattleUnit*>(mine->getAnchor());
    auto* other = dynamic_cast<BattleUnit*>(foe->getAnchor());
    caster->getSprite()->setScale(0.8f);
    other->getSprite()->setScale(1.7f);
    java().answer(javanames::kGameActivity, "shouldDeviceUseLowResUnits", "()Z", true);
    auto* frenzy = give<BattleAblFrenzy>(caster, "AblFrenzy");
    // The use names another unit: the caster's scale is still the one kept.
    frenzy->executeOnUnit(other, results({}));
    EXPECT_FLOAT_EQ(frenzy->getSavedScale(), 0.8f);
    harness().advance(0.6);
    EXPECT_FLOAT_EQ(caster->getSprite()->getScale(), 0.4f) << "low-resolution units play at half scale";
    harness().advance(1.2);
    EXPECT_FLOAT_EQ(caster->getSprite()->getScale(), 0.8f);
    EXPECT_FLOAT_EQ(other->getSprite()->getScale(), 1.7f);
    EXPECT_NE(caster->getSprite()->getActionByTag(BattleUnit::kAnimationTag), nullptr) << "idle again";
}

TEST_F(AbilityPresentationTest, WebStringTurnsWithTheCastersFacing) {
    struct Case {
        UnitFacing facing;
        float rotation;
        float scaleX;
    };
    const Case cases[] = {
        {UnitFacingNorthEast, -45, -1.5f},
        {UnitFacingNorthWest, 45, 1.5f},
        {UnitFacingSouthWest, 0, 1.5f},
        {UnitFacingSouthEast, 0, -1.5f},
    };
    BattleFormation* foe = makeFormation(kInfantry, 2, {{4, 4}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        BattleFormation* mine = makeFormation(kInfantry, 1, {{static_cast<int>(c.facing), 0}}, c.facing);
        auto* web = give<BattleAblWeb>(mine->getAnchor(), "AblWeb");
        web->executeOnUnit(foe->getAnchor(), results({}));
        ASSERT_NE(web->getStringSprite(), nullptr);
        EXPECT_FLOAT_EQ(web->getStringSprite()->getRotation(), c.rotation);
        EXPECT_FLOAT_EQ(web->getStringSprite()->getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(web->getStringSprite()->getScaleY(), 1.5f);
        harness().advance(2.0);
        EXPECT_EQ(web->getTarget(), nullptr);
    }
}

// Bombard's stone in mid-fall over the combat mask.
class AbilityPresentationPaintTest : public AbilityPresentationTest {};

TEST_F(AbilityPresentationPaintTest, BombardMidAnimationOverTheMask) {
    BattleFormation* mine = makeFormation(kInfantry, 1, {{1, 1}});
    BattleFormation* foe = makeFormation(kInfantry, 2, {{3, 4}, {4, 4}});
    makeFormation(kInfantry, 2, {{6, 6}});
    auto* bombard = give<BattleAblBombard>(mine->getAnchor(), "AblBombard");
    bombard->preExecute();
    bombard->executeOnPosition(3, 4, results({{foe->getUnits()[0]->gameID, 2}, {foe->getUnits()[1]->gameID, 1}}));
    harness().advance(0.5);
    EXPECT_TRUE(scene().getFlatOverlay()->isVisible());
    EXPECT_FALSE(effects().empty());
    snapshot("ability_bombard_mid_animation");
    harness().advance(3.0);
    bombard->postExecute();
}

}  // namespace
}  // namespace battletest
