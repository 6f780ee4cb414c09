/*
 * Follows the busy layer from being added to a scene, through updates, hiding and removal, to its
 * use through ShellHooks. The tests hand KVGlobals a node or a scene, then find the layer, its
 * label and its animation again by tag, because the scene tree is where the result shows. Whether
 * a call builds or updates depends on a layer being there already, so tests that need a fresh one
 * remove the old one first. The animation's frames have to be loaded beforehand, which the fixture
 * does when it is constructed.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "NodeCentre.h"
#include "WidgetTestSupport.h"
#include "app/JavaNames.h"
#include "app/ShellHooks.h"
#include "app/SpriteSheetManager.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

using engine::Point;
using widgettest::Receiver;

class KVGlobalsBusyTest : public widgettest::WidgetTest {
protected:
    // The sidebar keeps the loading frames loaded for the whole run.
    KVGlobalsBusyTest() { SpriteSheetManager::loadSpriteSheet("LoadingAnim.plist"); }

    // A node two levels down in the running scene, as a screen's own node would be.
    engine::Node* screenNode() {
        // The panel's parent is a layer, not the scene, so the search for a scene has to climb
        // more than one step. Each call adds another screen to the scene.
        engine::Layer* screen = engine::Layer::create();
        engine::Node* panel = engine::Node::create();
        screen->addChild(panel);
        scene()->addChild(screen);
        return panel;
    }
    // Null when no layer is there, which the tests use to check for its absence.
    TouchCaptureLayerColor* busyLayer() {
        return dynamic_cast<TouchCaptureLayerColor*>(scene()->getChildByTag(KVGlobals::kBusyLayerTag));
    }
    // This goes through the layer without a null check, as does animation(), so both may be called
    // only while a busy layer is in the scene.
    engine::LabelTTF* label() {
        return dynamic_cast<engine::LabelTTF*>(busyLayer()->getChildByTag(KVGlobals::kBusyLabelTag));
    }
    engine::Sprite* animation() {
        return dynamic_cast<engine::Sprite*>(busyLayer()->getChildByTag(KVGlobals::kBusyAnimationTag));
    }
};

TEST_F(KVGlobalsBusyTest, TheLayerCoversTheFirstSceneAncestor) {
    FakeJavaBackend java;
    // The scale has to be answered before the layer is built. At 2, the font size of 28 becomes 56
    // and the outline's 4 points become 8 a side.
    java.answer(javanames::kGameActivity, "getDeviceBasedUIScale", "()F", 2.0f);
    engine::Node* node = screenNode();
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(node, "Updating your account...", true);

    TouchCaptureLayerColor* busy = busyLayer();
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(KVGlobals::getFirstSceneParent(node), scene());
    EXPECT_EQ(busy->getZOrder(), KVGlobals::kBusyLayerZOrder);
    EXPECT_EQ(busy->getContentSize(), engine::Size(1024, 768));
    EXPECT_EQ(busy->getColor(), engine::Color3B(0, 0, 0));
    EXPECT_EQ(busy->getOpacity(), 192);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_EQ(dispatcher().priorityOf(busy), KVGlobals::kBusyLayerTouchPriority);

    engine::LabelTTF* text = label();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "Updating your account...");
    EXPECT_EQ(text->getFontName(), "nextel.ttf");
    EXPECT_FLOAT_EQ(text->getFontSize(), 28 * 2);
    EXPECT_EQ(text->getAnchorPoint(), Point(0.5f, 0.5f));
    EXPECT_EQ(text->getPosition(), Point(512, 768 * 0.4f));
    // Its outline hangs under it, on its centre.
    ASSERT_EQ(text->getChildrenCount(), 1u);
    engine::Node* outline = text->getChildren().front();
    // A negative z-order draws a child behind its parent, so the outline ends up under the text
    // while moving along with it.
    EXPECT_EQ(outline->getZOrder(), -1);
    EXPECT_EQ(outline->getPosition(), Point(text->getContentSize().width / 2, text->getContentSize().height / 2));
    EXPECT_GT(outline->getContentSize().width, text->getContentSize().width);  // 4 points of outline a side, times 2

    engine::Sprite* sprite = animation();
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isVisible());
    EXPECT_EQ(sprite->getAnchorPoint(), Point(0.5f, 0));
    // Anchored at the middle of its bottom edge, the animation stands on the window's centre line
    // and grows upwards. The text's centre is below that, at 307.2.
    EXPECT_EQ(sprite->getPosition(), Point(512, 384));
    EXPECT_EQ(sprite->numberOfRunningActions(), 1u);

    // A node outside every scene gets nothing.
    engine::Node* loose = engine::Node::create();
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(loose, "x", true);
    EXPECT_EQ(KVGlobals::getFirstSceneParent(loose), nullptr);
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(loose));
    // A null scene is accepted too; the check is simply that the call returns.
    KVGlobals::addOrUpdateBusyLayerToScene(nullptr, "x", true);
}

TEST_F(KVGlobalsBusyTest, ItSwallowsTheScreensTouchesButNotAMessageBoxs) {
    Receiver* r = Receiver::create();
    scene()->addChild(r);
    engine::MenuItemImage* item =
        engine::MenuItemImage::create("OkBtn.png", "OkBtn_selected.png", r, engine::menu_selector(&Receiver::onObject));
    item->setPosition(100, 100);
    MenuWithPriority* menu = MenuWithPriority::createWithItem(-128, item);
    menu->setPosition(0, 0);
    scene()->addChild(menu);
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(scene(), "", false);
    harness().step();

    // The first tap hits the menu item, the second an empty spot. Neither the menu nor the probe
    // may notice, although the layer has no text and no animation.
    harness().tap({100, 100});
    harness().tap({900, 700});
    EXPECT_EQ(r->calls, 0);
    EXPECT_EQ(probe()->began, 0);

    // The usual failure: a box over the busy layer, whose OK takes the layer away.
    MessageBox* box = KVGlobals::messageBox(scene(), "Lost", "OkBtn.png", "OkBtn_selected.png", nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_GT(box->getZOrder(), busyLayer()->getZOrder());
    harness().step();
    engine::Node* ok = box->getButton1();
    harness().tap(testsupport::centre(ok));
    EXPECT_EQ(box->getParent(), nullptr);
    // The box was given no receiver, so its OK closes only the box. The test removes the layer
    // itself, as a screen's own handler would.
    EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(scene()));
    KVGlobals::removeBusyLayerFromFirstSceneParent(scene());
    harness().step();
    harness().tap({100, 100});
    // The same tap now gets through, which proves that the earlier zero was the layer's doing and
    // not a badly placed item.
    EXPECT_EQ(r->calls, 1);
}

TEST_F(KVGlobalsBusyTest, LaterCallsOnlyChangeTheTextAndTheAnimation) {
    engine::Node* node = screenNode();
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(node, "Contacting server...", true);
    TouchCaptureLayerColor* busy = busyLayer();
    // A new layer starts at 192, so 50 serves as a mark: it would be lost if an update rebuilt the
    // layer or set its colour again.
    busy->setOpacity(50);  // what an update leaves alone

    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(node, "Checking for patches...", false);
    EXPECT_EQ(busyLayer(), busy);
    EXPECT_EQ(scene()->getChildrenCount(), 3u);  // probe, screen, one busy layer
    EXPECT_EQ(label()->getString(), "Checking for patches...");
    EXPECT_EQ(label()->getChildrenCount(), 1u);  // one outline, the new text's
    EXPECT_FALSE(animation()->isVisible());
    EXPECT_EQ(busy->getOpacity(), 50);

    // An empty text has no outline; text again brings one back.
    KVGlobals::addOrUpdateBusyLayerToScene(scene(), "", false);
    EXPECT_EQ(label()->getChildrenCount(), 0u);
    KVGlobals::addOrUpdateBusyLayerToScene(scene(), "Retrieving match...", true);
    EXPECT_EQ(label()->getChildrenCount(), 1u);
    EXPECT_TRUE(animation()->isVisible());

    // A first call with an empty text has no outline either.
    KVGlobals::removeBusyLayerFromFirstSceneParent(node);
    // With the old layer gone, this call takes the building path, which has to handle an empty
    // text just as the updating path does.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(node, "", false);
    EXPECT_EQ(label()->getChildrenCount(), 0u);
    EXPECT_FALSE(animation()->isVisible());
}

TEST_F(KVGlobalsBusyTest, HiddenItStillCountsUntilRemoved) {
    engine::Node* node = screenNode();
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(node));
    KVGlobals::hideBusyLayerOfFirstSceneParentForRemoval(node);  // none there: nothing
    KVGlobals::removeBusyLayerFromFirstSceneParent(node);

    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(node, "Wait", true);
    // The reference keeps the sprite alive after its layer is gone, so that its actions can still
    // be counted at the end.
    engine::RefPtr<engine::Sprite> sprite(animation());
    KVGlobals::hideBusyLayerOfFirstSceneParentForRemoval(node);
    EXPECT_FALSE(busyLayer()->isVisible());
    // The answer tells whether a layer is in the scene, not whether it can be seen: it stays true
    // here with the layer hidden and turns false only on removal.
    EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(node));

    KVGlobals::removeBusyLayerFromFirstSceneParent(node);
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(node));
    EXPECT_EQ(busyLayer(), nullptr);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);  // removed with cleanup
}

TEST_F(KVGlobalsBusyTest, TheAnimationLoopsOneOfTwoSetsPickedEachTime) {
    std::set<std::string> firstFrames;
    // The set is picked when a layer is built, so each round removes it again. If both sets are
    // equally likely, 16 rounds miss one of them about once in 32768 runs.
    for (int i = 0; i < 16; ++i) {
        KVGlobals::addOrUpdateBusyLayerToScene(scene(), "", true);
        firstFrames.insert(animation()->getImageName());
        KVGlobals::removeBusyLayerFromFirstSceneParent(scene());
    }
    EXPECT_EQ(firstFrames, (std::set<std::string>{"OstrelLoading1.png", "ZirazorLoading1.png"}));

    KVGlobals::addOrUpdateBusyLayerToScene(scene(), "", true);
    const std::string first = animation()->getImageName();
    const std::string set = first.substr(0, first.size() - 5);  // without "1.png"
    // A frame lasts 0.15 seconds, so 0.16 is just into the second one. Another 0.6 makes 0.76,
    // just past the 0.75 of five frames and back on the first.
    harness().advance(0.16);
    EXPECT_EQ(animation()->getImageName(), set + "2.png");
    harness().advance(0.6);  // past the fifth frame: the loop starts over
    EXPECT_EQ(animation()->getImageName(), set + "1.png");
    harness().advance(0.15 * 5 * 3);
    EXPECT_EQ(animation()->numberOfRunningActions(), 1u);  // forever
}

// The billing bridge's busy layer is this one once start-up wires the shell.
TEST_F(KVGlobalsBusyTest, StartUpHandsItToTheShell) {
    // Before installation the hook must do nothing, even with a valid scene. This has to run
    // before install() below, or it would show a layer.
    ShellHooks::showBusyLayer(scene(), "Verifying...", true);
    EXPECT_EQ(busyLayer(), nullptr);  // nothing installed yet

    StartupHooks::install();
    engine::Node* node = screenNode();
    ShellHooks::showBusyLayer(node, "Verifying...", true);
    ASSERT_NE(busyLayer(), nullptr);
    EXPECT_EQ(label()->getString(), "Verifying...");
    EXPECT_TRUE(animation()->isVisible());
    ShellHooks::removeBusyLayer(node);
    EXPECT_EQ(busyLayer(), nullptr);
}

}  // namespace
