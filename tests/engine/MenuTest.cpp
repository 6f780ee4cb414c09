/*
 * Checks menus from the hit test to the callback. The fixture runs one scene and records
 * activations in a reference-counted target; touches are sent through the harness, so they pass
 * the touch dispatcher on their way to the menu. Touching down on an enabled item selects it,
 * moving away unselects it, and lifting the finger over it activates it. Disabled, hidden or
 * removed items and menus must leave the record of taps unchanged.
 */
#include <gtest/gtest.h>

#include "StageTestSupport.h"
#include "VisualTestSupport.h"
#include "engine/LabelTTF.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

using namespace engine;
using engine::testing::Harness;
using visualtest::withAssets;

namespace {

// Counts activations by item tag.
class Clicks : public Ref {
public:
    // The cast is not checked at run time, so the sender must be a node, as a menu item is.
    void tapped(Ref* sender) { taps.push_back(static_cast<Node*>(sender)->getTag()); }
    std::vector<int> taps;
};

class MenuTest : public ::testing::Test {
protected:
    MenuTest() : h(withAssets()), clicks(new Clicks()) {
        clicks->release();  // the RefPtr keeps the only reference
        scene = Scene::create();
        h.runScene(scene);
    }

    // A 64 x 32 button (button.png) in a menu at the origin, tagged 1.
    MenuItemImage* button(Menu** menuOut = nullptr) {
        // The second picture has another size than the first, but the hit tests below count on the
        // 64 x 32 of the normal one.
        MenuItemImage* item =
            MenuItemImage::create("button.png", "box40x30.png", clicks.get(), menu_selector(&Clicks::tapped));
        item->setTag(1);
        // The list of items ends with a null pointer.
        Menu* menu = Menu::create(item, nullptr);
        // A new menu sits at the window's centre, so without this an item's position would count
        // from (512, 384) instead of the scene's corner.
        menu->setPosition(0, 0);
        scene->addChild(menu);
        if (menuOut) *menuOut = menu;
        return item;
    }

    // Members are built in the order of their declaration and destroyed in reverse, so the harness
    // exists before the target is made and outlives it.
    Harness h;
    RefPtr<Clicks> clicks;
    Scene* scene = nullptr;
};

TEST_F(MenuTest, SitsAtTheWindowCentreUntilMoved) {
    Menu* menu = Menu::create();
    EXPECT_EQ(menu->getPosition(), Point(512, 384));
    EXPECT_EQ(menu->getContentSize(), Size(1024, 768));
    MenuItem* item = MenuItemImage::create("button.png", "button.png");
    menu->addChild(item);
    scene->addChild(menu);
    // Item (0, 0) is the window's centre.
    EXPECT_EQ(menu->itemAtPoint({512, 384}), item);
    EXPECT_EQ(menu->itemAtPoint({10, 10}), nullptr);
    EXPECT_EQ(menu->getTouchPriority(), Menu::kDefaultTouchPriority);
}

TEST_F(MenuTest, HitTestsFollowAnchorAndScale) {
    struct Case {
        Point anchor;
        float scale;
        Point inside, outside;
    };
    // The inside and outside points lie just by an edge where they can. In the last case, scale
    // 0.5 makes the item 32 x 16 and the anchor (0.5, 0) spreads it over x 84 to 116 and y 100 to
    // 116, so (115, 115) hits and (100, 117) misses.
    const Case cases[] = {
        {{0.5f, 0.5f}, 1, {131, 116}, {133, 100}},  // 64 x 32 centred on (100, 100)
        {{0, 0}, 1, {163, 131}, {99, 99}},          // grows right and up from (100, 100)
        {{1, 1}, 1, {37, 69}, {101, 101}},          // grows left and down
        {{0.5f, 0.5f}, 2, {163, 131}, {165, 100}},  // 128 x 64 centred
        {{0.5f, 0}, 0.5f, {115, 115}, {100, 117}},  // 32 x 16 above the point
    };
    for (const Case& c : cases) {
        Menu* menu = nullptr;
        MenuItemImage* item = button(&menu);
        item->setAnchorPoint(c.anchor);
        item->setScale(c.scale);
        item->setPosition(100, 100);
        EXPECT_EQ(menu->itemAtPoint(c.inside), item) << c.anchor.x << "," << c.anchor.y << " x" << c.scale;
        EXPECT_EQ(menu->itemAtPoint(c.outside), nullptr) << c.anchor.x << "," << c.anchor.y << " x" << c.scale;
        menu->removeFromParent();
    }
}

TEST_F(MenuTest, AnItemCollapsedToScaleZeroCoversNothing) {
    // A scale of zero has no inverse, so a touch point cannot be mapped back into the item's
    // space. The item and its menu are tried in turn, because a zero in either collapses the
    // combined transform.
    for (bool onTheMenu : {false, true}) {
        Menu* menu = nullptr;
        MenuItemImage* item = button(&menu);
        item->setPosition(300, 300);
        (onTheMenu ? static_cast<Node*>(menu) : item)->setScale(0);
        // Not even where its untransformed rectangle would lie.
        EXPECT_EQ(menu->itemAtPoint({10, 10}), nullptr) << onTheMenu;
        EXPECT_EQ(menu->itemAtPoint({300, 300}), nullptr) << onTheMenu;
        menu->removeFromParent();
    }
}

TEST_F(MenuTest, ATapOnAnEnabledItemActivatesIt) {
    Menu* menu = nullptr;
    MenuItemImage* item = button(&menu);
    item->setPosition(200, 200);
    h.tap({200, 200});
    EXPECT_EQ(clicks->taps, std::vector<int>{1});

    // The item and the menu are disabled in turn while the other is enabled, so each switch has to
    // stop the tap by itself. The size of 1 below is the tap made before.
    item->setEnabled(false);
    h.tap({200, 200});
    item->setEnabled(true);
    menu->setEnabled(false);
    h.tap({200, 200});
    EXPECT_EQ(clicks->taps.size(), 1u);
}

TEST_F(MenuTest, SelectionFollowsTheFingerAndOnlyTheItemUnderItFires) {
    Menu* menu = nullptr;
    MenuItemImage* item = button(&menu);
    item->setPosition(200, 200);
    // The returned id ties the later move and lift to this same touch.
    int id = h.touchDown({200, 200});
    EXPECT_TRUE(item->isSelected());
    // Selecting swaps the two pictures, so only one of them shows at a time.
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    EXPECT_TRUE(item->getSelectedImage()->isVisible());
    h.touchMove(id, {400, 400});
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    // The finger is lifted where there is no item, which ends the tracking without a callback.
    h.touchUp(id, {400, 400});
    EXPECT_TRUE(clicks->taps.empty());
    EXPECT_FALSE(menu->isTracking());
}

TEST_F(MenuTest, AHiddenAncestorRefusesTheTouch) {
    Node* holder = Node::create();
    scene->addChild(holder);
    Menu* menu = nullptr;
    MenuItemImage* item = button(&menu);
    // The helper has already put the menu into the scene, so it is taken out before it goes under
    // the holder.
    menu->removeFromParent();
    holder->addChild(menu);
    item->setPosition(200, 200);
    // Only the ancestor is hidden while the menu's own flag stays visible, so a check of that flag
    // alone would accept the touch.
    holder->setVisible(false);
    h.tap({200, 200});
    EXPECT_TRUE(clicks->taps.empty());
    EXPECT_FALSE(menu->isTracking());
}

TEST_F(MenuTest, SpriteItemsShowTheirStatesAndLabelItemsGreyOut) {
    Sprite* normal = Sprite::create("button.png");
    Sprite* disabled = Sprite::create("frame30.png");
    MenuItemSprite* item = MenuItemSprite::create(normal, nullptr, disabled);
    EXPECT_EQ(item->getContentSize(), Size(64, 32));
    item->selected();
    EXPECT_TRUE(normal->isVisible()) << "no selected picture: the normal one stays";
    item->unselected();
    item->setEnabled(false);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(disabled->isVisible());
    // Colour and opacity reach the pictures.
    item->setOpacity(100);
    // The item is still disabled here, so the normal picture is hidden, yet it must take the
    // opacity all the same.
    EXPECT_EQ(normal->getDisplayedOpacity(), 100);

    LabelTTF* text = LabelTTF::create("Quit", "nextel.ttf", 14);
    text->setColor({240, 180, 40});
    MenuItemLabel* label = MenuItemLabel::create(text);
    EXPECT_EQ(label->getContentSize(), text->getContentSize());
    label->setEnabled(false);
    // Disabling paints the text grey, and enabling must bring back the colour it had before, not a
    // default one.
    EXPECT_EQ(text->getColor(), (Color3B{126, 126, 126}));
    label->setEnabled(true);
    EXPECT_EQ(text->getColor(), (Color3B{240, 180, 40}));
}

TEST_F(MenuTest, AMenuTakesOnlyItemsAndAnItemRemovedMidTouchDoesNotFire) {
    Menu* menu = nullptr;
    MenuItemImage* item = button(&menu);
    menu->addChild(Sprite::create("button.png"));
    // The sprite is refused with a log message, and the item already in the menu stays.
    EXPECT_EQ(menu->getChildrenCount(), 1u);
    EXPECT_TRUE(h.logContains("a menu takes only menu items"));

    item->setPosition(200, 200);
    int id = h.touchDown({200, 200});
    // The item leaves between touch down and touch up, so the menu must not activate the item it
    // selected when the finger came down.
    item->removeFromParent();
    h.touchUp(id, {200, 200});
    EXPECT_TRUE(clicks->taps.empty());
}

}  // namespace

// A non-swallowing handler ahead of the menu takes the menu off stage as a
// touch begins: the menu must not claim that touch, and once back it works.
TEST_F(MenuTest, AMenuRemovedDuringADispatchClaimsNothingAndWorksWhenBack) {
    Menu* menu = nullptr;
    MenuItemImage* item = button(&menu);
    item->setPosition(200, 200);
    // Taking the menu out of the scene may drop the last other reference to it, so this one keeps
    // it alive until it is added again.
    RefPtr<Menu> keep(menu);
    stagetest::Events events;
    // The priority of -1000 puts the probe before the menu, so its callback runs first for the
    // same touch.
    stagetest::Probe* front = stagetest::Probe::create("F", &events, -1000, false, false);
    scene->addChild(front);
    front->onBegan = [&](Touch*) { menu->removeFromParent(); };

    h.tap({200, 200});
    EXPECT_FALSE(menu->isTracking());
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(clicks->taps.empty());

    // The callback is cleared before the menu returns, or the next tap would remove the menu
    // again. Adding the menu back must also make it receive touches anew.
    front->onBegan = nullptr;
    scene->addChild(menu);
    h.tap({200, 200});
    EXPECT_EQ(clicks->taps, std::vector<int>{1});
}
