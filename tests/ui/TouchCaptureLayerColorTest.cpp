/*
 * Tests a coloured layer that swallows touches and the back key while it is on stage. Taps, drags
 * and key presses go through the harness, and the outcome is read from two counters: the probe at
 * the back of the scene counts touches that got past the blocker, and a Receiver counts the
 * callbacks made. Both run on through a test, so an expected value is the total so far and the
 * order of the taps matters. Handlers with lower priority numbers are asked first, which puts a
 * blocker at -199999 ahead of the probe at 1000.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "engine/MenuItem.h"
#include "ui/MenuWithPriority.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

using engine::Point;
using widgettest::Receiver;
using widgettest::TouchProbe;

class TouchCaptureLayerColorTest : public widgettest::WidgetTest {
protected:
    // A 200 x 100 blocker with its corner at (100, 100), calling `receiver` on touch end.
    TouchCaptureLayerColor* addBlocker(Receiver* receiver = nullptr) {
        // Covers x from 100 to 300 and y from 100 to 200 in the scene, so (150, 150) and (290,
        // 190) are inside and (50, 50) is outside.
        TouchCaptureLayerColor* blocker = TouchCaptureLayerColor::create({0, 0, 0, 128}, 200, 100);
        blocker->setPosition(100, 100);
        if (receiver) blocker->setTouchCallback(receiver, engine::callfunc_selector(&Receiver::onCall));
        scene()->addChild(blocker);
        return blocker;
    }
    Receiver* receiver() {
        auto* r = Receiver::create();
        scene()->addChild(r);
        return r;
    }
};

TEST_F(TouchCaptureLayerColorTest, CreatorsCoverTheWindowOrTheGivenRectangle) {
    TouchCaptureLayerColor* plain = TouchCaptureLayerColor::create();
    EXPECT_EQ(plain->getContentSize(), engine::Size(1024, 768));
    EXPECT_EQ(plain->getColor(), engine::Color3B(0, 0, 0));
    EXPECT_EQ(plain->getOpacity(), 32);
    EXPECT_EQ(plain->getHandlerPriority(), -199999);
    EXPECT_TRUE(plain->isTouchEnabled());
    EXPECT_TRUE(plain->isKeypadEnabled());

    // The fourth colour component becomes the layer's opacity, here 40, instead of the default 32.
    TouchCaptureLayerColor* tinted = TouchCaptureLayerColor::layerWithColor({10, 20, 30, 40});
    EXPECT_EQ(tinted->getContentSize(), engine::Size(1024, 768));
    EXPECT_EQ(tinted->getColor(), engine::Color3B(10, 20, 30));
    EXPECT_EQ(tinted->getOpacity(), 40);
    EXPECT_EQ(TouchCaptureLayerColor::layerWithColor({0, 0, 0, 0}, 30, 40)->getContentSize(), engine::Size(30, 40));
    EXPECT_EQ(TouchCaptureLayerColor::node()->getOpacity(), 32);
}

TEST_F(TouchCaptureLayerColorTest, TakesOnlyTouchesThatBeginInside) {
    Receiver* r = receiver();
    addBlocker(r);

    harness().tap({50, 50});  // outside
    EXPECT_EQ(probe()->began, 1);
    EXPECT_EQ(r->calls, 0);

    harness().tap({150, 150});  // inside
    EXPECT_EQ(probe()->began, 1);
    EXPECT_EQ(r->calls, 1);

    // Begun inside and ended far away: still the blocker's, still the callback.
    harness().drag({290, 190}, {900, 700});
    // (290, 190) is 10 short of the right and top edges. Lifting at (900, 700) still counts, since
    // the claim is settled when the touch begins.
    EXPECT_EQ(probe()->began, 1);
    EXPECT_EQ(r->calls, 2);

    // Begun outside and moved in: not the blocker's.
    harness().drag({900, 700}, {150, 150});
    EXPECT_EQ(probe()->began, 2);
    EXPECT_EQ(r->calls, 2);
}

TEST_F(TouchCaptureLayerColorTest, TheRectangleIsInTheParentsSpace) {
    engine::Node* panel = engine::Node::create();
    panel->setPosition(300, 300);
    panel->setScale(2);
    scene()->addChild(panel);
    TouchCaptureLayerColor* blocker = TouchCaptureLayerColor::create({0, 0, 0, 255}, 50, 50);
    panel->addChild(blocker);

    // The panel doubles the scale, so the 50 x 50 layer spans 300 to 400 in the window: (390 -
    // 300) / 2 = 45 is inside, (410 - 300) / 2 = 55 is not.
    harness().tap({390, 390});  // (45, 45) in the panel
    EXPECT_EQ(probe()->began, 0);
    harness().tap({410, 410});  // (55, 55)
    EXPECT_EQ(probe()->began, 1);
}

TEST_F(TouchCaptureLayerColorTest, InvisibleAndTransparentItStillBlocks) {
    TouchCaptureLayerColor* blocker = addBlocker();
    blocker->setOpacity(0);
    blocker->setVisible(false);

    harness().tap({150, 150});
    EXPECT_EQ(probe()->began, 0);
    // True means something handled the key. The probe doesn't turn the keypad on, so here it was
    // the hidden blocker.
    EXPECT_TRUE(harness().backKey());
}

TEST_F(TouchCaptureLayerColorTest, TheBackKeyStopsAtTheBlocker) {
    Receiver* r = receiver();
    auto* item =
        engine::MenuItemImage::create("OkBtn.png", "OkBtn_selected.png", r, engine::menu_selector(&Receiver::onObject));
    MenuWithPriority* menu = MenuWithPriority::createWithItem(-128, item);
    menu->setKeyBackMenuItem(item);
    scene()->addChild(menu);
    TouchCaptureLayerColor* blocker = addBlocker();

    // The key is handled in both halves of this test, so the return value can't tell who took it.
    // The call count does: 0 with the blocker on stage, 1 once it is removed and the menu gets the
    // key.
    EXPECT_TRUE(harness().backKey());
    EXPECT_EQ(r->calls, 0);

    blocker->removeFromParent();
    EXPECT_TRUE(harness().backKey());
    EXPECT_EQ(r->calls, 1);
}

TEST_F(TouchCaptureLayerColorTest, APriorityChangeReordersAtOnceOrWhenAdded) {
    // A second blocker over the same spot, at -199999 too but registered later.
    TouchCaptureLayerColor* first = addBlocker();
    Receiver* r = receiver();
    TouchCaptureLayerColor* second = addBlocker(r);
    harness().tap({150, 150});
    EXPECT_EQ(r->calls, 0);  // the first one took it

    // -300000 is below -199999, so the dispatcher now asks the second blocker first, without it
    // being removed and added again.
    second->setHandlerPriority(-300000);
    EXPECT_EQ(dispatcher().priorityOf(second), -300000);
    harness().tap({150, 150});
    EXPECT_EQ(r->calls, 1);

    // Set off stage, the priority counts when the blocker comes back.
    engine::RefPtr<TouchCaptureLayerColor> keep(first);
    // Without the extra reference, losing its parent could destroy the blocker before it is added
    // again.
    first->removeFromParentAndCleanup(false);
    first->setHandlerPriority(-400000);
    // Off stage there is no registration to update, so the layer has to remember the number until
    // it is registered again. At -400000 it then beats the second blocker's -300000, and r stays
    // at 1.
    EXPECT_FALSE(dispatcher().isRegistered(first));
    scene()->addChild(first);
    EXPECT_EQ(dispatcher().priorityOf(first), -400000);
    harness().tap({150, 150});
    EXPECT_EQ(r->calls, 1);
}

TEST_F(TouchCaptureLayerColorTest, TheCallbackMayRemoveTheBlockerAndIsReplaceable) {
    class Tutorial : public engine::Node {
    public:
        ENGINE_CREATE_FUNC(Tutorial)
        void next() {
            ++steps;
            // Runs inside the blocker's own touch handling, which has to survive the layer being
            // taken from its parent. The pointer isn't cleared, so don't use it after this.
            blocker->removeFromParent();
        }
        void other() { ++others; }
        TouchCaptureLayerColor* blocker = nullptr;
        int steps = 0, others = 0;
    };
    auto* tutorial = Tutorial::create();
    scene()->addChild(tutorial);
    tutorial->blocker = TouchCaptureLayerColor::create();
    tutorial->blocker->setTouchCallback(tutorial, engine::callfunc_selector(&Tutorial::other));
    // Takes the place of the callback set just before instead of adding to it, which is why others
    // stays 0.
    tutorial->blocker->setTouchCallback(tutorial, engine::callfunc_selector(&Tutorial::next));
    tutorial->addChild(tutorial->blocker);

    harness().tap({500, 500});
    EXPECT_EQ(tutorial->steps, 1);
    EXPECT_EQ(tutorial->others, 0);
    harness().step();
    harness().tap({500, 500});
    EXPECT_EQ(tutorial->steps, 1);
    // The first tap never reached the probe; the second finds no blocker and is the probe's first
    // touch.
    EXPECT_EQ(probe()->began, 1);
}

TEST_F(TouchCaptureLayerColorTest, Snapshot) {
    scene()->addChild(engine::LayerColor::create({200, 160, 80, 255}));
    scene()->addChild(TouchCaptureLayerColor::create());  // the default dimming
    TouchCaptureLayerColor* box = TouchCaptureLayerColor::create({0, 0, 0, 160}, 400, 250);
    // Centres the box: (1024 - 400) / 2 = 312 and (768 - 250) / 2 = 259. It lies over the dimming,
    // so both layers darken the background there.
    box->setPosition(312, 259);
    scene()->addChild(box);
    snapshot("TouchCaptureLayerColor");
}

}  // namespace
