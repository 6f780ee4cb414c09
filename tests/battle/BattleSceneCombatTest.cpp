// The battle screen's side of the exchanges: the combat mask, the shake and
// the sounds' log lines.
#include <gtest/gtest.h>

#include "BattleScreenTestSupport.h"
#include "battle/BattleSceneFlatOverlay.h"
#include "battle/UnitBanner.h"
#include "engine/Director.h"

namespace battletest {
namespace {

class BattleSceneCombatTest : public BattleScreenTest {};

TEST_F(BattleSceneCombatTest, ShakeExtendsAndEndsAtTheOrigin) {
    FixtureBattleScene& s = scene();
    const double start = engine::Director::sharedDirector()->getRunningTime();
    s.shakeScene(0.4f);
    EXPECT_NEAR(s.shakeEndTime, start + 0.4, 1e-6);
    harness().advance(0.2);
    const double mid = engine::Director::sharedDirector()->getRunningTime();
    // A shorter request while it runs leaves the end; a longer one extends it.
    s.shakeScene(0.1f);
    EXPECT_NEAR(s.shakeEndTime, start + 0.4, 1e-6);
    s.shakeScene(0.4f);
    EXPECT_NEAR(s.shakeEndTime, mid + 0.4, 1e-6);
    harness().advance(0.3);
    harness().advance(0.3);
    EXPECT_EQ(s.getPosition().x, 0);
    EXPECT_EQ(s.getPosition().y, 0);
    EXPECT_EQ(s.getNumberOfRunningActions(), 0u);
}

TEST_F(BattleSceneCombatTest, MaskShowsOnlyTheFightersBannersAndHidingRestoresTheLiving) {
    FixtureBattleScene& s = scene();
    BattleUnit* a = makeUnit(kInfantry, 1, 2, 2);
    BattleUnit* d = makeUnit(kInfantry, 2, 2, 3);
    BattleUnit* other = makeUnit(kInfantry, 2, 5, 5);
    BattleUnit* dead = makeUnit(kInfantry, 2, 6, 6);
    s.showCombatMaskWithUnits({a, d});
    EXPECT_TRUE(s.getFlatOverlay()->isVisible());
    EXPECT_TRUE(a->getBanner()->isVisible());
    EXPECT_TRUE(d->getBanner()->isVisible());
    EXPECT_FALSE(other->getBanner()->isVisible());
    EXPECT_EQ(a->getZOrder(), INT_MAX - 5);
    EXPECT_EQ(a->getBanner()->getZOrder(), INT_MAX - 3);
    dead->setHealth(0);
    s.hideCombatMaskWithUnits();
    EXPECT_FALSE(s.getFlatOverlay()->isVisible());
    EXPECT_TRUE(other->getBanner()->isVisible());
    EXPECT_FALSE(dead->getBanner()->isVisible());
    EXPECT_EQ(a->getZOrder(), a->getIntendedZOrder());
    EXPECT_EQ(a->getBanner()->getZOrder(), BattleScene::kUnitBannerZ);
}

TEST_F(BattleSceneCombatTest, SoundRequestsAreLogged) {
    scene().playUnitAcknowledgeSound(4);
    scene().playUnitAttackSound(3);
    scene().playUnitHitSound(2);
    EXPECT_TRUE(harness().logContains("Player Acknowledge Sound: 4"));
    EXPECT_TRUE(harness().logContains("Player Attack Sound: 3"));
    EXPECT_TRUE(harness().logContains("Player Hit Sound: 2"));
}

}  // namespace
}  // namespace battletest
