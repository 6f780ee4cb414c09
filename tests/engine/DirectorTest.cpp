/*
 * Checks how the director moves scenes on and off its stack, directly or through fades, and how
 * the view maps screen pixels to design points. Recording scenes and probes append their hooks and
 * touches to one shared event list, so a test clears it, makes a change, steps the harness and
 * compares the exact order. A scene change is requested first and carried out at a following
 * frame, which is why steps separate the requests from the checks. The view tests work out scale
 * and offset from a frame size, a design size and a policy.
 */
#include <gtest/gtest.h>

#include "StageTestSupport.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/TransitionScene.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;
using stagetest::Events;
using stagetest::Probe;
using stagetest::RecordingScene;

namespace {

// The recording scenes write to the events member as "name:hook", so one list shows how the hooks
// of several scenes interleave.
class Scenes : public ::testing::Test {
protected:
    RecordingScene* scene(const char* name) { return RecordingScene::create(name, &events); }
    Director& d() { return *Director::sharedDirector(); }

    Events events;  // outlives the harness, whose end still reports hooks
    Harness h;
};

TEST_F(Scenes, ReplaceSwitchesAtTheNextFrame) {
    RecordingScene* a = scene("A");
    h.runScene(a);
    EXPECT_EQ(events, (Events{"A:onEnter", "A:onEnterTransitionDidFinish"}));
    events.clear();
    d().replaceScene(scene("B"));
    // The request is only noted here: A stays the running scene and gets no hook until the next
    // step.
    EXPECT_EQ(d().getRunningScene(), a);
    EXPECT_TRUE(events.empty());
    h.step(1);
    EXPECT_EQ(events, (Events{"A:onExitTransitionDidStart", "A:onExit", "A:cleanup", "B:onEnter",
                              "B:onEnterTransitionDidFinish"}));
    EXPECT_EQ(d().getSceneStackSize(), 1u);
}

TEST_F(Scenes, PushedOverSceneLeavesTheStageAndComesBackOnPop) {
    RecordingScene* a = scene("A");
    h.runScene(a);
    // An interval of 0 ticks once a frame, so ticks counts the frames in which this scene's timers
    // ran. The move lasts 10 s, long enough to be under way for the whole test.
    a->schedule(schedule_selector(&RecordingScene::tick), 0);
    a->runAction(MoveBy::create(10, {600, 0}));
    Probe* handler = Probe::create("P", &events, 0);
    a->addChild(handler);
    h.step(2);
    EXPECT_EQ(a->ticks, 2);
    EXPECT_TRUE(d().getTouchDispatcher()->isRegistered(handler));

    events.clear();
    d().pushScene(scene("B"));
    h.step(1);
    // There is no A:cleanup here, unlike in a replacement. A stays on the stack with its timer and
    // move intact so that both can go on after the pop.
    EXPECT_EQ(events, (Events{"A:onExitTransitionDidStart", "A:onExit", "B:onEnter", "B:onEnterTransitionDidFinish"}));
    // Below the pushed scene: timers and actions paused, touches gone.
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(d().getTouchDispatcher()->isRegistered(handler));
    float x = a->getPositionX();
    // Half a second would add 30 ticks and move A by 30 points (600 over 10 s) if it were not
    // paused.
    h.step(30);
    EXPECT_EQ(a->ticks, 2);
    EXPECT_EQ(a->getPositionX(), x);
    h.tap({5, 5});
    // The count is still the four hooks of the push, so the tap never reached the probe under A.
    EXPECT_EQ(events.size(), 4u);

    events.clear();
    d().popScene();
    h.step(1);
    EXPECT_EQ(events, (Events{"B:onExitTransitionDidStart", "B:onExit", "B:cleanup", "A:onEnter",
                              "A:onEnterTransitionDidFinish"}));
    // The pop takes effect before the timers of that same frame, so A ticks once in the frame in
    // which it returns.
    EXPECT_EQ(a->ticks, 3);
    EXPECT_GT(a->getPositionX(), x);
    EXPECT_TRUE(d().getTouchDispatcher()->isRegistered(handler));
}

TEST_F(Scenes, PopTwoScenesCleansUpTheOneInBetween) {
    h.runScene(scene("A"));
    d().pushScene(scene("B"));
    h.step(1);
    d().pushScene(scene("C"));
    h.step(1);
    events.clear();
    // The stack is A, B, C. B is already off stage and can be cleaned up at once, while C is
    // running and has to wait for the next frame to leave.
    d().popScenes(2);
    EXPECT_EQ(events, (Events{"B:cleanup"}));  // off stage already
    h.step(1);
    EXPECT_EQ(events, (Events{"B:cleanup", "C:onExitTransitionDidStart", "C:onExit", "C:cleanup", "A:onEnter",
                              "A:onEnterTransitionDidFinish"}));
    EXPECT_EQ(d().getSceneStackSize(), 1u);
}

TEST_F(Scenes, PopToRootWithASceneMakesItTheOnlyOne) {
    h.runScene(scene("A"));
    d().pushScene(scene("B"));
    h.step(1);
    events.clear();
    RecordingScene* login = scene("L");
    d().popToRootScene(login);
    h.step(1);
    // A was below the running scene, so it gets cleanup but no exit hooks, which it had when B was
    // pushed. B is on stage and gets the full set.
    EXPECT_EQ(events, (Events{"A:cleanup", "B:onExitTransitionDidStart", "B:onExit", "B:cleanup", "L:onEnter",
                              "L:onEnterTransitionDidFinish"}));
    EXPECT_EQ(d().getSceneStackSize(), 1u);
    EXPECT_EQ(d().getRunningScene(), login);

    // With a single scene on the stack it is simply replaced.
    events.clear();
    d().popToRootScene(scene("M"));
    h.step(1);
    EXPECT_EQ(events, (Events{"L:onExitTransitionDidStart", "L:onExit", "L:cleanup", "M:onEnter",
                              "M:onEnterTransitionDidFinish"}));
}

TEST_F(Scenes, PoppingTheLastSceneEndsTheDirectorAtTheNextFrame) {
    h.runScene(scene("A"));
    events.clear();
    d().popScene();
    // Taking the last scene off does not end the director in the middle of a frame. A still gets
    // its exit hooks and cleanup in the next one.
    EXPECT_FALSE(d().hasEnded());
    h.step(1);
    EXPECT_TRUE(d().hasEnded());
    EXPECT_EQ(d().getRunningScene(), nullptr);
    EXPECT_EQ(events, (Events{"A:onExitTransitionDidStart", "A:onExit", "A:cleanup"}));
}

TEST_F(Scenes, TransitionHookOrderAndNoTouchesMeanwhile) {
    h.runScene(scene("A"));
    Probe* handler = Probe::create("P", &events, 0);
    h.runningScene()->addChild(handler);
    events.clear();
    RecordingScene* b = scene("B");
    TransitionFade* fade = TransitionFade::create(0.5f, b);
    d().replaceScene(fade);
    h.step(1);
    // Both scenes are on stage during the fade. A has begun to leave but has not had onExit, and B
    // has entered but has not been told that the transition finished.
    EXPECT_EQ(events, (Events{"A:onExitTransitionDidStart", "B:onEnter"}));
    EXPECT_EQ(d().getRunningScene(), fade);
    h.tap({5, 5});
    EXPECT_EQ(events.size(), 2u);  // the probe got nothing

    h.advance(0.5);
    h.step(1);  // the hand-over happens at the start of the frame after the end
    // A exits before B hears that the transition is over, and A's cleanup comes last.
    EXPECT_EQ(events, (Events{"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "B:onEnterTransitionDidFinish",
                              "A:cleanup"}));
    EXPECT_EQ(d().getRunningScene(), b);
    EXPECT_TRUE(b->isVisible());
    // Dispatch was off while the fade ran and has to be on again once B takes over, or B would get
    // no touches.
    EXPECT_TRUE(d().getTouchDispatcher()->isDispatchEvents());
}

TEST_F(Scenes, PushAndPopThroughTransitionsKeepTheSceneBelow) {
    RecordingScene* a = scene("A");
    h.runScene(a);
    events.clear();
    // 0.5 s covers the 0.2 s fade and the hand-over. A gets onExit but no cleanup, because a
    // pushed-over scene must be able to return.
    d().pushScene(TransitionFade::create(0.2f, scene("B")));
    h.advance(0.5);
    EXPECT_EQ(events, (Events{"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "B:onEnterTransitionDidFinish"}));
    EXPECT_EQ(d().getSceneStackSize(), 2u);

    events.clear();
    auto* back = new TransitionFade();  // default-constructed, as the screens do
    back->autorelease();
    // The transition was made without scenes or a duration. This call supplies both, taking the
    // scene below, A, as the incoming one.
    d().popSceneWithTransition(back, 0.2f);
    h.step(1);
    EXPECT_EQ(back->getInScene(), a);
    EXPECT_EQ(events, (Events{"B:onExitTransitionDidStart", "A:onEnter"}));
    h.advance(0.5);
    EXPECT_EQ(events, (Events{"B:onExitTransitionDidStart", "A:onEnter", "B:onExit", "A:onEnterTransitionDidFinish",
                              "B:cleanup"}));
    EXPECT_EQ(d().getRunningScene(), a);
    EXPECT_EQ(d().getSceneStackSize(), 1u);
}

// A fade to B cut short halfway by a fade to C: B is handed on as the
// second fade's outgoing scene, leaves the stage with it and goes; only C
// is left on stage and only C takes touches.
TEST_F(Scenes, ATransitionCutShortByAnotherHandsItsIncomingSceneOn) {
    h.runScene(scene("A"));
    RecordingScene* b = scene("B");
    b->addChild(Probe::create("PB", &events, 0));
    // Counted before the extra node joins B, so returning to this number at the end proves that B
    // and its children were destroyed and not merely taken off stage.
    int aliveBefore = stagetest::CountedNode::alive;
    b->addChild(stagetest::CountedNode::create());
    d().replaceScene(TransitionFade::create(1.0f, b));
    h.advance(0.5);

    RecordingScene* c = scene("C");
    c->addChild(Probe::create("PC", &events, 0));
    // The new fade takes its outgoing scene when it is created. The first fade is running by then,
    // and the scene taken is that fade's incoming B, not the fade itself.
    TransitionFade* second = TransitionFade::create(0.6f, c);
    EXPECT_EQ(second->getOutScene(), b);
    d().replaceScene(second);
    events.clear();
    h.advance(0.7);
    EXPECT_EQ(d().getRunningScene(), c);
    EXPECT_EQ(d().getSceneStackSize(), 1u);
    // The first fade is wound up before the second starts, so A exits and is cleaned up first. B
    // never gets onEnterTransitionDidFinish, as it starts to leave before its own fade is
    // complete.
    EXPECT_EQ(events, (Events{"A:onExit", "A:cleanup", "B:onExitTransitionDidStart", "C:onEnter", "B:onExit",
                              "C:onEnterTransitionDidFinish", "B:cleanup"}));
    h.step(1);  // the pool lets go of B
    EXPECT_EQ(stagetest::CountedNode::alive, aliveBefore);

    events.clear();
    h.tap({5, 5});
    EXPECT_EQ(events, (Events{"PC:began", "PC:ended"}));
    EXPECT_EQ(d().getTouchDispatcher()->handlerCount(), 1u);
}

// A scene pushed through a transition over a running transition: the first
// one's place on the stack goes to its incoming scene, which comes back
// when the pushed scene pops.
TEST_F(Scenes, ATransitionPushedOverARunningOneLeavesItsIncomingSceneBelow) {
    h.runScene(scene("A"));
    RecordingScene* b = scene("B");
    b->addChild(Probe::create("PB", &events, 0));
    d().replaceScene(TransitionFade::create(1.0f, b));
    h.advance(0.2);
    d().pushScene(TransitionFade::create(0.4f, scene("C")));
    h.advance(0.5);
    // The two entries are B and C: neither fade keeps a place on the stack after its hand-over.
    EXPECT_EQ(d().getSceneStackSize(), 2u);
    EXPECT_FALSE(b->isRunning());

    events.clear();
    d().popScene();
    h.step(1);
    EXPECT_EQ(d().getRunningScene(), b);
    EXPECT_EQ(events, (Events{"C:onExitTransitionDidStart", "C:onExit", "C:cleanup", "B:onEnter",
                              "B:onEnterTransitionDidFinish"}));
    // B was caught in two unfinished or covering fades, so this checks that it comes back shown
    // and, below, that it takes touches.
    EXPECT_TRUE(b->isVisible());
    events.clear();
    h.tap({5, 5});
    EXPECT_EQ(events, (Events{"PB:began", "PB:ended"}));
}

// The fade ends in the frame a replacement is asked for: the request wins.
TEST_F(Scenes, ASceneChangeAskedForAsATransitionEndsIsKept) {
    h.runScene(scene("A"));
    RecordingScene* b = scene("B");
    // Holds a reference to B past its cleanup, whatever the stack and the fade let go of.
    RefPtr<Scene> keepB(b);
    TransitionFade* fade = TransitionFade::create(0.5f, b);
    d().replaceScene(fade);
    h.step(1);
    events.clear();
    RecordingScene* later = scene("L");
    // The order matters: the replacement is already pending when the fade finishes, and the fade's
    // hand-over to B must not overwrite it.
    d().replaceScene(later);
    fade->finish();
    h.step(1);
    EXPECT_EQ(d().getRunningScene(), later);
    EXPECT_EQ(events, (Events{"A:onExit", "B:onExitTransitionDidStart", "B:onExit", "A:cleanup", "B:cleanup",
                              "L:onEnter", "L:onEnterTransitionDidFinish"}));
    EXPECT_EQ(d().getSceneStackSize(), 1u);
}

TEST_F(Scenes, StoppedAnimationRunsNoFramesAndTheClockIsUnscaled) {
    h.runScene(scene("A"));
    d().stopAnimation();
    std::uint64_t frames = d().getTotalFrames();
    h.step(5);
    EXPECT_EQ(d().getTotalFrames(), frames);
    d().startAnimation();
    d().setTimeScale(3.0f);
    double before = d().getRunningTime();
    h.step(6);
    // Six frames of a sixtieth of a second make 0.1 s. If the time scale of 3 reached this clock,
    // the difference would be 0.3.
    EXPECT_NEAR(d().getRunningTime() - before, 0.1, 1e-6);
    EXPECT_FLOAT_EQ(d().getDeltaTime(), Harness::kFrame);
}

TEST(GLViewTest, NoBorderScalesByTheLargerRatioAndCentres) {
    Harness h({.frameSize = {1280, 720}, .designSize = {1024, 768}, .policy = kResolutionNoBorder});
    GLView& v = h.view();
    // The ratios are 1280/1024 = 1.25 and 720/768 = 0.9375. The larger one fills the frame and
    // cuts off part of the height.
    EXPECT_FLOAT_EQ(v.getScaleX(), 1.25f);
    EXPECT_FLOAT_EQ(v.getScaleY(), 1.25f);
    EXPECT_EQ(Director::sharedDirector()->getWinSize(), Size(1024, 768));
    // 720/1.25 leaves 576 of the 768 design points visible. The other 192 are split evenly, so the
    // visible part starts at y 96 and ends at 672.
    EXPECT_EQ(v.getVisibleSize(), Size(1024, 576));
    EXPECT_EQ(v.getVisibleOrigin(), Point(0, 96));
    // The frame's top-left pixel is the top-left of the visible part.
    EXPECT_EQ(v.frameToDesign({0, 0}), Point(0, 672));
    EXPECT_EQ(v.frameToDesign({1280, 720}), Point(1024, 96));
    // Frame y counts down from the visible top: (672 - 384) × 1.25 = 360.
    EXPECT_EQ(v.designToFrame({512, 384}), Point(640, 360));

    v.setDesignResolutionSize(1024, 768, kResolutionShowAll);
    // Show-all takes the smaller ratio, so the whole design area fits in the frame.
    EXPECT_FLOAT_EQ(v.getScaleX(), 0.9375f);
    EXPECT_EQ(v.getVisibleSize(), Size(1024, 768));
    v.setDesignResolutionSize(640, 360, kResolutionExactFit);
    EXPECT_FLOAT_EQ(v.getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(v.getScaleY(), 2.0f);
}

TEST(GLViewTest, PlatformTouchesArriveInDesignPoints) {
    Harness h({.frameSize = {2048, 1536}, .designSize = {1024, 768}});
    h.runScene(Scene::create());
    Events events;
    Probe* p = Probe::create("P", &events, 0);
    Point seen;
    p->onBegan = [&](Touch* t) { seen = t->getLocation(); };
    h.runningScene()->addChild(p);
    int id = 3;
    float x = 200, y = 100;
    h.view().handleTouchesBegin(1, &id, &x, &y);
    // The scale is 2 and the y axis flips: x is 200/2 = 100 and y is 768 - 100/2 = 718.
    EXPECT_EQ(seen, Point(100, 718));
    EXPECT_EQ(h.view().activeTouchCount(), 1u);
    h.view().handleTouchesEnd(1, &id, &x, &y);
    EXPECT_EQ(h.view().activeTouchCount(), 0u);
    EXPECT_EQ(events, (Events{"P:began", "P:ended"}));
}

}  // namespace
