/*
 * Checks the harness that the engine tests run on: it sets up a director, a clock, a captured log,
 * a seeded random source and an in-memory key-value store, then runs scenes, steps frames, sends
 * touches and prints the node tree. Several tests build one harness in an inner block and a second
 * one after it, so that anything the first left behind would show in the second. The block matters
 * because the director, the clock and the store are reached through global calls.
 */
#include <gtest/gtest.h>

#include "StageTestSupport.h"
#include "engine/Director.h"
#include "engine/Engine.h"
#include "engine/Layer.h"
#include "engine/Platform.h"
#include "engine/TransitionScene.h"
#include "engine/UserDefault.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;
using stagetest::Events;
using stagetest::Probe;

namespace {

TEST(Harness, DumpsTheRunningSceneAndFindsNodesByTagPath) {
    Harness h;
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    scene->addChild(layer, 0, 100);
    LayerColor* dim = LayerColor::create({0, 0, 0, 32}, 50, 60);
    dim->setPosition(5, 6);
    layer->addChild(dim, 2, 7);
    Node* hidden = Node::create();
    hidden->setVisible(false);
    layer->addChild(hidden, -1, 8);
    h.runScene(scene);

    // Each level is indented by two spaces and children come in z order, so the hidden node, added
    // last with z -1, is printed before the colour layer. A z of 0 is left out.
    EXPECT_EQ(h.dump(), "Scene tag=-1 pos=(0,0) size=(1024x768)\n"
                        "  Layer tag=100 pos=(0,0) size=(1024x768)\n"
                        "    Node tag=8 pos=(0,0) size=(0x0) z=-1 hidden\n"
                        "    LayerColor tag=7 pos=(5,6) size=(50x60) z=2 color=(0,0,0,32)\n");
    EXPECT_EQ(h.find({100, 7}), dim);
    EXPECT_EQ(h.find<LayerColor>({100, 7}), dim);
    // The tag path leads to a node, but it is a plain Node, so the typed search gives null.
    EXPECT_EQ(h.find<LayerColor>({100, 8}), nullptr);
    EXPECT_EQ(h.find({100, 9}), nullptr);
    // With a start node the path is relative to it, so the layer's own tag 100 is not part of it.
    EXPECT_EQ(h.find({7}, layer), dim);
    // This search goes deeper than direct children: tag 8 is a grandchild of the scene.
    EXPECT_EQ(Harness::findByTag(scene, 8), hidden);

    layer->setTouchPriority(-40);
    layer->setTouchEnabled(true);
    layer->setKeypadEnabled(true);
    layer->setScale(2);
    layer->setRotation(90);
    // Only the first line is compared, since the children's lines follow it. Scale, rotation,
    // touch priority and the key handling, shown as "back", did not appear in the dump above,
    // where they had their defaults.
    EXPECT_EQ(h.dump(layer).substr(0, h.dump(layer).find('\n')),
              "Layer tag=100 pos=(0,0) size=(1024x768) scale=(2,2) rot=90 touch=-40 back");
}

TEST(Harness, DumpShowsBothScenesOfATransition) {
    Harness h;
    h.runScene(Scene::create());
    Scene* next = Scene::create();
    next->setTag(2);
    Director::sharedDirector()->replaceScene(TransitionFade::create(1, next));
    // The fade lasts one second and only one frame passes, so the transition is still running and
    // holds both scenes.
    h.step(1);
    std::string dump = h.dump();
    EXPECT_NE(dump.find("TransitionFade tag=-1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  [out] Scene tag=-1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  [in] Scene tag=2"), std::string::npos) << dump;
}

TEST(Harness, ClockAndFramesMoveTogether) {
    Harness h;
    double start = platform::wallSeconds();
    h.advance(1.0);
    // One second is 60 frames at the default step.
    EXPECT_EQ(Director::sharedDirector()->getTotalFrames(), 60u);
    EXPECT_NEAR(platform::wallSeconds() - start, 1.0, 1e-4);
    h.step(3, 0.5f);
    // Three frames of half a second add 1.5 to the first second.
    EXPECT_NEAR(platform::wallSeconds() - start, 2.5, 1e-4);
    // Process time counts from zero in each harness, so no start value is subtracted as for the
    // wall clock.
    EXPECT_NEAR(platform::processSeconds(), 2.5, 1e-4);
}

TEST(Harness, RandomIsSeededAndTheLogIsCaptured) {
    std::uint32_t first;
    {
        Harness h({.seed = 7});
        first = platform::randomU32();
        platform::log(platform::LogLevel::Info, "Test", "hello harness");
        EXPECT_TRUE(h.logContains("Test: hello"));
        EXPECT_EQ(h.logCount("hello"), 1u);
        // A captured line is the tag, a colon and the message; the level is not part of it.
        EXPECT_EQ(h.logText(), "Test: hello harness\n");
        h.clearLog();
        EXPECT_TRUE(h.log().empty());
    }
    Harness h({.seed = 7});
    // Both values are the first number drawn after seeding, so equality shows that a new harness
    // restarts the sequence.
    EXPECT_EQ(platform::randomU32(), first);
}

TEST(Harness, KeyValueStoreStartsEmptyInMemory) {
    {
        Harness h;
        UserDefault::getInstance()->setIntegerForKey("KVQ_BATTLESPEED", 3);
        EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("KVQ_BATTLESPEED"), 3);
    }
    Harness h;
    EXPECT_TRUE(UserDefault::getInstance()->isInMemory());
    // The store is reached through the same global call as in the block above, so the key would
    // still be here if the first harness had left its values.
    EXPECT_FALSE(UserDefault::getInstance()->hasKey("KVQ_BATTLESPEED"));
}

TEST(Harness, DragMovesInStepsWithFramesBetween) {
    Harness h;
    h.runScene(Scene::create());
    Events events;
    Probe* p = Probe::create("P", &events, 0);
    std::vector<Point> seen;
    p->onBegan = [&](Touch* t) { seen.push_back(t->getLocation()); };
    h.runningScene()->addChild(p);
    std::uint64_t frames = Director::sharedDirector()->getTotalFrames();
    // Four steps of two frames each make the 8 frames and four moves checked below, with one began
    // event before them and one ended event after.
    h.drag({0, 0}, {100, 40}, 4, 2);
    EXPECT_EQ(Director::sharedDirector()->getTotalFrames(), frames + 8);
    EXPECT_EQ(events, (Events{"P:began", "P:moved", "P:moved", "P:moved", "P:moved", "P:ended"}));
    EXPECT_EQ(seen, (std::vector<Point>{{0, 0}}));
}

TEST(Harness, EachHarnessStartsFromACleanDirector) {
    {
        Harness h;
        h.runScene(Scene::create());
        // Speed, pause and a registered touch handler are left in place on purpose when the block
        // ends; the second harness has to start without them.
        Director::sharedDirector()->setTimeScale(2.5f);
        Director::sharedDirector()->pause();
        h.runningScene()->addChild(Probe::create("P", nullptr, 0));
    }
    Harness h;
    Director& d = *Director::sharedDirector();
    EXPECT_EQ(d.getRunningScene(), nullptr);
    EXPECT_FLOAT_EQ(d.getTimeScale(), 1.0f);
    EXPECT_FALSE(d.isPaused());
    EXPECT_EQ(d.getTouchDispatcher()->handlerCount(), 0u);
    EXPECT_EQ(d.getTotalFrames(), 0u);
}

}  // namespace
