/*
 * Checks the scene tree through its public calls: the order of children by z, the transforms
 * between node and world space, what entering and leaving a running scene does to actions and
 * timers, and how opacity and colour pass down. Each test builds a Harness before its nodes, and
 * those about running nodes also start a scene and advance it frame by frame with step. Nodes from
 * create belong to the autorelease pool until a parent or a RefPtr keeps them, so a test that
 * looks at a node after its removal must hold it itself. CountedNode counts its live instances in
 * a static member, which tests set to zero before they rely on it.
 */
#include <gtest/gtest.h>

#include "StageTestSupport.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/NodeRGBA.h"
#include "engine/Touch.h"
#include "engine/testing/Harness.h"

using engine::Node;
using engine::Point;
using engine::Rect;
using engine::Size;
using engine::testing::Harness;
using stagetest::CountedNode;

namespace {

// Rotation and scale are worked out in floating point, so coordinates are compared within a
// thousandth and not for equality.
void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << "y";
}

// Gives the tags in the stored order of the children, so that one comparison checks both which
// children are there and how they are sorted.
std::vector<int> tagsOf(const Node* parent) {
    std::vector<int> tags;
    for (const Node* child : parent->getChildren()) tags.push_back(child->getTag());
    return tags;
}

TEST(NodeTree, ChildrenSortedByZInOrderOfArrival) {
    Harness h;
    Node* parent = Node::create();
    parent->addChild(Node::create(), 0, 1);
    parent->addChild(Node::create(), -1, 2);
    parent->addChild(Node::create(), 0, 3);
    parent->addChild(Node::create(), 5, 4);
    parent->addChild(Node::create(), -1, 5);
    // Sorted by z, with equals in the order they were added: z -1 holds 2 and 5, z 0 holds 1 and
    // 3, and z 5 holds 4.
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{2, 5, 1, 3, 4}));

    // A reordered child arrives anew among its equals.
    parent->reorderChild(parent->getChildByTag(1), 0);
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{2, 5, 3, 1, 4}));
    // The last among its equals, or of all, stays.
    parent->reorderChild(parent->getChildByTag(1), 0);
    parent->reorderChild(parent->getChildByTag(4), 5);
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{2, 5, 3, 1, 4}));
    parent->reorderChild(parent->getChildByTag(2), -1);
    // Of the two children at z -1, tag 2 stood first, so giving it the same z again moves it
    // behind tag 5.
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{5, 2, 3, 1, 4}));
    // Setting the z on the child itself must also move it within its parent's list: at -2 it goes
    // from the last place to the first.
    parent->getChildByTag(4)->setZOrder(-2);
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{4, 5, 2, 3, 1}));
    EXPECT_EQ(parent->getChildByTag(3)->getParent(), parent);
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
}

// Among many children of one z, any one is found and taken out: the first,
// the last, one between, and each of a run of one, two or three equals.
TEST(NodeTree, RemovalFindsEachOfManyEquals) {
    Harness h;
    Node* parent = Node::create();
    for (int tag = 1; tag <= 7; ++tag) parent->addChild(Node::create(), 3, tag);
    parent->addChild(Node::create(), 1, 10);
    parent->addChild(Node::create(), 5, 20);
    parent->addChild(Node::create(), 5, 21);
    // The order matters: 1 is the first of seven, 7 the last, 4 lies between, and 6 is the last of
    // the four left. Then 2, 3 and 5 go from the front of runs of three, two and one. The
    // neighbours at z 1 and z 5 must stay untouched.
    for (int tag : {1, 7, 4, 6, 2, 3, 5}) {
        parent->removeChild(parent->getChildByTag(tag), true);
        EXPECT_EQ(parent->getChildByTag(tag), nullptr) << tag;
    }
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{10, 20, 21}));
    for (int tag : {21, 10, 20}) parent->removeChild(parent->getChildByTag(tag), true);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST(NodeTree, AddingAChildThatHasAParentIsRefused) {
    Harness h;
    Node* a = Node::create();
    Node* b = Node::create();
    Node* child = Node::create();
    a->addChild(child);
    // The second parent must leave the child as it was: still with its first parent, and not
    // listed in both.
    b->addChild(child);
    EXPECT_EQ(child->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
    EXPECT_TRUE(h.logContains("already has a parent"));
}

TEST(NodeTransform, AnchorScaleAndClockwiseRotation) {
    Harness h;
    Node* node = Node::create();
    node->setContentSize({100, 50});
    node->setAnchorPoint({0.5f, 0.5f});
    node->setPosition(200, 100);
    node->setScale(2);
    node->setRotation(90);  // clockwise: +x goes to -y

    // The anchor sits at the position.
    expectNear(node->convertToWorldSpace({50, 25}), {200, 100});
    // The origin: (-50, -25) from the anchor, scaled (-100, -50), turned (-50, 100).
    expectNear(node->convertToWorldSpace({0, 0}), {150, 200});
    expectNear(node->convertToNodeSpace({150, 200}), {0, 0});
    expectNear(node->convertToNodeSpaceAR({150, 200}), {-50, -25});
    // The quarter turn swaps the sides: the scaled size of 200 by 100 becomes 100 wide and 200
    // high. Centred on (200, 100), the box starts at x = 200 - 50 = 150 and y = 100 - 100 = 0.
    Rect box = node->boundingBox();
    EXPECT_NEAR(box.minX(), 150, 1e-3f);
    EXPECT_NEAR(box.minY(), 0, 1e-3f);
    EXPECT_NEAR(box.size.width, 100, 1e-3f);
    EXPECT_NEAR(box.size.height, 200, 1e-3f);
}

TEST(NodeTransform, IgnoredAnchorPutsTheOriginAtThePosition) {
    Harness h;
    Node* node = Node::create();
    node->setContentSize({40, 20});
    node->setAnchorPoint({0.5f, 0.5f});
    node->ignoreAnchorPointForPosition(true);
    node->setPosition(10, 10);
    expectNear(node->convertToWorldSpace({0, 0}), {10, 10});
    node->setScale(2);  // scaling still turns about the anchor
    // (20, 10) is the anchor in the node's own units, so scaling doesn't move it: (10 + 20, 10 +
    // 10). The origin lies one scaled half size away from it, at (30 - 40, 20 - 20) = (-10, 0).
    expectNear(node->convertToWorldSpace({20, 10}), {30, 20});
    expectNear(node->convertToWorldSpace({0, 0}), {-10, 0});
}

TEST(NodeTransform, NestedNodesAndTouchToNodeSpace) {
    Harness h;
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScaleX(2);
    parent->setScaleY(3);
    Node* child = Node::create();
    child->setContentSize({10, 10});
    child->setAnchorPoint({1, 0});
    child->setPosition(5, 5);
    child->setRotation(-90);  // counter-clockwise: +x goes to +y
    parent->addChild(child);

    // Child origin: (-10, 0) from its anchor, turned to (0, -10), placed at
    // (5, -5) in the parent, which is (110, 85) in the world.
    expectNear(child->convertToWorldSpace({0, 0}), {110, 85});
    // The RefPtr takes a reference of its own, so the one that came with new is given up on the
    // next line; the touch then lives as long as the RefPtr.
    engine::RefPtr<engine::Touch> touch(new engine::Touch(1, {110, 85}));
    touch->release();
    expectNear(child->convertTouchToNodeSpace(touch.get()), {0, 0});
    // The AR form measures from the anchor, which is at x = 1 * 10 here, so the node's origin
    // reads as -10.
    expectNear(child->convertTouchToNodeSpaceAR(touch.get()), {-10, 0});
    // The two transforms must undo each other through both levels, with the parent's uneven scale
    // and the child's rotation included.
    expectNear(child->worldToNodeTransform().apply(child->nodeToWorldTransform().apply({3, 7})), {3, 7});
}

TEST(NodeLifecycle, RemovalWithCleanupStopsActionsAndTimersOfTheSubtree) {
    Harness h;
    h.runScene(engine::Scene::create());
    CountedNode* node = CountedNode::create();
    CountedNode* child = CountedNode::create();
    node->addChild(child);
    h.runningScene()->addChild(node);
    node->runAction(engine::MoveBy::create(1, {10, 0}));
    child->runAction(engine::RotateBy::create(1, 90));
    // An interval of 0 means one call per frame, so two steps give two ticks.
    child->schedule(engine::schedule_selector(&CountedNode::tick), 0);
    h.step(2);
    EXPECT_EQ(child->ticks, 2);

    // The scene's reference goes with the removal; without this one the checks below would read a
    // destroyed node. The child is kept by the node in turn.
    engine::RefPtr<CountedNode> keep(node);
    node->removeFromParentAndCleanup(true);
    EXPECT_FALSE(node->isRunning());
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(child->numberOfRunningActions(), 0u);
    EXPECT_FALSE(child->isScheduled(engine::schedule_selector(&CountedNode::tick)));
}

TEST(NodeLifecycle, RemovalWithoutCleanupKeepsThemPausedForTheReturn) {
    Harness h;
    h.runScene(engine::Scene::create());
    engine::RefPtr<CountedNode> node(CountedNode::create());
    h.runningScene()->addChild(node.get());
    node->runAction(engine::MoveBy::create(1, {60, 0}));
    node->schedule(engine::schedule_selector(&CountedNode::tick), 0);
    h.step(10);  // run between frames, the move steps in each of the next ones
    // 60 units in one second, at 60 frames a second, make one unit per frame, so ten frames give
    // 10.
    EXPECT_NEAR(node->getPositionX(), 10, 1e-3f);
    EXPECT_EQ(node->ticks, 10);

    node->removeFromParentAndCleanup(false);
    int ticks = node->ticks;
    h.step(5);
    // The action is still held but doesn't advance: neither position nor tick count changes in the
    // five frames spent outside the scene.
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-3f);
    EXPECT_EQ(node->ticks, ticks);

    h.runningScene()->addChild(node.get());
    h.step(5);
    // The move goes on from where it stopped, 10 + 5, and doesn't catch up the frames it missed.
    EXPECT_NEAR(node->getPositionX(), 15, 1e-3f);
    EXPECT_EQ(node->ticks, ticks + 5);
}

TEST(NodeLifecycle, SelfRemovalInsideItsOwnCallbacksIsSafe) {
    Harness h;
    h.runScene(engine::Scene::create());
    CountedNode::alive = 0;
    CountedNode* byAction = CountedNode::create();
    CountedNode* byTimer = CountedNode::create();
    h.runningScene()->addChild(byAction);
    h.runningScene()->addChild(byTimer);
    // A further action follows the removal on purpose: the sequence still has work left when its
    // target leaves the scene, and it must not go on using a destroyed node.
    byAction->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.05f),
                                 engine::CallFunc::create(byAction, engine::callfunc_selector(&CountedNode::removeMe)),
                                 engine::MoveBy::create(1, {1, 1})));
    byTimer->scheduleOnce(engine::schedule_selector(&CountedNode::removeMeTimer), 0.05f);
    EXPECT_EQ(CountedNode::alive, 2);
    // Six frames are a tenth of a second, enough to pass the 0.05 second delay of both the action
    // and the timer.
    h.step(6);
    // Both removed themselves (and then wrote to themselves) within the
    // frame; the pool let them go when it ended.
    EXPECT_EQ(h.runningScene()->getChildrenCount(), 0u);
    EXPECT_EQ(CountedNode::alive, 0);
}

TEST(NodeLifecycle, AutoreleasePoolDrainsAtTheEndOfEachFrame) {
    Harness h;
    h.runScene(engine::Scene::create());
    CountedNode::alive = 0;
    CountedNode::create();                              // nobody keeps it
    h.runningScene()->addChild(CountedNode::create());  // the scene keeps it
    EXPECT_EQ(CountedNode::alive, 2);
    EXPECT_GT(engine::AutoreleasePool::current().size(), 0u);
    h.step(1);
    EXPECT_EQ(CountedNode::alive, 1);
    EXPECT_EQ(engine::AutoreleasePool::current().size(), 0u);
    // The pool is empty by now, so the scene's reference is the last one and the node is destroyed
    // at once, without another frame.
    h.runningScene()->removeAllChildren();
    EXPECT_EQ(CountedNode::alive, 0);
}

TEST(NodeLifecycle, StageHooksReachChildrenAddedLater) {
    Harness h;
    h.runScene(engine::Scene::create());
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    // Having a parent isn't enough: the child runs only once its topmost ancestor is in the
    // running scene.
    EXPECT_FALSE(child->isRunning());
    EXPECT_TRUE(child->isSchedulerAndActionsPaused());
    h.runningScene()->addChild(parent);
    EXPECT_TRUE(child->isRunning());
    EXPECT_FALSE(child->isSchedulerAndActionsPaused());
    parent->removeChild(child, true);
    EXPECT_FALSE(child->isRunning());
}

TEST(NodeRGBA, CascadeReachesColourCarryingChildren) {
    Harness h;
    engine::NodeRGBA* parent = engine::NodeRGBA::create();
    engine::LayerColor* child = engine::LayerColor::create({255, 0, 0, 200}, 10, 10);
    // A plain Node among the children carries no colour; the cascade has to pass over it and still
    // reach the LayerColor.
    Node* plain = Node::create();
    parent->addChild(plain);
    parent->addChild(child);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);  // no cascade by default

    parent->setCascadeOpacityEnabled(true);
    // The product is divided in whole numbers: 200 * 128 = 25600, and 25600 / 255 gives 100. The
    // child's own opacity stays 200, so the displayed value can be worked out again.
    EXPECT_EQ(child->getDisplayedOpacity(), 200 * 128 / 255);
    EXPECT_EQ(child->getOpacity(), 200);
    parent->setCascadeColorEnabled(true);
    parent->setColor({0, 255, 255});
    // Channels multiply in the same way: red times cyan leaves 0 in all three, since each channel
    // is 0 in one of the two colours.
    EXPECT_EQ(child->getDisplayedColor(), (engine::Color3B{0, 0, 0}));
    EXPECT_EQ(child->getColor(), (engine::Color3B{255, 0, 0}));

    engine::LayerColor* late = engine::LayerColor::create({255, 255, 255, 255}, 1, 1);
    parent->addChild(late);
    // A child added after the opacity was set must take it on when it is added: 255 * 128 / 255 =
    // 128.
    EXPECT_EQ(late->getDisplayedOpacity(), 128);
}

TEST(NodeDescribe, LineHasTagPositionSizeAndVisibility) {
    Harness h;
    Node* node = Node::create();
    node->setTag(7);
    node->setPosition(1.5f, 2);
    node->setContentSize({30, 40});
    node->setVisible(false);
    EXPECT_EQ(node->typeName(), "Node");
    // Numbers are written without trailing zeros, and the word at the end appears only for an
    // invisible node.
    EXPECT_EQ(node->describe(), "tag=7 pos=(1.5,2) size=(30x40) hidden");
    // The engine's own namespace is left out of a type name, but that of other code is kept.
    EXPECT_EQ(CountedNode::create()->typeName(), "stagetest::CountedNode");
}

}  // namespace
