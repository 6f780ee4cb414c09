// Fades and recolouring of whole node trees.
#include <vector>

#include "KVGlobalsTestSupport.h"
#include "engine/Control.h"
#include "engine/EditBox.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/NodeRGBA.h"
#include "engine/Scale9Sprite.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "ui/KVGlobals.h"

namespace {

using engine::Node;
using engine::RGBAProtocol;

// The cast is used without a null check, so the node passed must implement RGBAProtocol. The
// tree's plain node is therefore kept out of both lists below.
std::uint8_t opacityOf(Node* node) { return dynamic_cast<RGBAProtocol*>(node)->getOpacity(); }
// Looks for the fade's own tag, so another action on the node, such as a move, does not count as
// fading.
bool fading(Node* node) { return node->getActionByTag(KVGlobals::kFadeActionTag) != nullptr; }

// A screen's worth of kinds: the tree's colour-capable nodes that fades touch
// and those they leave to themselves, all on stage.
class KVGlobalsFades : public KVGlobalsTest {
protected:
    // The root gets 200 and the sprite 128 while the label keeps its default of 255, so a fade-in
    // that returned to one fixed opacity would be caught.
    KVGlobalsFades() {
        root = engine::NodeRGBA::create();
        root->setOpacity(200);
        sprite = engine::Sprite::create("silverCoin_ico.png");
        sprite->setOpacity(128);
        root->addChild(sprite);

        label = engine::LabelTTF::create("Fight", "nextel.ttf", 20);
        item = engine::MenuItemLabel::create(label);
        menu = engine::Menu::create(item, nullptr);
        root->addChild(menu);

        frame = engine::Scale9Sprite::create("popup_frame_square.png");
        inFrame = engine::Sprite::create("lodestone_ico.png");
        frame->addChild(inFrame);
        root->addChild(frame);

        box = engine::EditBox::create({200, 40}, engine::Scale9Sprite::create("login_forms_field.png"));
        root->addChild(box);
        control = engine::Control::create();
        root->addChild(control);

        // The plain node is in neither list, but its sprite is among the touched ones: the walk
        // has to go on through a parent that it does not fade itself.
        plain = Node::create();
        deep = engine::Sprite::create("contracts_ico.png");
        plain->addChild(deep);
        root->addChild(plain);

        // The tree goes into a running scene before any test body starts, since the fades are
        // actions that move on as the harness advances time.
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(root);
        harness().runScene(scene);
    }

    // The placement matters here: label sits under menu and item, and inFrame under frame, so a
    // walk that stopped at a node it leaves alone would miss them.
    std::vector<Node*> touched() const { return {root, sprite, label, inFrame, box, deep}; }
    std::vector<Node*> leftAlone() const { return {menu, item, frame, control}; }

    engine::NodeRGBA* root;
    engine::Sprite* sprite;
    engine::LabelTTF* label;
    engine::MenuItemLabel* item;
    engine::Menu* menu;
    engine::Scale9Sprite* frame;
    engine::Sprite* inFrame;
    engine::EditBox* box;
    engine::Control* control;
    Node* plain;
    engine::Sprite* deep;
};

// The menu's label fades; the menu, its item, the frame and the control do
// not, though what they hold does; the text-entry box does.
TEST_F(KVGlobalsFades, AFadeInReachesEveryEligibleNodeBackToItsOpacity) {
    KVGlobals::fadeInRecurse(root, 0.3f);
    // No time has passed yet, so the opacity must drop to 0 in the call itself, with the old value
    // kept as the fade's target.
    for (Node* node : touched()) {
        EXPECT_EQ(opacityOf(node), 0) << node->typeName();
        EXPECT_TRUE(fading(node)) << node->typeName();
    }
    for (Node* node : leftAlone()) {
        EXPECT_EQ(opacityOf(node), 255) << node->typeName();
        // Counts actions of any tag, which is stricter than asking for the fade alone.
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << node->typeName();
    }
    // The box's own labels are reached through it.
    EXPECT_TRUE(fading(box->getPlaceholderLabel()));
    EXPECT_FALSE(fading(box->getBackgroundSprite()));

    // Half of the 0.3 s fade, so the sprite must be strictly between 0 and its own 128. The next
    // 0.2 s bring the total to 0.35 s, just past the end.
    harness().advance(0.15);
    EXPECT_GT(opacityOf(sprite), 0);
    EXPECT_LT(opacityOf(sprite), 128);
    harness().advance(0.2);
    EXPECT_EQ(opacityOf(root), 200);
    EXPECT_EQ(opacityOf(sprite), 128);
    EXPECT_EQ(opacityOf(label), 255);
    for (Node* node : touched()) EXPECT_FALSE(fading(node)) << node->typeName();
}

TEST_F(KVGlobalsFades, ALaterFadeReplacesTheRunningOneAndStopsLeaveTheRest) {
    // The move lasts 5 s and the test advances 4.3 s in total, so it is still running at each
    // count of actions below.
    auto* move = engine::MoveBy::create(5, {10, 0});
    sprite->runAction(move);
    KVGlobals::fadeOutRecurse(root, 1);
    harness().advance(0.5);
    const std::uint8_t halfway = opacityOf(sprite);
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 128);

    // Starts while the fade-out has half a second to go. If the old fade were kept, the sprite
    // would have three actions and both fades would write its opacity.
    KVGlobals::fadeToRecurse(root, 1, 100);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 2u);  // the new fade and the move
    harness().advance(1.1);
    EXPECT_EQ(opacityOf(sprite), 100);
    EXPECT_EQ(opacityOf(root), 100);

    KVGlobals::fadeOutRecurse(root, 1);
    harness().advance(0.5);
    KVGlobals::fadeStopRecurse(root);
    // Read right after the stop. The second that follows is longer than the half second the fade
    // had left, so a fade still alive would change the value.
    const std::uint8_t stopped = opacityOf(sprite);
    harness().advance(1);
    EXPECT_EQ(opacityOf(sprite), stopped);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);  // the move

    // A fade-in without time only stops fades.
    KVGlobals::fadeOutRecurse(root, 1);
    harness().advance(0.2);
    // The sprite is partway through a new fade-out here. The fade-in of zero length must freeze it
    // at this value, neither restoring the earlier opacity nor dropping it to 0.
    const std::uint8_t before = opacityOf(sprite);
    KVGlobals::fadeInRecurse(root, 0);
    harness().advance(1);
    EXPECT_EQ(opacityOf(sprite), before);
}

TEST_F(KVGlobalsFades, WithoutTimeFadesSetTheOpacityAtOnce) {
    // No time is advanced in this test, so the values must be set by the calls themselves, with no
    // action left behind.
    KVGlobals::fadeOutRecurse(root, 0);
    for (Node* node : touched()) {
        EXPECT_EQ(opacityOf(node), 0) << node->typeName();
        EXPECT_FALSE(fading(node)) << node->typeName();
    }
    EXPECT_EQ(opacityOf(menu), 255);
    // A negative duration is handled like zero: 77 is there at once.
    KVGlobals::fadeToRecurse(root, -1, 77);
    for (Node* node : touched()) EXPECT_EQ(opacityOf(node), 77) << node->typeName();
    EXPECT_EQ(opacityOf(item), 255);
}

TEST_F(KVGlobalsFades, RecolouringTakesTheSameNodes) {
    const engine::Color3B teal{30, 160, 160};
    KVGlobals::setColorRecurse(root, teal);
    for (Node* node : touched())
        EXPECT_TRUE(KVGlobals::isSameColor(dynamic_cast<RGBAProtocol*>(node)->getColor(), teal)) << node->typeName();
    // White is the colour these nodes started with, so it shows that the walk passed them by on
    // its way to their children.
    for (Node* node : leftAlone())
        EXPECT_EQ(dynamic_cast<RGBAProtocol*>(node)->getColor(), engine::colors::white) << node->typeName();
}

// There is nothing to compare: the test passes if each call returns. It needs no scene, hence no
// fixture.
TEST(KVGlobalsFadesOfNothing, ANullNodeDoesNothing) {
    KVGlobals::fadeInRecurse(nullptr, 1);
    KVGlobals::fadeOutRecurse(nullptr, 1);
    KVGlobals::fadeToRecurse(nullptr, 1, 9);
    KVGlobals::fadeStopRecurse(nullptr);
    KVGlobals::setColorRecurse(nullptr, engine::colors::red);
}

TEST(KVGlobalsColours, SameColourComparesRedGreenAndBlue) {
    EXPECT_TRUE(KVGlobals::isSameColor({1, 2, 3}, {1, 2, 3}));
    // The unequal pairs differ in a single channel, first blue and then red, so one differing
    // channel is enough to make the colours unequal.
    EXPECT_FALSE(KVGlobals::isSameColor({1, 2, 3}, {1, 2, 4}));
    EXPECT_FALSE(KVGlobals::isSameColor({0, 2, 3}, {1, 2, 3}));
}

}  // namespace
