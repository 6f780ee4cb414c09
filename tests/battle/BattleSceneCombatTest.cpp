// The battle screen's side of the exchanges: the combat mask, the shake and
// the sounds' log lines.
#include <gtest/gtest.h>

#include "BattleScreenTestSupport.h"
#include "battle/BattleSceneFlatOverlay.h"
#include "battle/BattleFormation.h"
#include "battle/ReplaySequencer.h"
#include "battle/UnitBanner.h"
#include "battle/model/CommandID.h"
#include "battle/model/RoundLog.h"
#include "TableBuilder.h"
#include "engine/Director.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"

namespace battletest {
namespace {

// Calls the scene's combat functions directly, without a replay, and checks what they leave on the
// scene: the shake's end time, the draw order and visibility of units and banners, the effect
// sprites and the log. A second fixture further down feeds a round log to the same scene and lets
// its replay call on the mask and the deaths as time advances. Both rely on the harness clock, so
// the lengths passed to advance are tied to how long the effects and replay steps take.
class BattleSceneCombatTest : public BattleScreenTest {};

TEST_F(BattleSceneCombatTest, ShakeExtendsAndEndsAtTheOrigin) {
    FixtureBattleScene& s = scene();
    // The shake's end is kept as a point on the director's running time, not as time left, so the
    // checks add the length to a reading of that clock.
    const double start = engine::Director::sharedDirector()->getRunningTime();
    s.shakeScene(0.4f);
    EXPECT_NEAR(s.combat().shakeEndTime, start + 0.4, 1e-6);
    harness().advance(0.2);
    const double mid = engine::Director::sharedDirector()->getRunningTime();
    // A shorter request while it runs leaves the end; a longer one extends it.
    s.shakeScene(0.1f);
    // At 0.2 seconds a request for 0.1 would end at 0.3, before the 0.4 already set, so the later
    // end stays.
    EXPECT_NEAR(s.combat().shakeEndTime, start + 0.4, 1e-6);
    // From 0.2 seconds another 0.4 ends at 0.6. The two advances below reach 0.8, past that end.
    s.shakeScene(0.4f);
    EXPECT_NEAR(s.combat().shakeEndTime, mid + 0.4, 1e-6);
    harness().advance(0.3);
    harness().advance(0.3);
    EXPECT_EQ(s.getPosition().x, 0);
    EXPECT_EQ(s.getPosition().y, 0);
    // No action may be left on the scene, since one still running could move it off the origin
    // again.
    EXPECT_EQ(s.getNumberOfRunningActions(), 0u);
}

TEST_F(BattleSceneCombatTest, MaskShowsOnlyTheFightersBannersAndHidingRestoresTheLiving) {
    FixtureBattleScene& s = scene();
    BattleUnit* a = makeUnit(kInfantry, 1, 2, 2);
    BattleUnit* d = makeUnit(kInfantry, 2, 2, 3);
    BattleUnit* other = makeUnit(kInfantry, 2, 5, 5);
    BattleUnit* dead = makeUnit(kInfantry, 2, 6, 6);
    // Not on the field yet, hidden with its banner as the loader leaves it.
    BattleUnit* waiting = makeUnit(kInfantry, 2, 7, 0);
    waiting->deploymentIndex = 3;
    waiting->setVisible(false);
    waiting->getBanner()->setVisibleReal(false);
    // The list names the fighters; the banner of a unit outside it, such as other, is hidden for
    // the time of the mask.
    s.showCombatMaskWithUnits({a, d});
    EXPECT_TRUE(s.getFlatOverlay()->isVisible());
    EXPECT_TRUE(a->getBanner()->isVisible());
    EXPECT_TRUE(d->getBanner()->isVisible());
    EXPECT_FALSE(other->getBanner()->isVisible());
    EXPECT_EQ(a->getZOrder(), INT_MAX - 5);
    // Two above the fighters themselves, so a fighter's banner is drawn over both units.
    EXPECT_EQ(a->getBanner()->getZOrder(), INT_MAX - 3);
    // Dies while the mask is up, so hiding has to look at the health of that moment and not at who
    // was alive when it was shown.
    dead->setHealth(0);
    // Takes no list: other gets its banner back, dead has no health and stays without one, and
    // waiting stays hidden although it lives, because it is not on the field yet.
    s.hideCombatMaskWithUnits();
    EXPECT_FALSE(s.getFlatOverlay()->isVisible());
    EXPECT_TRUE(other->getBanner()->isVisible());
    EXPECT_FALSE(dead->getBanner()->isVisible());
    EXPECT_FALSE(waiting->getBanner()->isVisible());
    // The raised draw order is temporary; the unit returns to the order meant for its tile and the
    // banner to the common banner layer.
    EXPECT_EQ(a->getZOrder(), a->getIntendedZOrder());
    EXPECT_EQ(a->getBanner()->getZOrder(), BattleScene::kUnitBannerZ);
}

TEST_F(BattleSceneCombatTest, AttackEffectsByKindAndSlashForKindsWithoutTheirOwn) {
    FixtureBattleScene& s = scene();
    // Set up before the effects are played and paired with the dealloc at the end of the test.
    s.initCombatCategory();
    // Counts sprites directly on the terrain node at the effects' draw order. Fighters' banners
    // use that same order while the mask is up, so this works here because no mask is shown.
    auto effects = [&] {
        int n = 0;
        for (engine::Node* child : s.getTerrainNode()->getChildren())
            if (child->getZOrder() == INT_MAX - 3 && dynamic_cast<engine::Sprite*>(child)) ++n;
        return n;
    };
    // Taken before the first effect, so the checks depend on the difference and not on what the
    // terrain node already holds.
    const int before = effects();
    // A polearm kind without an effect of its own: three slashes, one after another.
    s.playUnitAttackEffect(kPolearm, 3, 3);
    // The three slashes play in turn, yet their sprites are added together, so the count rises by
    // 3 before any time passes.
    EXPECT_EQ(effects(), before + 3);
    harness().advance(2.0);
    EXPECT_EQ(effects(), before) << "each removes itself at its end";
    // The stones of kind 3: one sprite.
    s.playUnitAttackEffect(3, 3, 3);
    EXPECT_EQ(effects(), before + 1);
    s.deallocCombatCategory();
}

TEST_F(BattleSceneCombatTest, SoundRequestsAreLogged) {
    // The number passed in comes back in the log line, so a request can be checked without
    // listening for a sound.
    scene().playUnitAcknowledgeSound(4);
    scene().playUnitAttackSound(3);
    scene().playUnitHitSound(2);
    EXPECT_TRUE(harness().logContains("Player Acknowledge Sound: 4"));
    EXPECT_TRUE(harness().logContains("Player Attack Sound: 3"));
    EXPECT_TRUE(harness().logContains("Player Hit Sound: 2"));
}

}  // namespace
}  // namespace battletest

namespace battletest {
namespace {

// Key 0 holds the kind of the replay step. The caller chains the other keys it needs, whose
// meaning depends on that kind.
Table subStep(int type) { return Table().i(0, type); }

// The scene as the replay's presenter, on its own scheduler.
class BattleSceneReplayTest : public BattleScreenTest {
protected:
    // The log and the round number have to be in place before endTurnPart2, which starts the
    // replay from them. A replay of round 1 ends with the scene on round 2.
    void replay(const Table& log) {
        scene().turns().roundLog = RoundLog::read(log);
        scene().board().setRoundNum(1);
        scene().endTurnPart2();
    }
};

TEST_F(BattleSceneReplayTest, AMoveAndAnExchangeWithADeathPlayOnTheScene) {
    FixtureBattleScene& s = scene();
    BattleFormation* mine = makeFormation(kInfantry, 1, {{2, 2}});
    BattleFormation* foe = makeFormation(kInfantry, 2, {{2, 5}});
    Unit* a = mine->getAnchor();
    Unit* d = foe->getAnchor();
    // The dead unit leaves its formation; the test keeps it to look at.
    engine::RefPtr<Unit> heldA(a), heldD(d);
    // Keys 3 and 4 name the two fighters by their game ids; they must be ids of units on the
    // scene.
    Table pairStep = subStep(ReplaySubCommandCombatPairsData).i(3, a->gameID).i(4, d->gameID).i(5, 1).i(6, 2).i(12, 10);
    Table steps;
    // The steps play in key order. The move takes the unit from (2, 2) to (2, 4), next to the foe
    // at (2, 5). The pairs and the deaths are each enclosed by a start and an end step, with their
    // data between.
    steps.h(1, subStep(ReplaySubCommandMove).i(1, 2).i(2, 4))
        .h(2, subStep(ReplaySubCommandMoveEnd))
        .h(3, subStep(ReplaySubCommandCombatPairsStart))
        .h(4, pairStep)
        .h(5, subStep(ReplaySubCommandCombatPairsEnd))
        .h(6, subStep(ReplaySubCommandKillUnitsStart))
        .h(7, subStep(ReplaySubCommandKillUnitsData).i(16, d->gameID))
        .h(8, subStep(ReplaySubCommandKillUnitsEnd));
    // The outer table numbers the orders; each carries the formation under key 1, the command
    // under key 2 and its steps under key 3.
    replay(Table().h(1, Table().i(1, mine->getFormationID()).i(2, CommandIDAdvance).h(3, steps)));
    // Time enough for the move of two tiles. The checks that follow fall at 1.6, 4.6, 7.1 and 8.1
    // seconds, so a change to the length of a replay step can shift what they see.
    harness().advance(1.1);
    EXPECT_EQ(a->getY(), 4);
    // The exchange: the mask shows with the two banners alone over it.
    harness().advance(0.5);
    EXPECT_TRUE(s.getFlatOverlay()->isVisible());
    harness().advance(3.0);
    EXPECT_LE(d->getHealth(), 0);
    // The deaths blink, then the unit goes and the mask with it.
    harness().advance(2.5);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(s.getFlatOverlay()->isVisible());
    // Leaving the formation is part of the death, which is why the test reads the unit through its
    // own reference.
    EXPECT_EQ(d->getFormation(), nullptr);
    harness().advance(1.0);
    EXPECT_EQ(s.getRoundNum(), 2) << "the command phase follows";
}

// A dead unit's picture may still run a tint or an attack whose end sets the
// idle animation again; nothing of it outlives the death.
TEST_F(BattleSceneReplayTest, TheDeadStopEveryActionOfThemselvesTheirPictureAndBanner) {
    BattleFormation* mine = makeFormation(kInfantry, 1, {{2, 2}});
    BattleFormation* foe = makeFormation(kInfantry, 2, {{2, 5}});
    auto* d = dynamic_cast<BattleUnit*>(foe->getAnchor());
    ASSERT_NE(d, nullptr);
    engine::RefPtr<Unit> held(d);
    // Counts the delayed callbacks that still fire; one would mean that an action outlived its
    // unit.
    int late = 0;
    // Builds a fresh action for each node. The callback refers to the local counter, so it must
    // not run after the test has returned.
    auto lingering = [&late] {
        return engine::Sequence::create(engine::DelayTime::create(30.0f),
                                        engine::CallFunc::create([&late] { ++late; }));
    };
    // Lasts 30 seconds, far beyond the death, so it can't have ended by itself when the running
    // actions are counted.
    d->getSprite()->runAction(engine::TintTo::create(30.0f, 128, 0, 0));
    d->getSprite()->runAction(lingering());
    d->getBanner()->runAction(lingering());
    Table steps;
    // Deaths alone, without an exchange before them, so it is the kill steps that must stop the
    // actions.
    steps.h(1, subStep(ReplaySubCommandKillUnitsStart))
        .h(2, subStep(ReplaySubCommandKillUnitsData).i(16, d->gameID))
        .h(3, subStep(ReplaySubCommandKillUnitsEnd));
    replay(Table().h(1, Table().i(1, mine->getFormationID()).i(2, CommandIDStandGround).h(3, steps)));
    harness().advance(3.0);
    // Confirms that the death has run to its end; before that, running actions would prove
    // nothing.
    ASSERT_EQ(d->getFormation(), nullptr);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->getSprite()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(d->getBanner()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(d->getNumberOfRunningActions(), 0u);
    // Brings the clock to 33 seconds, past the end of both delays. The sprite's and the banner's
    // callbacks would have made the counter 2.
    harness().advance(30.0);
    EXPECT_EQ(late, 0);
}

TEST_F(BattleSceneReplayTest, FastForwardCutsTheExchange) {
    FixtureBattleScene& s = scene();
    BattleFormation* mine = makeFormation(kInfantry, 1, {{2, 2}});
    // Already next to the attacker at (2, 2), so the log needs no move before the exchange.
    BattleFormation* foe = makeFormation(kInfantry, 2, {{2, 3}});
    Unit* d = foe->getAnchor();
    engine::RefPtr<Unit> held(d);
    Table steps;
    steps.h(1, subStep(ReplaySubCommandCombatPairsStart))
        .h(2, subStep(ReplaySubCommandCombatPairsData).i(3, mine->getAnchor()->gameID).i(4, d->gameID).i(6, 2).i(12, 3))
        .h(3, subStep(ReplaySubCommandCombatPairsEnd));
    replay(Table().h(1, Table().i(1, mine->getFormationID()).i(2, CommandIDStandGround).h(3, steps)));
    harness().advance(1.0);
    // The button must be pressed in the middle of the exchange; with no mask up there would be
    // nothing to cut.
    ASSERT_TRUE(s.getFlatOverlay()->isVisible());
    s.fastForwardBtnTapped(nullptr);
    // No time passes between the tap and these checks, so the mask, the replay and the round
    // number must be settled within the call.
    EXPECT_FALSE(s.getFlatOverlay()->isVisible());
    EXPECT_TRUE(s.getReplay()->isStopped());
    EXPECT_EQ(s.getRoundNum(), 2);
    harness().advance(5.0);
    EXPECT_EQ(s.getRoundNum(), 2) << "the cut replay does not start a second command phase";
}

}  // namespace
}  // namespace battletest
