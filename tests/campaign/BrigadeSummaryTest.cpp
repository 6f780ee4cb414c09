// The brigade panel headless on the harness's manual clock: its layout, the
// expansion timeline, the progress area and the panel's requests against
// the scripted operation layer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "GoldenPicture.h"
#include "BrigadeSupport.h"
#include "app/Localization.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "campaign/BrigadeSummary.h"
#include "campaign/FormationRibbon.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/LayerGradient.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/testing/Harness.h"
#include "frontend/PopupStoreLayer.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/BuffBubble.h"
#include "ui/ClippingLayer.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"

namespace {

using namespace brigadetest;

// Drives the brigade panel through taps, direct handler calls and clock steps, and checks what it
// shows and what it sends. The fixture builds a process with catalogs, a player and a scripted
// server; open() puts a panel on the running scene and run() advances frames and server answers
// together. A test queues its answers before it triggers a request, then runs the clock and looks
// for message boxes, the busy layer and the number of requests sent. Profile and catalog data are
// shared state, so tests that loop over cases install the player again and close the panel between
// them.
constexpr float kWidth = 800;
constexpr float kHeight = 480;
// Unit of the expansion timeline; the waits below are written as multiples of it, so they follow a
// change of the panel's constant.
constexpr float d = BrigadeSummary::kAnimationTime;

// Looks the expected wording up in the string tables, so a changed translation does not break a
// test that checks which message appears.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

using testsupport::centre;

// Notification observer that counts its calls. It derives from Ref because the notification centre
// calls back through a Ref selector.
class Counter : public engine::Ref {
public:
    void hit(engine::Ref*) { ++count; }
    int count = 0;
};

class BrigadeSummaryTest : public ::testing::Test {
protected:
    // The harness comes up in the initialiser list because everything in the body relies on it,
    // starting with the clock that now() reads for installPlayer. The empty scene comes last and
    // is the parent the panel and its boxes are added to.
    explicit BrigadeSummaryTest(bool draw = false)
        : harness_(testsupport::ScreenDriver::onAssets(CAMPAIGN_ASSETS_DIR, {kWidth, kHeight}, draw)) {
        installCatalogs();
        server_ = &ScriptedConnection::install();
        StartupHooks::install();
        PlayerStatLayer::sharedLayer();
        installPlayer(now());
        harness_.runScene(engine::Scene::create());
    }
    // Runs before the members are destroyed, so the process-wide state is reset while the harness
    // and the Java backend still exist.
    ~BrigadeSummaryTest() override { resetProcessStateForTests(); }
    // Whole seconds of the harness clock, with the fraction cut off; cooldown ends are given
    // relative to this.
    int now() { return static_cast<int>(harness_.clock().wallSeconds()); }

    // Opens the panel through the game's own entry point and steps one frame, so a little of any
    // cooldown has already passed on return. Null means that no panel was added.
    BrigadeSummary* open(int type, int progress) {
        KVGlobals::showBrigadeSummaryPage(type, progress);
        harness_.step();
        return panel();
    }
    // Searches the scene afresh on each call, which lets a test ask whether the panel is still
    // there without touching a pointer that may have been freed.
    BrigadeSummary* panel() const {
        for (engine::Node* child : harness_.runningScene()->getChildren())
            if (auto* p = dynamic_cast<BrigadeSummary*>(child)) return p;
        return nullptr;
    }
    // Frames and the server's answers together, for `seconds` of the clock.
    void run(double seconds) {
        // Rounds up to whole frames at 60 per second: 0.02 s is 1.2 and becomes 2 frames. The
        // small subtraction keeps a product such as 6.0000000001 from costing an extra frame.
        const int frames = static_cast<int>(std::ceil(seconds * 60 - 1e-6));
        for (int i = 0; i < frames; ++i) {
            harness_.step();
            // Scripted answers are delivered here and not by the frame step, so a test that only
            // steps the harness sees no reply.
            ServerLib::getInstance()->update();
        }
    }
    std::vector<MessageBox*> boxes() const {
        std::vector<MessageBox*> out;
        for (engine::Node* child : harness_.runningScene()->getChildren())
            if (auto* box = dynamic_cast<MessageBox*>(child)) out.push_back(box);
        return out;
    }
    // The last box in child order, or null when none is open.
    MessageBox* lastBox() const {
        auto all = boxes();
        return all.empty() ? nullptr : all.back();
    }
    // Button 1 is the first button and any other number the second. A null box fails the test but
    // ends only this helper, so callers that go on to use the box check it themselves.
    void press(MessageBox* box, int button) {
        ASSERT_NE(box, nullptr);
        harness_.tap(centre(button == 1 ? box->getButton1() : box->getButton2()));
        harness_.step();
    }
    // The layer that covers the scene while a request is under way; null when nothing is pending.
    engine::Node* busy() const { return harness_.runningScene()->getChildByTag(KVGlobals::kBusyLayerTag); }
    void tapItem(engine::Node* item) {
        harness_.tap(centre(item));
        harness_.step();
    }
    // The replenish menu exists only while there is a cooldown to buy off, so null is a normal
    // answer here.
    static engine::Node* replenishButton(BrigadeSummary* p) {
        return p->getReplenishMenu() ? p->getReplenishMenu()->getChildByTag(BrigadeSummary::kReplenishButtonTag)
                                     : nullptr;
    }
    // A missing button or label yields "(none)", which makes a failed comparison readable instead
    // of following a null pointer.
    static std::string countdown(BrigadeSummary* p) {
        engine::Node* b = replenishButton(p);
        auto* l = b ? dynamic_cast<engine::LabelTTF*>(b->getChildByTag(BrigadeSummary::kCountdownLabelTag)) : nullptr;
        return l ? l->getString() : "(none)";
    }
    static std::string cost(BrigadeSummary* p) {
        engine::Node* b = replenishButton(p);
        auto* l = b ? dynamic_cast<engine::LabelTTF*>(b->getChildByTag(BrigadeSummary::kCostLabelTag)) : nullptr;
        return l ? l->getString() : "(none)";
    }

    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    ScriptedConnection* server_ = nullptr;
};

TEST(BrigadeSummaryCost, SinglePrecisionTable) {
    // Pins the price curve point by point. It is not linear: one day costs 1725 and two days 2651,
    // well under double. 59 and 60 seconds both cost 19, and zero or negative time is free.
    const struct {
        int seconds, silver;
    } table[] = {{0, 0},    {1, 2},      {10, 7},     {59, 19},      {60, 19},       {61, 20},
                 {600, 80}, {3600, 241}, {7200, 370}, {86400, 1725}, {172800, 2651}, {-5, 0}};
    for (const auto& row : table)
        EXPECT_EQ(BrigadeSummary::convertCooldownToSilverCost(row.seconds), row.silver) << row.seconds;
}

TEST_F(BrigadeSummaryTest, UnknownTypeGivesNoPanelAndShowAddsNothing) {
    EXPECT_EQ(BrigadeSummary::createWithBrigadeID(42, 0), nullptr);
    EXPECT_EQ(BrigadeSummary::sceneWithBrigadeID(42, 0), nullptr);
    // The child count is compared before and after, since a type without a record must leave the
    // scene as it was, with no half-built panel or cover layer.
    const std::size_t before = harness_.runningScene()->getChildren().size();
    KVGlobals::showBrigadeSummaryPage(42, 0);
    EXPECT_EQ(harness_.runningScene()->getChildren().size(), before);
    engine::Scene* scene = BrigadeSummary::sceneWithBrigadeID(kFullType, 0);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getChildren().size(), 1u);
}

TEST_F(BrigadeSummaryTest, UnitsBannersSwarmsAndRibbons) {
    BrigadeSummary* p = open(kFullType, kCoolingBrigade);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getZOrder(), BrigadeSummary::kZOrder);
    // Slots count from 0 and run five to a row, so slot 7 is column 2 of row 1.
    EXPECT_EQ(p->getBannerSlots(), (std::vector<int>{0, 1, 2, 7, 10, 11, 12, 19}));
    // The commander's slot (1-based 8) shows its icon over a shifted, larger backing.
    auto* commander = dynamic_cast<engine::Sprite*>(p->getUnitNode()->getChildByTag(7));
    ASSERT_NE(commander, nullptr);
    auto* backing = dynamic_cast<engine::Sprite*>(commander->getChildren().front());
    EXPECT_FLOAT_EQ(backing->getScale(), 1.04f);
    // The backing sits a quarter unit left of the icon's middle, on top of its 1.04 scale.
    EXPECT_FLOAT_EQ(backing->getPositionX(), commander->getContentSize().width / 2 - 0.25f);
    // A swarm inside the grid is drawn larger and moved; one at column 4 is a plain unit.
    EXPECT_TRUE(p->isSwarmSlot(11));
    // Slots 11 and 12 are columns 1 and 2 and leave room for a larger figure. 19 is 3 * 5 + 4, the
    // last column, so its swarm keeps the plain scale of 0.4 instead of 0.8.
    EXPECT_TRUE(p->isSwarmSlot(12));
    EXPECT_FALSE(p->isSwarmSlot(19));
    EXPECT_FLOAT_EQ(p->getUnitNode()->getChildByTag(11)->getScale(), 0.8f);
    EXPECT_FLOAT_EQ(p->getUnitNode()->getChildByTag(19)->getScale(), 0.4f);
    // Thumbnails just under their depth for a swarm, hidden until expanded.
    auto* swarmThumb =
        dynamic_cast<engine::Sprite*>(p->getGridNode()->getChildByTag(11 + BrigadeSummary::kThumbnailTagBase));
    ASSERT_NE(swarmThumb, nullptr);
    EXPECT_EQ(swarmThumb->getOpacity(), 0);
    // Depth follows the vertical position, offset by 100000 and cut to an integer; a swarm goes
    // one lower. At y = 120.5 that gives 100120 - 1 = 100119.
    EXPECT_EQ(swarmThumb->getZOrder(), static_cast<int>(swarmThumb->getPositionY() + 100000) - 1);
    // "1-2-3,11-12,13-14": 13-14 names an empty slot.
    ASSERT_EQ(p->getRibbons().size(), 3u);
    // The three ribbons are 1-2, 2-3 and 11-12; a chain of three numbers makes two links. Like the
    // tiles' thumbnails they start transparent and appear with the expansion.
    for (engine::Node* ribbon : p->getRibbons()) {
        EXPECT_EQ(static_cast<FormationRibbon*>(ribbon)->getOpacity(), 0);
        EXPECT_EQ(ribbon->getTag(), BrigadeSummary::kRibbonTag);
    }
    // Lift offset from slots 6 and 0 of the expanded layout.
    const engine::Point lift = (p->getExpandedTilePosWithTag(6) - p->getExpandedTilePosWithTag(0)) * 1.8f;
    EXPECT_FLOAT_EQ(p->getLiftOffset().x, lift.x);
    // The position lookup takes the column first and the row second: 2 + 1 * 5 = 7.
    EXPECT_EQ(p->getCollapsedTilePosAt(2, 1).x, p->getCollapsedTilePosWithTag(7).x);
}

TEST_F(BrigadeSummaryTest, EdgeSwarmsAreplainAndBadSlotsStayEmpty) {
    BrigadeSummary* p = open(kEdgeType, kEdgeBrigade);
    ASSERT_NE(p, nullptr);
    // Class 7 and a unit without a record leave their slots empty.
    EXPECT_EQ(p->getBannerSlots(), (std::vector<int>{4, 20}));
    // Slot 4 is the last column of the first row and slot 20 the first column of the last row, so
    // neither has the room a swarm figure needs.
    EXPECT_FALSE(p->isSwarmSlot(4));
    EXPECT_FALSE(p->isSwarmSlot(20));
    ASSERT_EQ(p->getRibbons().size(), 1u);
    auto* ribbon = static_cast<FormationRibbon*>(p->getRibbons().front());
    // The ribbon still joins the two opposite corners, and its ends are the banners themselves,
    // identified by slot tag.
    EXPECT_EQ(ribbon->getFirst()->getTag(), 4);
    EXPECT_EQ(ribbon->getSecond()->getTag(), 20);
}

TEST_F(BrigadeSummaryTest, NotOwnedShowsStraightFramesAndTheSideDescription) {
    // A progress id of 0 stands for a brigade the player does not have.
    BrigadeSummary* p = open(kFullType, 0);
    ASSERT_NE(p, nullptr);
    // Without progress there is no second page to turn to, so the arrows menu is empty and the
    // description moves to the side clip, the one item the scroller handles.
    EXPECT_TRUE(p->getArrowsMenu()->getChildren().empty());
    EXPECT_EQ(p->getDescriptionClip(), nullptr);
    ASSERT_NE(p->getSideDescriptionClip(), nullptr);
    EXPECT_EQ(p->getPlate()->getChildByTag(BrigadeSummary::kRewardsFrameTag), nullptr);
    EXPECT_EQ(p->getScroller().items().size(), 1u);
    EXPECT_EQ(joined(p->getSideDescriptionClip()), "Quorvania's veteran legion, led by its standard.");
}

TEST_F(BrigadeSummaryTest, MedalsRankRespecAndPromote) {
    BrigadeSummary* p = open(kFullType, kCoolingBrigade);
    // Four upper-row medals: three shown; the lower one in slot 4.
    std::vector<int> medals;
    // Packs two tags into one number: 54 is the medal tagged 5 in the frame tagged 4. One
    // comparison then checks the choice of medals, their order and their places.
    for (engine::Sprite* m : p->getMedalSprites()) medals.push_back(m->getTag() * 10 + m->getParent()->getTag());
    EXPECT_EQ(medals, (std::vector<int>{11, 22, 33, 54}));
    EXPECT_NE(p->getRespecMenu(), nullptr);
    EXPECT_EQ(p->getPromoteMenu(), nullptr);
    engine::Node* frame = p->getPlate()->getChildByTag(BrigadeSummary::kRewardsFrameTag);
    // The figures are the experience so far and the next rank's minimum.
    EXPECT_NE(joined(frame).find("Elite (350/900)"), std::string::npos) << joined(frame);
    // On a collapsed panel this closes it. The pointer must not be used afterwards, which is why p
    // is assigned again from open().
    p->declineTapped(nullptr);
    harness_.step();

    // The last rank: its own minimum, never a promotion.
    p = open(kEmptyType, kPlainBrigade);
    frame = p->getPlate()->getChildByTag(BrigadeSummary::kRewardsFrameTag);
    // At the top rank there is no next minimum, so its own 900 is shown and the experience may
    // exceed it.
    EXPECT_NE(joined(frame).find("Paragon (950/900)"), std::string::npos) << joined(frame);
    EXPECT_EQ(p->getPromoteMenu(), nullptr);
    EXPECT_EQ(p->getReplenishMenu(), nullptr);
    p->declineTapped(nullptr);
    harness_.step();

    // Experience at the next rank's minimum: the pulsing promote button; no medal, no respec.
    p = open(kEdgeType, kEdgeBrigade);
    EXPECT_NE(p->getPromoteMenu(), nullptr);
    EXPECT_EQ(p->getRespecMenu(), nullptr);
    ASSERT_NE(p->getPromoteLabel(), nullptr);
    // The pulse is sampled at a fixed moment, with a tolerance because whole frames do not land
    // exactly on its turning point.
    run(0.7);
    EXPECT_NEAR(p->getPromoteLabel()->getOpacity(), 100, 6);
    p->promoteTapped(nullptr);
    ASSERT_NE(lastBox(), nullptr);
    // Promotion is not carried out from this panel: the button opens a notice, and its first
    // button just closes it.
    EXPECT_EQ(joined(lastBox()->getContent()), text("PromoteBrigade", "PromoteNotHere"));
    press(lastBox(), 1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(BrigadeSummaryTest, MedalTapOpensItsDescription) {
    BrigadeSummary* p = open(kFullType, kCoolingBrigade);
    harness_.tap(centre(p->getMedalSprites()[1]));
    harness_.step();
    BuffBubble* bubble = nullptr;
    // The bubble is added to the plate and not to the scene, so panel() and boxes() would not find
    // it.
    for (engine::Node* child : p->getPlate()->getChildren())
        if (auto* b = dynamic_cast<BuffBubble*>(child)) bubble = b;
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->getZOrder(), 160);
    EXPECT_NE(joined(bubble).find("Won a siege."), std::string::npos);
}

TEST_F(BrigadeSummaryTest, CountdownBands) {
    // Each row sits in or on the edge of a display band. 3700 s is 1 h and 100 s, shown as 1h 1m
    // with the other 40 s dropped; 3599 s is the longest time shown in minutes and seconds, and 60
    // s still counts as a minute.
    const struct {
        int seconds;
        const char* shown;
        const char* silver;
    } table[] = {
        {90000, "Full strength in\n1d 1h", "1769"}, {3700, "Full strength in\n1h 1m", "245"},
        {3599, "Full strength in\n59m 59s", "241"}, {60, "Full strength in\n1m 0s", "19"},
        {59, "Full strength in\n59s", "19"},
    };
    for (const auto& row : table) {
        // A second ahead of the clock: opening steps a frame before the count is read.
        installPlayer(now() + 1, row.seconds);
        BrigadeSummary* p = open(kFullType, kCoolingBrigade);
        EXPECT_EQ(countdown(p), row.shown) << row.seconds;
        EXPECT_EQ(cost(p), row.silver) << row.seconds;
        // The stored count is in seconds even where the label shows only days and hours.
        EXPECT_EQ(p->getLastRemainingSeconds(), row.seconds);
        p->declineTapped(nullptr);
        harness_.step();
    }
}

TEST_F(BrigadeSummaryTest, CooldownEndingRemovesTheOfferWithinATick) {
    installPlayer(now(), 2);
    BrigadeSummary* p = open(kFullType, kCoolingBrigade);
    ASSERT_NE(p->getReplenishMenu(), nullptr);
    // Two seconds were installed and the opening frame used a fraction of one, so only one whole
    // second is left, at the price of 2 from the cost table.
    EXPECT_EQ(countdown(p), "Full strength in\n1s");
    EXPECT_EQ(cost(p), "2");
    // While a whole second is left the offer stays; below it, a tick removes it.
    const double start = harness_.clock().wallSeconds();
    // About 1.1 s remain, still a whole second, so a single frame must leave the offer alone.
    harness_.clock().setWallSeconds(start + 0.9);
    run(1.0 / 60);
    EXPECT_NE(p->getReplenishMenu(), nullptr);
    harness_.clock().setWallSeconds(start + 1.0);
    // Less than one second is left now. Three frames are enough for the panel to notice and take
    // the whole menu off the plate, not just hide it.
    run(0.05);
    EXPECT_EQ(p->getReplenishMenu(), nullptr);
    EXPECT_EQ(p->getPlate()->getChildByTag(BrigadeSummary::kReplenishMenuTag), nullptr);
}

TEST_F(BrigadeSummaryTest, ExpandTapBannerCollapseAndClose) {
    Counter closed;
    // The counter lives on the stack; this retain is paired with the release at the end of the
    // test.
    closed.retain();
    engine::NotificationCenter::getInstance()->addObserver(&closed, engine::callfuncO_selector(&Counter::hit),
                                                           BrigadeSummary::kClosedNotification, nullptr);
    BrigadeSummary* p = open(kFullType, kCoolingBrigade);
    // Banners move one after another, so both directions of the animation get 0.1 s longer for
    // each icon.
    const int n = static_cast<int>(p->getBannerIcons().size());
    tapItem(p->getExpandButton());
    EXPECT_TRUE(p->isAnimating());
    // The menus are locked as soon as the animation starts, since a tap halfway would start a
    // second sequence on the same nodes.
    EXPECT_FALSE(p->getCloseMenu()->isEnabled());
    EXPECT_FALSE(p->getArrowsMenu()->isEnabled());
    EXPECT_FALSE(p->getReplenishMenu()->isEnabled());
    // A second expand and the back key do nothing while it runs.
    p->expandBrigade(nullptr);
    // The key counts as handled although nothing happens; otherwise it would pass on to whatever
    // lies behind the panel.
    EXPECT_TRUE(harness_.backKey());
    EXPECT_NE(panel(), nullptr);
    run(1.5 * d + 0.02);
    // The expanded state is set once the rotation is done, while the banners and the hint are
    // still on their way. isAnimating() is the one that tells when input is allowed again.
    EXPECT_TRUE(p->isExpanded());
    EXPECT_TRUE(p->isAnimating());
    EXPECT_FLOAT_EQ(p->getGridNode()->getRotation(), -180);
    EXPECT_FLOAT_EQ(p->getUnitNode()->getRotation(), -135);
    // With eight icons this is 0.8 + 0.4 s, plus 0.2 s for the hint and the ribbons to finish.
    run(0.1 * n + 0.4 + 0.2);
    EXPECT_EQ(p->getTapHint()->getOpacity(), 255);
    EXPECT_EQ(static_cast<FormationRibbon*>(p->getRibbons()[0])->getOpacity(), 255);
    EXPECT_FALSE(p->isAnimating());
    EXPECT_TRUE(p->getCloseMenu()->isEnabled());
    EXPECT_TRUE(p->getInfoMenu()->isEnabled());
    // The base tag plus 0 is the thumbnail of slot 0. Its shadow is a child with its own opacity
    // and stops at 150, so it stays partly transparent.
    auto* thumb = dynamic_cast<engine::Sprite*>(p->getGridNode()->getChildByTag(BrigadeSummary::kThumbnailTagBase));
    EXPECT_EQ(thumb->getOpacity(), 255);
    EXPECT_EQ(thumb->getChildByTag(BrigadeSummary::kShadowTag)
                  ? static_cast<engine::Sprite*>(thumb->getChildByTag(BrigadeSummary::kShadowTag))->getOpacity()
                  : 0,
              150);

    // The first icon in slot order under the finger names its unit; only the commander's slot names him.
    const auto firstHit = [&](const engine::Point& at) {
        // Icon boxes are in the unit node's coordinates, and that node is rotated, so the screen
        // point is converted first. Neighbouring boxes overlap, and the first match in slot order
        // wins.
        for (engine::Sprite* icon : p->getBannerIcons())
            if (icon->boundingBox().containsPoint(p->getUnitNode()->convertToNodeSpace(at))) return icon->getTag();
        return -1;
    };
    engine::Node* plain = p->getUnitNode()->getChildByTag(0);
    // Makes sure no earlier icon covers this point, so the tap below really concerns slot 0.
    ASSERT_EQ(firstHit(centre(plain)), 0);
    harness_.tap(centre(plain));
    harness_.step();
    EXPECT_EQ(p->getUnitNameLabel()->getString(), "Unit 1");
    EXPECT_TRUE(p->getUnitInfoButton()->isVisible());
    // The info button carries the unit id in its tag, here 1, and the attachment button stays
    // hidden outside the commander's slot.
    EXPECT_EQ(p->getUnitInfoButton()->getTag(), 1);
    EXPECT_FALSE(p->getAttachmentInfoButton()->isVisible());
    engine::Node* commander = p->getUnitNode()->getChildByTag(7);
    engine::Point spot;
    bool found = false;
    // Earlier icons may cover the commander's centre, so this tries a grid of points, from 5% of
    // his icon in steps of 10%, until one hits slot 7 first.
    for (float fx = 0.05f; fx < 1 && !found; fx += 0.1f)
        for (float fy = 0.05f; fy < 1 && !found; fy += 0.1f) {
            spot = commander->convertToWorldSpace(
                {fx * commander->getContentSize().width, fy * commander->getContentSize().height});
            found = firstHit(spot) == 7;
        }
    ASSERT_TRUE(found);
    harness_.tap(spot);
    harness_.step();
    EXPECT_EQ(p->getUnitNameLabel()->getString(), "Unit 2");
    EXPECT_EQ(p->getAttachmentNameLabel()->getString(), "Standard Bearer");
    EXPECT_TRUE(p->getAttachmentInfoButton()->isVisible());
    EXPECT_EQ(p->getAttachmentInfoButton()->getTag(), 1);

    // The back key collapses and keeps the panel.
    EXPECT_TRUE(harness_.backKey());
    // Collapsing clears the expanded state at once, unlike expanding, which sets it only after the
    // rotation.
    EXPECT_FALSE(p->isExpanded());
    EXPECT_TRUE(p->isAnimating());
    // First phase of the collapse: the banners go one by one, then the base sinks by half its
    // height below the edge.
    run(0.1 * n + 0.3 + 0.02);
    EXPECT_FLOAT_EQ(p->getBaseSprite()->getPositionY(), -p->getBaseSprite()->getContentSize().height / 2);
    // Second phase: the grid turns back to its resting -45 degrees and the menus are released.
    run(d + 0.1 + 0.02);
    EXPECT_FALSE(p->isAnimating());
    EXPECT_FALSE(p->getBottomPlate()->isVisible());
    EXPECT_FLOAT_EQ(p->getGridNode()->getRotation(), -45);
    EXPECT_TRUE(p->getReplenishMenu()->isEnabled());
    // The closed notification belongs to closing alone; a collapse must not send it, and the close
    // button sends it exactly once.
    EXPECT_EQ(closed.count, 0);
    tapItem(p->getCloseButton());
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(closed.count, 1);
    // The observer is removed before the counter leaves scope, so the centre keeps no pointer to a
    // dead stack object.
    engine::NotificationCenter::getInstance()->removeObserver(&closed, BrigadeSummary::kClosedNotification);
    closed.release();
}

TEST_F(BrigadeSummaryTest, ExpandWithoutUnits) {
    BrigadeSummary* p = open(kEmptyType, kPlainBrigade);
    // With no icons the 0.1 s per banner drops out, and the sequence must still reach its end; if
    // it hung on a last banner, the panel would stay locked.
    ASSERT_TRUE(p->getBannerIcons().empty());
    p->expandBrigade(nullptr);
    run(1.5 * d + 0.02);
    EXPECT_TRUE(p->isExpanded());
    EXPECT_EQ(p->getTapHint()->getOpacity(), 0);
    // The same 0.4 and 0.2 s as with units, with nothing added for banners.
    run(0.4 + 0.2);
    EXPECT_EQ(p->getTapHint()->getOpacity(), 255);
    EXPECT_FALSE(p->isAnimating());
    EXPECT_TRUE(p->getCloseMenu()->isEnabled());
    // On an expanded panel the same handler collapses instead of closing, as the panel found at
    // the end confirms.
    p->declineTapped(nullptr);
    EXPECT_TRUE(p->isAnimating());
    run(0.3 + 0.02);
    run(d + 0.1 + 0.02);
    EXPECT_FALSE(p->isAnimating());
    EXPECT_NE(panel(), nullptr);
}

TEST_F(BrigadeSummaryTest, DescriptionPageFadesAndScrolls) {
    BrigadeSummary* p = open(kFullType, kCoolingBrigade);
    ASSERT_NE(p->getDescriptionClip(), nullptr);
    ASSERT_EQ(p->getArrowsMenu()->getChildren().size(), 2u);
    tapItem(p->getArrowsMenu()->getChildren().front());
    EXPECT_EQ(p->getPage(), 1);
    // Expanding and replenishing act on the tiles' page, so both are disabled while the
    // description is shown.
    EXPECT_FALSE(p->getExpandMenu()->isEnabled());
    EXPECT_FALSE(p->getReplenishMenu()->isEnabled());
    run(0.25);
    auto* description = dynamic_cast<engine::LabelTTF*>(p->getDescriptionClip()->getChildren().front());
    EXPECT_EQ(description->getOpacity(), 255);
    auto* tile = dynamic_cast<engine::Sprite*>(p->getGridNode()->getChildByTag(0));
    // The tiles fade out but stay in the grid, which is why the same pointer can be checked again
    // after turning back.
    EXPECT_EQ(tile->getOpacity(), 0);
    EXPECT_EQ(p->getScroller().items().size(), 1u);
    // Back: the tiles return, the hidden thumbnails' shadows stay hidden.
    tapItem(p->getArrowsMenu()->getChildren().front());
    run(0.25);
    EXPECT_EQ(tile->getOpacity(), 255);
    auto* thumb = p->getGridNode()->getChildByTag(BrigadeSummary::kThumbnailTagBase);
    // The way back must not fade in everything under the grid: the thumbnails belong to the
    // expanded view, and their shadows would otherwise show up on the collapsed one.
    EXPECT_EQ(static_cast<engine::Sprite*>(thumb->getChildByTag(BrigadeSummary::kShadowTag))->getOpacity(), 0);
    EXPECT_TRUE(p->getReplenishMenu()->isEnabled());
}

// One server reply and what the player should see for it, shared by the replenish and respec
// tests. The two time-out or session codes differ from the rest in that they do not lead to a
// stats request.
struct ReplyRow {
    short code;
    const char* table;
    const char* key;  // null: the time-out text
    bool refreshes;   // OK asks for the stats
};

TEST_F(BrigadeSummaryTest, ReplenishReplies) {
    const ReplyRow rows[] = {
        {-3, "PromoteBrigade", "ReplenishErrorInsufficientLodestones", true},
        {-2, "PromoteBrigade", "ReplenishErrorNotOnCooldown", true},
        {-7, "PromoteBrigade", "ReplenishError", true},
        {-101, nullptr, nullptr, false},
    };
    for (const ReplyRow& row : rows) {
        // A fresh player for each row, so one case leaves no cooldown or balance behind for the
        // next.
        installPlayer(now());
        BrigadeSummary* p = open(kFullType, kCoolingBrigade);
        server_->answer(OpCode::RemoveCooldownBrigade, row.code);
        server_->answer(OpCode::RetrieveStat, 1);
        // The count runs on over all rows, so each row compares against its own starting value.
        const std::size_t stats = server_->sentCount(OpCode::RetrieveStat);
        p->replenishConfirmed(nullptr);
        ASSERT_NE(busy(), nullptr);
        run(0.1);
        ASSERT_EQ(boxes().size(), 1u) << row.code;
        // The time-out row has no key, so for it only the presence of one box is checked.
        if (row.key) {
            EXPECT_EQ(joined(lastBox()->getContent()), text(row.table, row.key)) << row.code;
        }
        // The busy layer stays under the box until OK is pressed; for codes that refresh, it goes
        // only after the stats reply.
        EXPECT_NE(busy(), nullptr);
        press(lastBox(), 1);
        run(0.1);
        EXPECT_EQ(server_->sentCount(OpCode::RetrieveStat), stats + (row.refreshes ? 1 : 0)) << row.code;
        EXPECT_EQ(busy(), nullptr) << row.code;
        p->declineTapped(nullptr);
        harness_.step();
    }
}

TEST_F(BrigadeSummaryTest, ReplenishShortfallFromTheServerOffersSilver) {
    BrigadeSummary* p = open(kFullType, kCoolingBrigade);
    RT::Hashtable missing;
    // The shortfall reply carries the missing amount under byte key 1; the respec reply further
    // down uses 'h' instead.
    missing.put(RT::KeyObject<RT::nByte>(1), RT::ValueObject<int>(77));
    server_->answer(OpCode::RemoveCooldownBrigade, -4, missing);
    p->replenishConfirmed(nullptr);
    run(0.1);
    EXPECT_EQ(p->getReplenishShortfall(), 77);
    // Here the layer goes together with the offer and not after OK, because no refresh follows.
    EXPECT_EQ(busy(), nullptr);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_NE(joined(lastBox()->getContent()).find("77"), std::string::npos);
    press(lastBox(), 2);
    EXPECT_NE(engine::testing::Harness::findByTag(p, -1), p);
    bool store = false;
    // The store opens as a child of the panel and not of the scene.
    for (engine::Node* child : p->getChildren()) store |= dynamic_cast<PopupStoreLayer*>(child) != nullptr;
    EXPECT_TRUE(store);
}

TEST_F(BrigadeSummaryTest, ReplenishLocalShortfallSendsNothing) {
    PlayerProfile::sharedProfile().setSilver(10);
    BrigadeSummary* p = open(kFullType, kCoolingBrigade);
    p->replenishConfirmed(nullptr);
    // The price of 245 is compared with the 10 silver at hand before anything is sent, and the
    // offer names the difference of 235.
    EXPECT_EQ(p->getReplenishShortfall(), 245 - 10);
    run(0.1);
    EXPECT_EQ(server_->sentCount(OpCode::RemoveCooldownBrigade), 0u);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_NE(joined(lastBox()->getContent()).find("235"), std::string::npos);
}

TEST_F(BrigadeSummaryTest, RespecReplies) {
    const ReplyRow rows[] = {
        {-4, "PromoteBrigade", "RespecErrorAlreadyRank1", true},
        {-2, "PromoteBrigade", "RespecErrorBrigadeInUse", true},
        {-9, "PromoteBrigade", "RespecError", true},
        {-100, "Menus", "TokenInvalid", false},
    };
    for (const ReplyRow& row : rows) {
        installPlayer(now());
        // Set after installPlayer, with enough crests that the request gets as far as the server.
        PlayerProfile::sharedProfile().setCrests(100);
        BrigadeSummary* p = open(kFullType, kCoolingBrigade);
        server_->answer(OpCode::RespecBrigade, row.code);
        server_->answer(OpCode::RetrieveStat, 1);
        const std::size_t stats = server_->sentCount(OpCode::RetrieveStat);
        p->respecTappedConfirmed(nullptr);
        run(0.1);
        ASSERT_EQ(boxes().size(), 1u) << row.code;
        EXPECT_EQ(joined(lastBox()->getContent()), text(row.table, row.key)) << row.code;
        // This is the last row, and its OK would replace the scene and take the panel with it, so
        // the steps below must not run.
        if (row.code == -100) break;  // OK goes back to the login scene
        press(lastBox(), 1);
        run(0.1);
        EXPECT_EQ(server_->sentCount(OpCode::RetrieveStat), stats + (row.refreshes ? 1 : 0)) << row.code;
        EXPECT_EQ(busy(), nullptr);
        p->declineTapped(nullptr);
        harness_.step();
    }
}

TEST_F(BrigadeSummaryTest, RespecShortfallFromTheServerLeavesThePanelUsable) {
    PlayerProfile::sharedProfile().setCrests(100);
    BrigadeSummary* p = open(kFullType, kCoolingBrigade);
    RT::Hashtable missing;
    missing.put(RT::KeyObject<RT::nByte>('h'), RT::ValueObject<int>(12));
    server_->answer(OpCode::RespecBrigade, -3, missing);
    // Goes through the real button, so the confirmation box comes first and its second button
    // sends the request.
    tapItem(p->getRespecMenu()->getChildren().front());
    ASSERT_NE(lastBox(), nullptr);
    press(lastBox(), 2);
    EXPECT_NE(busy(), nullptr);
    run(0.1);
    EXPECT_EQ(p->getRespecShortfall(), 12);
    EXPECT_EQ(busy(), nullptr);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_NE(joined(lastBox()->getContent()).find("12"), std::string::npos);
    // The second button of the shortfall box accepts the offer and opens the store on the panel.
    press(lastBox(), 2);
    PopupStoreLayer* store = nullptr;
    for (engine::Node* child : p->getChildren())
        if (auto* s = dynamic_cast<PopupStoreLayer*>(child)) store = s;
    ASSERT_NE(store, nullptr);
    // Once the store is gone, a working arrow shows that neither it nor the busy layer still
    // swallows taps.
    store->remove(nullptr);
    harness_.step();
    // Nothing blocks the panel: the arrow turns the page.
    tapItem(p->getArrowsMenu()->getChildren().front());
    EXPECT_EQ(p->getPage(), 1);
}

TEST_F(BrigadeSummaryTest, SuccessRefreshesAndRebuildsTheArea) {
    BrigadeSummary* p = open(kFullType, kCoolingBrigade);
    PlayerProfile::sharedProfile().setCrests(100);
    server_->answer(OpCode::RespecBrigade, 1);
    // The stat reply the panel stores: no medals any more.
    server_->answerWith(OpCode::RetrieveStat,
                        [](const RT::OperationRequest&) -> std::optional<ScriptedConnection::Reply> {
                            // Changes the profile at the moment the stats are answered, the way a
                            // stored reply would, and then returns a code the panel does not treat
                            // as success.
                            PlayerProfile::sharedProfile().brigadeTypes[0].medalIds.clear();
                            return ScriptedConnection::Reply{-5, {}};
                        });
    p->respecTappedConfirmed(nullptr);
    // Long enough for two exchanges: the respec reply and the stats request it sets off.
    run(0.2);
    // A stat reply of another code only drops the busy layer.
    EXPECT_EQ(busy(), nullptr);
    // The medals are already gone from the profile but the area still shows the old state, so it
    // is rebuilt only on an explicit refresh.
    EXPECT_NE(p->getRespecMenu(), nullptr);
    p->refreshMedalsCooldownArea();
    // A respec is offered only while there are medals to give back, so without them the menu goes
    // too.
    EXPECT_EQ(p->getRespecMenu(), nullptr);
    EXPECT_TRUE(p->getMedalSprites().empty());
    // The rebuilt countdown shows at once.
    EXPECT_EQ(countdown(p), "Full strength in\n1h 1m");
}

TEST_F(BrigadeSummaryTest, RibbonDrawsOutlineAndBandAtItsOpacity) {
    BrigadeSummary* p = open(kFullType, kCoolingBrigade);
    auto* ribbon = static_cast<FormationRibbon*>(p->getRibbons()[0]);
    // Half opacity makes this ribbon visible without running the expansion; the others stay at 0.
    ribbon->setOpacity(128);
    engine::RecordingRenderer& rec = harness_.startRecording();
    harness_.step();
    std::vector<engine::DrawCommand> polys;
    // Keeps filled polygons with some alpha, which drops the ribbons still at opacity 0.
    for (const auto& c : rec.commands())
        if (c.kind == engine::DrawCommand::Kind::SolidPolygon && c.color.a > 0) polys.push_back(c);
    harness_.stopRecording();
    ASSERT_EQ(polys.size(), 2u) << rec.commands().size();
    // The black outline is drawn first and the coloured band over it; in the other order the
    // outline would cover the band.
    EXPECT_EQ(polys[0].color.r, 0);
    EXPECT_NEAR(polys[0].color.a, 128, 1);
    // Colour is multiplied by opacity before drawing: 200 * 128 / 255 is 100 in whole numbers.
    EXPECT_NEAR(polys[1].color.r, 200 * 128 / 255, 1);
}

// Compares whole pictures of the panel with stored ones, using the same fixture and data as the
// tests above.
class BrigadeSummarySnapshotTest : public BrigadeSummaryTest {
protected:
    BrigadeSummarySnapshotTest() : BrigadeSummaryTest(false) {}
    // Checks the running scene against golden/<name>.png.
    void snapshot(const std::string& name) {
        EXPECT_TRUE(testsupport::GoldenPicture(CAMPAIGN_GOLDEN_DIR, CAMPAIGN_SNAPSHOT_DIR).check(harness_, name));
    }
};

TEST_F(BrigadeSummarySnapshotTest, CollapsedExpandedAndDescription) {
    BrigadeSummary* p = open(kFullType, kCoolingBrigade);
    run(0.1);
    snapshot("brigade_panel_collapsed");
    p->expandBrigade(nullptr);
    // A generous wait, so the picture shows the finished expansion and not a frame of the
    // movement.
    run(3.0);
    snapshot("brigade_panel_expanded");
    p->declineTapped(nullptr);
    // The collapse has to finish before the page is turned, since the menus are locked while it
    // runs.
    run(3.0);
    p->toggleMenuState(nullptr);
    run(0.5);
    snapshot("brigade_panel_description");
}

}  // namespace

namespace {

TEST_F(BrigadeSummaryTest, CommanderWithoutRecordOrPortraitShowsNoPicture) {
    // Attachment 2 has the portrait "none" in the asset pack; 5 has no record.
    AttachmentData drummer(2, "Drummer");
    drummer.name = "Drummer";
    // Catalog rows are added before the panel opens, because it looks up the brigade and its
    // commander while it is being built.
    GameDataCatalog<AttachmentData>::table().push_back(drummer);
    // The fourth argument is the commander's attachment id: 2 here, 5 for the other brigade. One
    // unit in slot 0 keeps the rest of the panel ordinary.
    BrigadeData noPortrait(7, "Drum Corps", 1, 2, 1);
    noPortrait.unitIds[0] = 1;
    BrigadeData noRecord(8, "Lost Corps", 1, 5, 1);
    noRecord.unitIds[0] = 1;
    GameDataCatalog<BrigadeData>::table().push_back(noPortrait);
    GameDataCatalog<BrigadeData>::table().push_back(noRecord);
    // A commander with a record but no portrait keeps his name; one without a record gets an empty
    // name. Neither may show a picture.
    for (const auto& [type, name] : {std::pair{7, "Drummer"}, std::pair{8, ""}}) {
        BrigadeSummary* p = open(type, 0);
        ASSERT_NE(p, nullptr);
        engine::Node* frame = p->getPlate()->getChildByTag(BrigadeSummary::kCharacterFrameTag);
        int pictures = 0;
        // Tells a missing label from an empty one: type 8 must have a label, with nothing in it.
        std::string shown = "(none)";
        for (engine::Node* child : frame->getChildren()) {
            if (auto* label = dynamic_cast<engine::LabelTTF*>(child)) shown = label->getString();
            else if (dynamic_cast<engine::Sprite*>(child) && child->getZOrder() == -1) ++pictures;
        }
        EXPECT_EQ(pictures, 0) << type;
        EXPECT_EQ(shown, name) << type;
        p->declineTapped(nullptr);
        harness_.step();
    }
}

}  // namespace
