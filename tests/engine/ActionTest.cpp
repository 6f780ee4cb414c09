/*
 * Checks the engine's actions by running them on nodes under a harness that moves time in frames
 * of a sixtieth of a second, so durations turn into exact frame counts. The fixture puts one
 * Target into a running scene; a test starts actions on it, steps the harness and compares
 * position, scale, rotation, colour or recorded calls. Target notes the frame number of its calls,
 * which shows in which frame a step ran. The easing tests check the curves as plain functions
 * first, then through whole actions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

// The frame count serves as a timestamp, so tests can tell "the same frame" from "the next one"
// exactly.
std::uint64_t frameNow() { return Director::sharedDirector()->getTotalFrames(); }

// A node whose member functions the call steps and timers use.
class Target : public Node {
public:
    // The new node goes to the autorelease pool, so it must be added to a parent to stay alive
    // across frames; SetUp() does so at once.
    static Target* create() {
        auto* t = new Target();
        t->autorelease();
        return t;
    }
    void called() { calls.push_back(frameNow()); }
    void calledN(Node* node) { nodeSeen = node; }
    void calledND(Node* node, void* data) {
        nodeSeen = node;
        dataSeen = data;
    }
    // A timer that starts a zero-delay call sequence in the middle of a frame.
    void startSequence(float) {
        // Noted before the sequence starts, so the test can compare the frame of the start with
        // the frame of the call.
        startedAt = frameNow();
        runAction(Sequence::create(DelayTime::create(0), CallFunc::create(this, callfunc_selector(&Target::called))));
    }
    // A call step that starts another one.
    void chain() {
        chainedAt = frameNow();
        runAction(Sequence::create(DelayTime::create(0), CallFunc::create(this, callfunc_selector(&Target::called))));
    }
    void stopEverything() { stopAllActions(); }

    std::vector<std::uint64_t> calls;
    // 0 means that the timer or the call step has not run yet.
    std::uint64_t startedAt = 0, chainedAt = 0;
    Node* nodeSeen = nullptr;
    void* dataSeen = nullptr;
};

class Actions : public ::testing::Test {
protected:
    void SetUp() override {
        h.runScene(Scene::create());
        target = Target::create();
        h.runningScene()->addChild(target);
    }
    // Frames until the target's first call, at most `limit`.
    int framesUntilCalled(int limit = 1000) {
        // Counts from 1, so the result is the number of frames stepped. calls must be empty
        // beforehand, or the first step would already return 1; tests that call this twice clear
        // it in between. -1 means the call never came within the limit.
        for (int i = 1; i <= limit; ++i) {
            h.step(1);
            if (!target->calls.empty()) return i;
        }
        return -1;
    }

    Harness h;
    // A plain pointer: the scene keeps the node as its child.
    Target* target = nullptr;
};

TEST_F(Actions, CallAfterZeroDelayRunsOnTheNextFrameNotSynchronously) {
    target->runAction(
        Sequence::create(DelayTime::create(0), CallFunc::create(target, callfunc_selector(&Target::called))));
    // runAction() must not run the call itself, even with a zero delay.
    EXPECT_TRUE(target->calls.empty());
    std::uint64_t before = frameNow();
    h.step(1);
    ASSERT_EQ(target->calls.size(), 1u);
    // The count has already gone up when the actions are stepped, so the call sees the next
    // number.
    EXPECT_EQ(target->calls[0], before + 1);
}

TEST_F(Actions, CallStartedInsideAFrameRunsOnALaterFrame) {
    // From a timer (after the actions step) and from a call step (inside it).
    target->scheduleOnce(schedule_selector(&Target::startSequence), 0);
    h.step(1);
    ASSERT_NE(target->startedAt, 0u);
    // The timer fires after this frame's actions were stepped, so the new sequence has to wait for
    // the next frame.
    EXPECT_TRUE(target->calls.empty());
    h.step(1);
    ASSERT_EQ(target->calls.size(), 1u);
    EXPECT_EQ(target->calls[0], target->startedAt + 1);

    // In the second half the sequence is added while the actions are being stepped. If the same
    // pass picked it up, calls would be filled after one step.
    target->calls.clear();
    target->runAction(CallFunc::create(target, callfunc_selector(&Target::chain)));
    h.step(1);
    EXPECT_NE(target->chainedAt, 0u);
    EXPECT_TRUE(target->calls.empty());
    h.step(1);
    ASSERT_EQ(target->calls.size(), 1u);
    EXPECT_EQ(target->calls[0], target->chainedAt + 1);
}

TEST_F(Actions, TimeScaleTwoHalvesTheRealTimeOfASequence) {
    // Builds a new sequence for each run, since the first has finished and holds its progress.
    auto sequence = [&] {
        return Sequence::create(MoveBy::create(1.0f, {60, 0}), DelayTime::create(0.5f),
                                CallFunc::create(target, callfunc_selector(&Target::called)));
    };
    target->runAction(sequence());
    // 1.0 s of moving and 0.5 s of delay make 1.5 s, which is 90 frames.
    EXPECT_EQ(framesUntilCalled(), 90);

    target->calls.clear();
    Director::sharedDirector()->getScheduler()->setTimeScale(2.0f);
    target->runAction(sequence());
    // At scale 2 a frame counts as a thirtieth of a second, so 1.5 s pass in 45 frames.
    EXPECT_EQ(framesUntilCalled(), 45);
    // The director's clock is not scaled.
    double before = Director::sharedDirector()->getRunningTime();
    h.step(60);
    EXPECT_NEAR(Director::sharedDirector()->getRunningTime() - before, 1.0, 1e-4);
}

TEST_F(Actions, IntervalActionsReachTheirEnds) {
    target->setPosition(10, 10);
    target->runAction(MoveTo::create(0.5f, {40, 70}));
    // 15 frames are 0.25 s, half of the move: x is halfway from 10 to 40, y halfway from 10 to 70.
    h.step(15);
    EXPECT_NEAR(target->getPositionX(), 25, 1e-3f);
    EXPECT_NEAR(target->getPositionY(), 40, 1e-3f);
    h.step(15);
    // Compared exactly: the end must be the given target and not a sum of small steps with
    // rounding errors.
    EXPECT_EQ(target->getPosition(), Point(40, 70));
    EXPECT_EQ(target->numberOfRunningActions(), 0u);

    target->runAction(
        Spawn::create(MoveBy::create(0.5f, {-40, -70}), ScaleTo::create(0.25f, 2, 3), RotateBy::create(0.5f, 450)));
    // The scale ends after 15 frames and must hold while the other two go on. The rotation keeps
    // its full 450 degrees and is not brought back to 90.
    h.step(30);
    EXPECT_EQ(target->getPosition(), Point(0, 0));
    EXPECT_EQ(target->getScaleX(), 2);
    EXPECT_EQ(target->getScaleY(), 3);
    EXPECT_EQ(target->getRotation(), 450);

    // ScaleBy multiplies what is there, so 2 and 3 become 1 and 1.5. Each part lasts 6 frames, 12
    // together.
    target->runAction(Sequence::create(ScaleBy::create(0.1f, 0.5f), RotateTo::create(0.1f, -60)));
    h.step(12);
    EXPECT_EQ(target->getScaleX(), 1);
    EXPECT_EQ(target->getScaleY(), 1.5f);
    // From 450 (90 after the turn) the short way to -60 is back 150 degrees.
    EXPECT_FLOAT_EQ(target->getRotation(), -60);
}

TEST_F(Actions, RotateToTakesTheShortWay) {
    target->setRotation(170);
    // From 170 to -170 is 20 degrees by way of 180 and 340 the other way. The angle runs on past
    // 180, so it ends at 190, which is the same direction as -170.
    target->runAction(RotateTo::create(1, -170));
    h.step(30);
    EXPECT_FLOAT_EQ(target->getRotation(), 180);
    h.step(30);
    EXPECT_FLOAT_EQ(target->getRotation(), 190);
}

TEST_F(Actions, BezierPathsPassTheirControlPolygon) {
    // The end point comes first, then the two control points, as the sum in the comment below
    // shows. For BezierBy they are offsets from where the node stands.
    BezierConfig c{{100, 0}, {0, 100}, {100, 100}};
    target->setPosition(10, 10);
    target->runAction(BezierBy::create(1, c));
    h.step(30);  // t = 0.5: (0.375 * 0 + 0.375 * 100 + 0.125 * 100, 0.375 * 100 + 0.375 * 100)
    EXPECT_NEAR(target->getPositionX(), 10 + 50, 1e-3f);
    EXPECT_NEAR(target->getPositionY(), 10 + 75, 1e-3f);
    h.step(30);
    // The start (10, 10) plus the end offset (100, 0).
    EXPECT_EQ(target->getPosition(), Point(110, 10));

    // BezierTo takes positions in place of offsets, so the path from (110, 10) ends at (0, 0)
    // itself.
    target->runAction(BezierTo::create(1, {{0, 0}, {110, 110}, {0, 110}}));
    h.step(60);
    EXPECT_NEAR(target->getPositionX(), 0, 1e-4f);
    EXPECT_NEAR(target->getPositionY(), 0, 1e-4f);
}

TEST_F(Actions, FadesAndTintsWorkOnColourCarryingNodes) {
    LayerColor* layer = LayerColor::create({200, 100, 50, 255}, 10, 10);
    h.runningScene()->addChild(layer);
    layer->runAction(FadeOut::create(1));
    h.step(30);
    // Halfway from 255 to 0 is 127.5, which is rounded up to 128.
    EXPECT_EQ(layer->getOpacity(), 128);
    h.step(30);
    EXPECT_EQ(layer->getOpacity(), 0);
    layer->runAction(FadeIn::create(0.5f));
    h.step(30);
    EXPECT_EQ(layer->getOpacity(), 255);
    layer->runAction(FadeTo::create(0.5f, 55));
    h.step(15);
    // Fading to 55 starts from the present 255, so the middle is 255 - 100 = 155.
    EXPECT_EQ(layer->getOpacity(), 155);
    h.step(15);
    EXPECT_EQ(layer->getOpacity(), 55);

    // TintBy adds to the colour that TintTo has left: 0 + 55, 200 - 100 and 250 - 250 give 55,
    // 100, 0.
    layer->runAction(Sequence::create(TintTo::create(0.5f, 0, 200, 250), TintBy::create(0.5f, 55, -100, -250)));
    h.step(30);
    EXPECT_EQ(layer->getColor(), (Color3B{0, 200, 250}));
    h.step(30);
    EXPECT_EQ(layer->getColor(), (Color3B{55, 100, 0}));

    // A plain node has no colour: the fade leaves it alone.
    target->runAction(FadeOut::create(0.1f));
    h.step(10);
    // The fade lasts 6 frames, so after 10 it must have ended normally on a node it cannot change.
    EXPECT_EQ(target->numberOfRunningActions(), 0u);
}

TEST_F(Actions, InstantActions) {
    // Instant steps take no time, so the whole sequence is over within one frame.
    target->runAction(Sequence::create(Hide::create(), Place::create({5, 6})));
    h.step(1);
    EXPECT_FALSE(target->isVisible());
    EXPECT_EQ(target->getPosition(), Point(5, 6));
    // Two toggles cancel out. If one were skipped the node would end up hidden.
    target->runAction(Sequence::create(Show::create(), ToggleVisibility::create(), ToggleVisibility::create()));
    h.step(1);
    EXPECT_TRUE(target->isVisible());

    // The action carries the bare address, so the variable must live until the call has run.
    int data = 42;
    target->runAction(Sequence::create(CallFuncN::create(target, callfuncN_selector(&Target::calledN))));
    h.step(1);
    EXPECT_EQ(target->nodeSeen, target);
    target->nodeSeen = nullptr;
    target->runAction(CallFuncND::create(target, callfuncND_selector(&Target::calledND), &data));
    h.step(1);
    EXPECT_EQ(target->nodeSeen, target);
    EXPECT_EQ(target->dataSeen, &data);

    int lambdaCalls = 0;
    target->runAction(CallFunc::create([&] { ++lambdaCalls; }));
    // One step would be enough for the call; the other two show that it does not run again.
    h.step(3);
    EXPECT_EQ(lambdaCalls, 1);
}

TEST_F(Actions, RepeatRunsExactlyNTimesAndRepeatForeverKeepsGoing) {
    int calls = 0;
    target->runAction(
        Repeat::create(Sequence::create(MoveBy::create(0.25f, {10, 0}), CallFunc::create([&] { ++calls; })), 3));
    // Three rounds of 0.25 s fill exactly 45 frames, so time lost between rounds would leave the
    // last call missing.
    h.step(45);
    EXPECT_EQ(calls, 3);
    EXPECT_NEAR(target->getPositionX(), 30, 1e-3f);
    EXPECT_EQ(target->numberOfRunningActions(), 0u);

    int forever = 0;
    Action* loop = target->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++forever; }))));
    h.step(150);
    // 150 frames are 2.5 s, which is five rounds of 0.5 s.
    EXPECT_EQ(forever, 5);
    EXPECT_FALSE(loop->isDone());
    target->stopAction(loop);
    // Had the loop gone on, these 60 frames would have brought two more calls.
    h.step(60);
    EXPECT_EQ(forever, 5);
}

TEST_F(Actions, SpawnLastsAsLongAsItsLongestPartAndCallsOnce) {
    int calls = 0;
    auto* spawn =
        Spawn::create(MoveBy::create(0.5f, {30, 0}), CallFunc::create([&] { ++calls; }), DelayTime::create(1.0f));
    // The longest of 0.5, 0 and 1.0 s.
    EXPECT_FLOAT_EQ(spawn->getDuration(), 1.0f);
    target->runAction(spawn);
    h.step(30);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(target->getPositionX(), 30);
    // The move and the call are over, but the spawn counts as one action and runs until its delay
    // ends.
    EXPECT_EQ(target->numberOfRunningActions(), 1u);
    h.step(30);
    // The call part is long finished and must not be run again when the spawn reaches its end.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(target->numberOfRunningActions(), 0u);
}

TEST_F(Actions, TagsFindAndStopActions) {
    Action* a = MoveBy::create(1, {1, 0});
    a->setTag(23948);
    Action* b = RotateBy::create(1, 10);
    b->setTag(5);
    target->runAction(a);
    target->runAction(b);
    // Carries no tag from the test, so the count shows that stopping by tag takes away just the
    // matching action: 3 becomes 2.
    target->runAction(DelayTime::create(1));
    EXPECT_EQ(target->numberOfRunningActions(), 3u);
    EXPECT_EQ(target->getActionByTag(23948), a);
    target->stopActionByTag(23948);
    EXPECT_EQ(target->getActionByTag(23948), nullptr);
    EXPECT_EQ(target->numberOfRunningActions(), 2u);
    target->stopAllActions();
    EXPECT_EQ(target->numberOfRunningActions(), 0u);
    EXPECT_EQ(target->getActionByTag(5), nullptr);
}

TEST_F(Actions, StoppingEverythingFromACallStepEndsTheSequenceThere) {
    int after = 0;
    // The first step stops the very sequence that is running it. The second step is instant and
    // would otherwise follow in the same frame, so after also shows that the sequence breaks off
    // at once.
    target->runAction(Sequence::create(CallFunc::create(target, callfunc_selector(&Target::stopEverything)),
                                       CallFunc::create([&] { ++after; }), MoveBy::create(1, {5, 5})));
    h.step(10);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(target->getPosition(), Point(0, 0));
    EXPECT_EQ(target->numberOfRunningActions(), 0u);
}

TEST_F(Actions, PausedNodesAndAPausedDirectorHoldTheirActions) {
    // 60 units in 60 frames, so one unit of x stands for one frame in which the action really ran.
    target->runAction(MoveBy::create(1, {60, 0}));
    h.step(10);
    target->pauseSchedulerAndActions();
    h.step(10);
    EXPECT_NEAR(target->getPositionX(), 10, 1e-3f);
    target->resumeSchedulerAndActions();
    h.step(10);
    // The paused frames are not caught up: 10 before and 10 after the pause give 20.
    EXPECT_NEAR(target->getPositionX(), 20, 1e-3f);

    Director* d = Director::sharedDirector();
    d->pause();
    EXPECT_TRUE(d->isPaused());
    // While paused the director asks for a frame every quarter of a second; resume() brings back
    // the sixtieth.
    EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 0.25);
    std::uint64_t frames = d->getTotalFrames();
    h.step(10);
    EXPECT_EQ(d->getTotalFrames(), frames + 10);  // frames still run (and draw)
    EXPECT_NEAR(target->getPositionX(), 20, 1e-3f);
    d->resume();
    EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 1.0 / 60);
    h.step(10);
    EXPECT_NEAR(target->getPositionX(), 30, 1e-3f);
}

TEST_F(Actions, RunningOneActionOnTwoTargetsIsRefused) {
    Action* move = MoveBy::create(1, {1, 1});
    target->runAction(move);
    Node* other = Node::create();
    h.runningScene()->addChild(other);
    // The action keeps its progress and target in itself, so it can serve one node at a time. The
    // second start is refused with a log message and leaves the other node without actions.
    other->runAction(move);
    EXPECT_EQ(other->numberOfRunningActions(), 0u);
    EXPECT_TRUE(h.logContains("already running"));
}

// --- easing ---

struct EaseCase {
    const char* name;
    std::function<float(float)> f;
    // The expected value at t = 0.5. The ends need no field, since every curve must give 0 at 0
    // and 1 at 1.
    float atHalf;
};

TEST(Easing, EndpointsAndMidpointsTable) {
    // The exponential curves are shifted and stretched to meet their ends: 2^(10(t - 1)) is 1/1024
    // at 0 and 1/32 at 0.5, so the start is taken off and the rest divided by 1 - 1/1024. With
    // rate 2, rateIn squares t (0.25) and rateOut takes the root (0.7071).
    const EaseCase cases[] = {
        {"exponentialIn", easing::exponentialIn, (1.0f / 32 - 1.0f / 1024) / (1 - 1.0f / 1024)},
        {"exponentialOut", easing::exponentialOut, (1 - 1.0f / 32) / (1 - 1.0f / 1024)},
        {"elasticOut(0.3)", [](float t) { return easing::elasticOut(t, 0.3f); }, 1 + 0.5f / 32},
        {"elasticOut(0.45)", [](float t) { return easing::elasticOut(t, 0.45f); }, 0.976061f},
        {"sineIn", easing::sineIn, 0.29289322f},
        {"sineOut", easing::sineOut, 0.70710678f},
        {"sineInOut", easing::sineInOut, 0.5f},
        {"rateIn(2)", [](float t) { return easing::rateIn(t, 2); }, 0.25f},
        {"rateOut(2)", [](float t) { return easing::rateOut(t, 2); }, 0.70710678f},
        {"rateInOut(2)", [](float t) { return easing::rateInOut(t, 2); }, 0.5f},
    };
    for (const EaseCase& c : cases) {
        // Names the curve in a failure message, which would otherwise not tell the rows apart.
        SCOPED_TRACE(c.name);
        // The ends are compared exactly because an eased action lands on its target only if the
        // curve gives exactly 1; the middle allows for rounding.
        EXPECT_EQ(c.f(0), 0.0f);
        EXPECT_EQ(c.f(1), 1.0f);
        EXPECT_NEAR(c.f(0.5f), c.atHalf, 1e-4f);
    }
}

TEST(Easing, EasedActionsEndExactlyOnTheirTarget) {
    Harness h;
    h.runScene(Scene::create());
    std::vector<ActionInterval*> eased = {
        EaseExponentialIn::create(MoveTo::create(0.5f, {100, 50})),
        EaseExponentialOut::create(MoveTo::create(0.5f, {100, 50})),
        EaseElasticOut::create(MoveTo::create(0.5f, {100, 50}), 0.3f),
        EaseSineIn::create(MoveTo::create(0.5f, {100, 50})),
        EaseSineOut::create(MoveTo::create(0.5f, {100, 50})),
        EaseSineInOut::create(MoveTo::create(0.5f, {100, 50})),
        EaseIn::create(MoveTo::create(0.5f, {100, 50}), 2),
        EaseOut::create(MoveTo::create(0.5f, {100, 50}), 2),
        EaseInOut::create(MoveTo::create(0.5f, {100, 50}), 2),
    };
    std::vector<Node*> nodes;
    for (ActionInterval* action : eased) {
        // The wrapper takes over the duration of the action inside it.
        EXPECT_FLOAT_EQ(action->getDuration(), 0.5f);
        // One node for each action, so that no two moves write the same position.
        Node* node = Node::create();
        h.runningScene()->addChild(node);
        node->runAction(action);
        nodes.push_back(node);
    }
    // 30 frames are the full 0.5 s, so each curve is taken to its end.
    h.step(30);
    for (Node* node : nodes) {
        EXPECT_EQ(node->getPosition(), Point(100, 50));
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
    }
}

}  // namespace
