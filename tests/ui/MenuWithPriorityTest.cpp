/*
 * Checks how a menu with a touch priority competes for touches and for the back key. Tests put one
 * or more menus in a scene, send taps or key presses through the harness, and read the results
 * from receivers that count their calls. A touch is followed from finger down, when the item is
 * selected and the sound plays, to finger up, when the callback fires, with changes made in
 * between that must cancel it. The remaining tests cover priorities, the back item, removal of a
 * menu by its own callback, texture clean-up and a snapshot.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "engine/AudioEngine.h"
#include "engine/Containers.h"
#include "engine/MenuItem.h"
#include "engine/TextureCache.h"
#include "ui/MenuWithPriority.h"

namespace {

using engine::menu_selector;
using engine::Point;
using widgettest::Receiver;

// The inherited probe tells whether a touch got past the menus: its began count stays 0 when a
// menu swallows the touch and rises when the touch is let through.
class MenuWithPriorityTest : public widgettest::WidgetTest {
protected:
    // A menu at the origin with one 120 x 44 item centred on `at`, firing `receiver`.
    MenuWithPriority* addMenu(int priority, Receiver* receiver, Point at = {200, 200}, engine::Node* parent = nullptr) {
        auto* item = engine::MenuItemImage::create("OkBtn.png", "OkBtn_selected.png", receiver,
                                                   menu_selector(&Receiver::onObject));
        item->setPosition(at);
        auto* menu = MenuWithPriority::create(priority, item, nullptr);
        // With the menu at the origin, the item's position is also its place in the scene, so a
        // tap at `at` hits it.
        menu->setPosition(0, 0);
        (parent ? parent : scene())->addChild(menu);
        return menu;
    }
    // Valid for menus from addMenu(), whose first child is the item; the cast itself is unchecked.
    static engine::MenuItem* itemOf(MenuWithPriority* menu) {
        return static_cast<engine::MenuItem*>(menu->getChildren().front());
    }

    // Added to the scene so that it stays alive for as long as the menus may call it.
    Receiver* receiver(int tag = 0) {
        auto* r = Receiver::create();
        scene()->addChild(r, 0, tag);
        return r;
    }
};

TEST_F(MenuWithPriorityTest, CreatorsTakeThePriorityAndTheItems) {
    Receiver* r = receiver();
    auto* a = engine::MenuItemImage::create("OkBtn.png", "OkBtn_selected.png", r, menu_selector(&Receiver::onObject));
    auto* b = engine::MenuItemImage::create("NoBtn.png", "NoBtn_selected.png", r, menu_selector(&Receiver::onObject));
    auto* items = engine::Array::createWithObjects(a, b);

    // -128 is the priority when none is given; the other creators take it as their first argument.
    EXPECT_EQ(MenuWithPriority::create()->getHandlerPriority(), -128);
    EXPECT_EQ(MenuWithPriority::node(-5)->getChildrenCount(), 0u);
    EXPECT_EQ(MenuWithPriority::menuWithArray(-7, items)->getChildrenCount(), 2u);
    auto* one = MenuWithPriority::createWithItem(-9, engine::MenuItemImage::create("OkBtn.png", "OkBtn_selected.png"));
    EXPECT_EQ(one->getHandlerPriority(), -9);
    EXPECT_EQ(one->getChildrenCount(), 1u);
    // A new menu is silent and ignores the back key until told otherwise.
    EXPECT_EQ(one->getTapDownSound(), "");
    EXPECT_EQ(one->getKeyBackMenuItem(), nullptr);
    EXPECT_FALSE(one->isKeypadEnabled());
}

// Smaller numbers come first: -300 beats -128, and after the change -400 beats -300. The
// dispatcher is asked directly after the change, with no step between, to show that the order does
// not wait for the next frame.
TEST_F(MenuWithPriorityTest, TheLowerPriorityIsServedFirstAndMovesAtOnce) {
    Receiver* under = receiver();
    Receiver* over = receiver();
    MenuWithPriority* screenMenu = addMenu(-128, under);
    MenuWithPriority* popupMenu = addMenu(-300, over);  // a popup's menu on the same spot

    harness().tap({200, 200});
    EXPECT_EQ(over->calls, 1);
    EXPECT_EQ(under->calls, 0);
    EXPECT_EQ(over->last, itemOf(popupMenu));

    screenMenu->setHandlerPriority(-400);
    EXPECT_EQ(dispatcher().priorityOf(screenMenu), -400);
    harness().tap({200, 200});
    EXPECT_EQ(under->calls, 1);
    EXPECT_EQ(over->calls, 1);
    EXPECT_EQ(probe()->began, 0);  // both swallow
}

// Off stage the new value is just remembered; on entering, the menu registers with -900 and not
// with the -10 it was created with.
TEST_F(MenuWithPriorityTest, APrioritySetOffStageCountsWhenTheMenuEnters) {
    Receiver* r = receiver();
    auto* item =
        engine::MenuItemImage::create("OkBtn.png", "OkBtn_selected.png", r, menu_selector(&Receiver::onObject));
    auto* menu = MenuWithPriority::createWithItem(-10, item);
    menu->setHandlerPriority(-900);
    scene()->addChild(menu);
    EXPECT_EQ(dispatcher().priorityOf(menu), -900);
}

TEST_F(MenuWithPriorityTest, TheTapDownSoundPlaysWhenTheFingerLands) {
    Receiver* r = receiver();
    MenuWithPriority* menu = addMenu(-128, r);
    menu->setTapDownSound("BRFD_SFX_Click_Select.caf");
    // Forgets earlier audio calls so that the counts below start from zero.
    harness().audio().clearCalls();

    int id = harness().touchDown({200, 200});
    // The sound is set with a .caf name but played as .ogg.
    EXPECT_EQ(harness().audio().countCalls("playEffect BRFD_SFX_Click_Select.ogg"), 1u);
    EXPECT_TRUE(itemOf(menu)->isSelected());
    EXPECT_TRUE(harness().logContains("Set Selected"));
    EXPECT_EQ(r->calls, 0);
    harness().touchUp(id, {200, 200});
    EXPECT_EQ(r->calls, 1);
    // Still 1 after the finger lifts, so the sound belongs to the touch landing and not to the
    // callback.
    EXPECT_EQ(harness().audio().countCalls("playEffect"), 1u);

    // Silent without a sound; a miss plays nothing either.
    menu->setTapDownSound("");
    harness().tap({200, 200});
    harness().tap({600, 600});
    EXPECT_EQ(harness().audio().countCalls("playEffect"), 1u);
}

// The menu itself stays visible; a hidden ancestor is enough to make it ignore the touch.
TEST_F(MenuWithPriorityTest, AMenuUnderAnInvisibleParentLetsTheTouchThrough) {
    Receiver* r = receiver();
    engine::Node* panel = engine::Node::create();
    scene()->addChild(panel);
    addMenu(-128, r, {200, 200}, panel);
    panel->setVisible(false);

    harness().tap({200, 200});
    EXPECT_EQ(r->calls, 0);
    EXPECT_EQ(probe()->began, 1);
}

// The state is looked at again when the finger lifts, not just when it lands. Each change must
// also leave the item unselected and the menu no longer tracking, or it would come back stuck.
TEST_F(MenuWithPriorityTest, HidingOrDisablingWhileTheFingerRestsFiresNothing) {
    struct Case {
        const char* name;
        void (*change)(MenuWithPriority* menu);
    };
    const Case cases[] = {
        {"menu hidden", [](MenuWithPriority* m) { m->setVisible(false); }},
        {"parent hidden", [](MenuWithPriority* m) { m->getParent()->setVisible(false); }},
        {"menu disabled", [](MenuWithPriority* m) { m->setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One panel per row, because a row may hide the menu's parent. It is removed at the end so
        // that no old menu sits on the spot of the next one.
        engine::Node* panel = engine::Node::create();
        scene()->addChild(panel);
        Receiver* r = receiver();
        MenuWithPriority* menu = addMenu(-128, r, {200, 200}, panel);

        int id = harness().touchDown({200, 200});
        // Proves that the touch was taken, so the later false comes from letting it go and not
        // from missing the item.
        ASSERT_TRUE(menu->isTracking());
        c.change(menu);
        harness().touchUp(id, {200, 200});
        EXPECT_EQ(r->calls, 0);
        EXPECT_FALSE(menu->isTracking());
        EXPECT_FALSE(itemOf(menu)->isSelected());
        panel->removeFromParent();
    }
}

TEST_F(MenuWithPriorityTest, TouchesOffDropTheTouchAndOnAgainServeTheNextOne) {
    Receiver* r = receiver();
    MenuWithPriority* menu = addMenu(-128, r);

    int id = harness().touchDown({200, 200});
    // The touch is dropped right here, before the finger lifts, so the later lift finds nothing to
    // fire.
    menu->setTouchEnabled(false);
    EXPECT_FALSE(itemOf(menu)->isSelected());
    EXPECT_FALSE(menu->isTracking());
    harness().touchUp(id, {200, 200});
    EXPECT_EQ(r->calls, 0);

    menu->setTouchEnabled(true);
    harness().tap({200, 200});
    EXPECT_EQ(r->calls, 1);
}

TEST_F(MenuWithPriorityTest, LeavingTheStageDropsTheTouch) {
    Receiver* r = receiver();
    MenuWithPriority* menu = addMenu(-128, r);
    // Removal gives up the scene's reference; this one keeps the menu alive so that it can be
    // inspected and added again.
    engine::RefPtr<MenuWithPriority> keep(menu);

    int id = harness().touchDown({200, 200});
    // Passing false skips the clean-up, since the same menu goes back on stage below and must
    // still work.
    menu->removeFromParentAndCleanup(false);
    EXPECT_FALSE(menu->isTracking());
    EXPECT_FALSE(itemOf(menu)->isSelected());
    harness().touchUp(id, {200, 200});
    scene()->addChild(menu);
    EXPECT_EQ(r->calls, 0);
    harness().tap({200, 200});
    EXPECT_EQ(r->calls, 1);
}

// Taking the key and firing are separate. A visible, enabled menu with handling on takes the key
// even if it has no usable item, so nothing behind it reacts; a hidden or disabled menu lets the
// key pass.
TEST_F(MenuWithPriorityTest, TheBackKeyPressesTheBackItem) {
    struct Case {
        const char* name;
        bool setItem;
        bool itemEnabled;
        bool itemVisible;
        bool menuVisible;
        bool menuEnabled;
        bool taken;
        int fired;
    };
    const Case cases[] = {
        {"item set", true, true, true, true, true, true, 1},
        {"handling on, no item", false, true, true, true, true, true, 0},
        {"item disabled", true, false, true, true, true, true, 0},
        {"item hidden", true, true, false, true, true, true, 0},
        {"menu hidden", true, true, true, false, true, false, 0},
        {"menu disabled", true, true, true, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver* r = receiver();
        MenuWithPriority* menu = addMenu(-128, r);
        menu->setTapDownSound("BRFD_SFX_Click_Back.caf");
        harness().audio().clearCalls();
        engine::MenuItem* item = itemOf(menu);
        // Setting an item switches key handling on by itself; the other branch switches it on
        // without an item.
        if (c.setItem) menu->setKeyBackMenuItem(item);
        else menu->setKeypadEnabled(true);
        item->setEnabled(c.itemEnabled);
        item->setVisible(c.itemVisible);
        menu->setVisible(c.menuVisible);
        menu->setEnabled(c.menuEnabled);

        EXPECT_EQ(harness().backKey(), c.taken);
        EXPECT_EQ(r->calls, c.fired);
        // The tap-down sound is for fingers: the back key stays silent even when it fires the
        // item.
        EXPECT_EQ(harness().audio().countCalls("playEffect"), 0u);
        // A menu left behind could take the key in the next row.
        menu->removeFromParent();
    }
}

TEST_F(MenuWithPriorityTest, TheBackKeyGoesToTheFirstMenuInLineOnly) {
    Receiver* screen = receiver();
    Receiver* popup = receiver();
    MenuWithPriority* screenMenu = addMenu(-128, screen);
    MenuWithPriority* popupMenu = addMenu(-300, popup, {500, 500});
    screenMenu->setKeyBackMenuItem(itemOf(screenMenu));
    popupMenu->setKeyBackMenuItem(itemOf(popupMenu));

    EXPECT_TRUE(harness().backKey());
    EXPECT_EQ(popup->calls, 1);
    EXPECT_EQ(screen->calls, 0);

    // Cleared, the popup's menu no longer takes the key.
    popupMenu->setKeyBackMenuItem(nullptr);
    // Clearing the item also turns key handling off, which is why the screen's menu, at -128, gets
    // the next press.
    EXPECT_FALSE(popupMenu->isKeypadEnabled());
    EXPECT_TRUE(harness().backKey());
    EXPECT_EQ(screen->calls, 1);

    // A finger on an item holds the key back.
    int id = harness().touchDown({200, 200});
    // While the finger rests, the key is refused and the count stays at 1; lifting the finger
    // fires the item and makes it 2.
    EXPECT_FALSE(harness().backKey());
    harness().touchUp(id, {200, 200});
    EXPECT_EQ(screen->calls, 2);
}

// The callback removes the menu while the menu is still handling the key, so the menu has to last
// until that handling is done.
TEST_F(MenuWithPriorityTest, TheBackItemMayRemoveTheMenu) {
    class Closer : public engine::Node {
    public:
        ENGINE_CREATE_FUNC(Closer)
        void close(engine::Ref*) { menu->removeFromParent(); }
        // Filled in after the item is made, because the item needs the closer as its target first.
        MenuWithPriority* menu = nullptr;
    };
    auto* closer = Closer::create();
    scene()->addChild(closer);
    auto* item =
        engine::MenuItemImage::create("OkBtn.png", "OkBtn_selected.png", closer, menu_selector(&Closer::close));
    closer->menu = MenuWithPriority::createWithItem(-128, item);
    closer->menu->setKeyBackMenuItem(item);
    scene()->addChild(closer->menu);

    EXPECT_TRUE(harness().backKey());
    EXPECT_EQ(scene()->getChildrenCount(), 2u);  // the probe and the closer
    harness().step();
}

TEST_F(MenuWithPriorityTest, DestructionDropsTheTexturesNothingUses) {
    auto& textures = *engine::TextureCache::sharedTextureCache();
    {
        Receiver* r = receiver();
        MenuWithPriority* menu = addMenu(-128, r, {200, 200});
        // The texture must be loaded at this point, or its absence at the end would prove nothing.
        ASSERT_NE(textures.textureForKey("OkBtn_selected.png"), nullptr);
        menu->removeFromParent();
    }
    // Read after the removal but before the step: the menu is still waiting in the pool, so no
    // sweep for it has run yet. The step adds exactly one.
    const unsigned before = textures.removeUnusedTexturesCount();
    harness().step();  // the pool lets the menu go
    EXPECT_EQ(textures.removeUnusedTexturesCount(), before + 1);
    EXPECT_EQ(textures.textureForKey("OkBtn_selected.png"), nullptr);
}

// The items' own positions do not matter, as the alignment spreads the three around the menu's
// position. The finger is never lifted, so the middle item is still selected when the picture is
// taken.
TEST_F(MenuWithPriorityTest, Snapshot) {
    Receiver* r = receiver();
    MenuWithPriority* menu = addMenu(-128, r, {0, 0});
    menu->addChild(engine::MenuItemImage::create("CancelBtn.png", "CancelBtn_selected.png"));
    menu->addChild(engine::MenuItemImage::create("YesBtn.png", "YesBtn_selected.png"));
    menu->setPosition(512, 384);
    menu->alignItemsHorizontallyWithPadding(20);
    harness().touchDown({512, 384});  // the middle one shows selected
    snapshot("MenuWithPriority");
}

}  // namespace
