// The unit banner: health gauge, colours, icons, scale, initiative label,
// visibility, bounce and taps.
#include <gtest/gtest.h>

#include "BattleScreenTestSupport.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"

namespace battletest {
namespace {

class UnitBannerTest : public BattleScreenTest {};

TEST_F(UnitBannerTest, HealthGauge) {
    // 9.995 of 10 is 99.95 percent but reads 99.99, while 9.98 gives its plain 99.8, so the step
    // to the full reading lies between those two. Health below zero reads as 0, and a maximum of 0
    // must not lead to a division.
    const struct {
        float health, maxHealth, percent;
    } cases[] = {
        {10, 10, 99.99f},  // full shows just under 100
        {9.995f, 10, 99.99f},
        {9.98f, 10, 99.8f},
        {5, 10, 50},
        {0, 10, 0},
        {-3, 10, 0},
        {5, 0, 0},  // no maximum: an empty gauge
        {0, 0, 0},
    };
    BattleUnit* u = makeUnit(kInfantry, 1, 2, 2);
    UnitBanner* banner = u->getBanner();
    for (const auto& c : cases) {
        // The maximum is a plain field, so it is set first; the gauge is worked out when
        // setHealth() runs.
        u->maxHealth = c.maxHealth;
        u->setHealth(c.health);
        EXPECT_NEAR(banner->getHealthGauge()->getPercentage(), c.percent, 0.001) << c.health << "/" << c.maxHealth;
    }
    // Over a duration: one progress action, a running one replaced.
    u->maxHealth = 10;
    // Starts the timed part from a full gauge, as the last row left health and maximum at 0.
    u->setHealth(10);
    // With quiet off the loss moves the gauge over time. 10 - 4 - 2 leaves 4 of 10, so the gauge
    // must end at 40 percent.
    u->quiet = false;
    u->reduceHealth(4, FloatingTextAnimNone);
    u->reduceHealth(2, FloatingTextAnimNone);
    engine::ProgressTimer* gauge = banner->getHealthGauge();
    EXPECT_EQ(gauge->getNumberOfRunningActions(), 1u);
    EXPECT_NE(gauge->getActionByTag(UnitBanner::kHealthActionTag), nullptr);
    // At 0.25 s the gauge is on its way, strictly between start and goal; at 0.55 s it has
    // arrived. Reaching 40 and not 60 shows that the second loss replaced the goal of the first.
    harness().advance(0.25);
    EXPECT_GT(gauge->getPercentage(), 40);
    EXPECT_LT(gauge->getPercentage(), 99.99);
    harness().advance(0.3);
    EXPECT_NEAR(gauge->getPercentage(), 40, 0.01);
}

TEST_F(UnitBannerTest, PartsColoursAndIcons) {
    BattleUnit* u = makeUnit(kArcher, 2, 2, 2);
    UnitBanner* b = u->getBanner();
    const engine::Color3B blue{40, 40, 200};
    EXPECT_EQ(b->getBackground()->getColor(), blue);
    EXPECT_EQ(b->getHealthGauge()->getColor(), blue);
    EXPECT_EQ(b->getBorder()->getColor(), engine::colors::black);
    EXPECT_EQ(b->getBorder()->getImageName(), "BannerIcon-Border.png");
    EXPECT_EQ(b->getInnerBorder()->getZOrder(), 8);
    EXPECT_EQ(b->getMask()->getOpacity(), 0);
    EXPECT_FALSE(b->getOrderGivenOverlay()->isVisible());
    EXPECT_FALSE(b->getInitiativeBackground()->isVisible());
    EXPECT_EQ(b->getBorder()->getPosition(), engine::Point(0, 140));
    EXPECT_FLOAT_EQ(b->getBorder()->getScale(), UnitBanner::kPartScale);
    // The type icon is held as a plain node because it is not always a sprite; the company banner
    // further down makes this same cast give null.
    auto* icon = dynamic_cast<engine::Sprite*>(b->getTypeIcon());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getImageName(), "BannerPlain-Archer.png");
    EXPECT_FALSE(b->isTouchEnabled());

    // A unit without a faction is neutral: a white banner.
    BattleUnit* neutral = BattleUnit::create(&scene(), kInfantry, nullptr);
    // A unit made directly, without makeUnit(), needs its banner set up by hand before getBanner()
    // is used.
    neutral->initBanner();
    EXPECT_EQ(neutral->getBanner()->getBackground()->getColor(), engine::colors::white);
    EXPECT_EQ(neutral->getBanner()->getHealthGauge()->getColor(), engine::colors::white);

    // An attachment shows its icon, in the old icon's place.
    u->attachmentID = 1;
    b->updateAttachmentIcon();
    // The icon is fetched again because the update puts a new node in place of the one held
    // before.
    icon = dynamic_cast<engine::Sprite*>(b->getTypeIcon());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getImageName(), "attachment_standard_icon.png");
    EXPECT_EQ(icon->getPosition(), engine::Point(0, 140));
    EXPECT_EQ(icon->getZOrder(), 5);

    // The standard bearer shows the company banner of a human player only.
    BattleUnit* bearer = makeUnit(kStandardBearer, 1, 4, 4);
    bearer->getBanner()->updateAttachmentIcon();
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(bearer->getBanner()->getTypeIcon()), nullptr);
    // A player ID of 0 marks the faction as not human, so after another update the bearer falls
    // back to the plain infantry icon.
    faction(1)->playerId = 0;
    bearer->getBanner()->updateAttachmentIcon();
    icon = dynamic_cast<engine::Sprite*>(bearer->getBanner()->getTypeIcon());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getImageName(), "BannerPlain-Infantry.png");
}

TEST_F(UnitBannerTest, ScaleLabelToggleAndOverlay) {
    // A formation of two units draws background and gauge at 0.8 of the part scale, while the
    // borders and the overlay keep full size.
    BattleFormation* line = makeFormation(kInfantry, 1, {{2, 2}, {3, 2}});
    UnitBanner* b = static_cast<BattleUnit*>(line->getAnchor())->getBanner();
    EXPECT_FLOAT_EQ(b->getBackground()->getScale(), 0.8f * UnitBanner::kPartScale);
    EXPECT_FLOAT_EQ(b->getHealthGauge()->getScale(), 0.8f * UnitBanner::kPartScale);
    EXPECT_FLOAT_EQ(b->getInnerBorder()->getScale(), UnitBanner::kPartScale);
    EXPECT_FLOAT_EQ(b->getOrderGivenOverlay()->getScale(), UnitBanner::kPartScale);
    // Leaving one unit brings the full scale back with no call to the banner here, so removeUnit()
    // has to lead to the rescale.
    line->removeUnit(line->getUnits()[1]);
    EXPECT_FLOAT_EQ(b->getBackground()->getScale(), UnitBanner::kPartScale);

    const engine::Size bg = b->getInitiativeBackground()->getContentSize();
    // -1 stands for no initiative and shows dashes, which sit 8 above the middle of the background
    // where a number sits 1 above it.
    b->setInitiativeLabel(-1);
    EXPECT_EQ(b->getInitiativeLabel()->getString(), "--");
    EXPECT_EQ(b->getInitiativeLabel()->getPosition(), engine::Point(bg.width / 2, bg.height / 2 + 8));
    b->setInitiativeLabel(3);
    EXPECT_EQ(b->getInitiativeLabel()->getString(), "3");
    EXPECT_EQ(b->getInitiativeLabel()->getPosition(), engine::Point(bg.width / 2, bg.height / 2 + 1));

    b->setBannerToggleState(UnitBannerDisplayStateInitiative);
    EXPECT_FALSE(b->getTypeIcon()->isVisible());
    EXPECT_TRUE(b->getInitiativeBackground()->isVisible());
    b->updateAttachmentIcon();  // a new icon keeps the state
    EXPECT_FALSE(b->getTypeIcon()->isVisible());
    b->setBannerToggleState(UnitBannerDisplayStateUnitType);
    EXPECT_TRUE(b->getTypeIcon()->isVisible());
    EXPECT_FALSE(b->getInitiativeBackground()->isVisible());

    b->showCommandIssuedOverlay();
    EXPECT_TRUE(b->isOrderGiven());
    EXPECT_TRUE(b->getOrderGivenOverlay()->isVisible());
    b->hideCommandIssuedOverlay();
    EXPECT_FALSE(b->isOrderGiven());
    b->setBannerMaskOpacity(150);
    EXPECT_EQ(b->getMask()->getOpacity(), 150);
}

TEST_F(UnitBannerTest, VisibilityAndTaps) {
    BattleUnit* u = makeUnit(kInfantry, 1, 2, 2);
    UnitBanner* b = u->getBanner();
    b->setTouchEnabled(true);
    harness().step();
    // Worked out once and reused for every tap below, which holds because nothing moves the banner
    // in this test.
    const engine::Point centre = b->getParent()->convertToWorldSpace(b->getCentre());

    // setVisibleReal() hides the banner but leaves the remembered visibility true, so the wanted
    // state can be put back afterwards.
    b->setVisibleReal(false);
    EXPECT_TRUE(b->getRememberedVisibility());
    b->setVisible(b->getRememberedVisibility());
    EXPECT_TRUE(b->isVisible());

    harness().tap(centre);
    ASSERT_EQ(scene().tappedBanners.size(), 1u);
    EXPECT_EQ(scene().tappedBanners[0], b);

    // Hidden, it ignores touches even inside its border; outside it takes none.
    b->setVisible(false);
    harness().tap(centre);
    b->setVisible(true);
    harness().tap(centre + engine::Point(200, 0));
    // While the scene refuses banner taps the touch is claimed but does nothing.
    scene().bannerTapsAllowed = false;
    harness().tap(centre);
    // Four taps were made and only the first counts: the others met a hidden banner, a point 200
    // to the side, and a scene that refused.
    EXPECT_EQ(scene().tappedBanners.size(), 1u);

    // The list of tapped banners cannot tell a claimed touch from an ignored one, so
    // ccTouchBegan() is called directly. The RefPtr keeps the touch alive across both calls.
    engine::RefPtr<engine::Touch> touch(engine::autoreleased(new engine::Touch(1, centre)));
    EXPECT_TRUE(b->ccTouchBegan(touch.get(), nullptr));
    b->setVisible(false);
    EXPECT_FALSE(b->ccTouchBegan(touch.get(), nullptr));
}

TEST_F(UnitBannerTest, Bounce) {
    BattleUnit* u = makeUnit(kInfantry, 1, 2, 2);
    UnitBanner* b = u->getBanner();
    const engine::Point home = scene().positionAt(2, 2);
    // Starts 10 above home, so the way back lasts 4 s and the check at 3.9 s falls just before the
    // arrival.
    b->setPosition(home + engine::Point(0, 10));
    b->startBannerBounce();
    harness().advance(3.9);  // 0.4 x 10 s back home
    EXPECT_GT(b->getPositionY(), home.y);
    harness().advance(2.1);  // then bobbing 5 up in 2 s
    // At 6 s in all, 4 s of return and 2 s of rise have passed, which is the top of the first bob.
    EXPECT_NEAR(b->getPositionY(), home.y + 5, 0.1);
    b->stopBannerBounce();
    EXPECT_EQ(b->getActionByTag(UnitBanner::kBounceTag), nullptr);
    // Stopping leaves the banner where it is and does not send it home, so the later position is
    // compared with this one.
    const float stopped = b->getPositionY();
    harness().advance(1.0);
    EXPECT_EQ(b->getPositionY(), stopped);
}

}  // namespace
}  // namespace battletest
