/*
 * Tests the transitions that slide or zoom one scene while the other stands still. The kinds
 * differ just in the data of a table, and each test loops over it, so a new kind needs a row and
 * no new test. A row gives the end position, the scales and the easing, from which the expected
 * place and size are computed for any time. The tests cover the full run with its handover, a run
 * cut short, a run without duration and the refusal of an unusable scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "WidgetTestSupport.h"
#include "engine/Director.h"
#include "ui/TransitionMoveOut.h"
#include "ui/TransitionZoomIn.h"
#include "ui/TransitionZoomOut.h"

namespace {

using engine::Point;
using engine::Scene;
using engine::TransitionScene;

// Frames of 1/512 s, exact in binary; a second is 512 of them.
constexpr float kDt = 1.0f / 512;
constexpr int kSlackFrames = 3;

using Make = std::function<TransitionScene*(float, Scene*)>;

// What moves during one kind of transition, as a function of eased progress.
struct Kind {
    const char* name;
    // Can give null instead of a transition, as the last test checks.
    Make make;
    bool incomingOnTop;
    bool movesIncoming;  // else the outgoing scene moves
    Point endPosition;   // of the scene that moves (the origin for zooms)
    // The moving scene's scale at progress 0 and at progress 1; the slides keep it at 1.
    float startScale, endScale;
    bool easeIn;  // rate 2 in (t^2), else out (t^(1/2))
};

// At t = 0.25, MoveOutL has covered sqrt(0.25) = 0.5 of its way and stands at x = -512. ZoomIn has
// covered 0.0625, which gives a scale of 0.001 + 0.999 * 0.0625, about 0.063.
const Kind kKinds[] = {
    {"MoveOutL", TransitionMoveOutL::create, false, false, {-1024, 0}, 1, 1, false},
    {"MoveOutR", TransitionMoveOutR::create, false, false, {1024, 0}, 1, 1, false},
    {"MoveOutT", TransitionMoveOutT::create, false, false, {0, 768}, 1, 1, false},
    {"MoveOutB", TransitionMoveOutB::create, false, false, {0, -768}, 1, 1, false},
    {"ZoomIn", TransitionZoomIn::create, true, true, {0, 0}, 0.001f, 1, true},
    {"ZoomOut", TransitionZoomOut::create, false, false, {0, 0}, 1, 0.001f, false},
};

class TransitionsTest : public widgettest::WidgetTest {
protected:
    // The result of make goes to the director unchecked, so incoming must be neither null nor the
    // running scene.
    TransitionScene* start(const Make& make, float duration, Scene* incoming) {
        TransitionScene* transition = make(duration, incoming);
        harness().director().replaceScene(transition);
        harness().step(1, kDt);
        frames_ = 0;
        return transition;
    }
    void until(double seconds) {
        // The target counts from the start, not from the last call. 0.25 s is exactly 128 frames,
        // so the sampled times leave no remainder.
        while ((frames_ + 1) * double(kDt) <= seconds + 1e-9) {
            harness().step(1, kDt);
            ++frames_;
        }
    }
    int frames_ = 0;
};

TEST_F(TransitionsTest, EachMovesOneSceneAlongItsEasedTimelineAndHandsOver) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // Each round leaves from the scene the last one brought in, so a scene left shifted or
        // scaled would upset the next round too.
        Scene* outgoing = harness().runningScene();
        Scene* incoming = Scene::create();
        TransitionScene* transition = start(kind.make, 1.0f, incoming);
        engine::RefPtr<TransitionScene> keep(transition);
        ASSERT_EQ(harness().runningScene(), transition);
        EXPECT_EQ(transition->isInSceneOnTop(), kind.incomingOnTop);
        Scene* moving = kind.movesIncoming ? incoming : outgoing;
        Scene* still = kind.movesIncoming ? outgoing : incoming;
        EXPECT_TRUE(incoming->isVisible());
        EXPECT_TRUE(outgoing->isVisible());

        for (double t : {0.25, 0.5, 0.75}) {
            SCOPED_TRACE(t);
            until(t);
            const double elapsed = frames_ * double(kDt);
            const double eased = kind.easeIn ? elapsed * elapsed : std::sqrt(elapsed);
            EXPECT_NEAR(moving->getPositionX(), kind.endPosition.x * eased, 0.05);
            EXPECT_NEAR(moving->getPositionY(), kind.endPosition.y * eased, 0.05);
            EXPECT_NEAR(moving->getScale(), kind.startScale + (kind.endScale - kind.startScale) * eased, 1e-4);
            // The scene that isn't animated must not be touched at any sampled time.
            EXPECT_EQ(still->getPosition(), Point(0, 0));
            EXPECT_EQ(still->getScale(), 1.0f);
            EXPECT_EQ(harness().runningScene(), transition);
        }

        until(1.0 + kSlackFrames * kDt);
        EXPECT_EQ(harness().runningScene(), incoming);
        EXPECT_EQ(incoming->getPosition(), Point(0, 0));
        // Matters most for ZoomIn, which grows this scene from 0.001 and has to end at full size.
        EXPECT_EQ(incoming->getScale(), 1.0f);
        EXPECT_FALSE(transition->isRunning());
    }
}

TEST_F(TransitionsTest, CutShortTheyLeaveTheSceneBelowWhereItWas) {
    // A change pushed over a scene and replaced half way: when the scene
    // below comes back it stands still at the origin.
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Scene* below = Scene::create();
        harness().runScene(below);
        // Held here because it is checked after the transition that carried it has been replaced.
        engine::RefPtr<Scene> incoming(Scene::create());
        // Pushing keeps below on the stack while it serves as the outgoing scene, the one that
        // moves in each kind but ZoomIn.
        harness().director().pushScene(kind.make(1.0f, incoming.get()));
        harness().step(1, kDt);
        harness().advance(0.5);
        Scene* next = Scene::create();
        // Takes the transition's place on the stack. By now MoveOutL has shifted below by about
        // 1024 * 0.707 = 724, which has to be undone before the pop shows that scene again.
        harness().director().replaceScene(next);
        harness().step(1, kDt);
        ASSERT_EQ(harness().runningScene(), next);
        EXPECT_EQ(incoming->getNumberOfRunningActions(), 0u);

        harness().director().popScene();
        harness().step(1, kDt);
        ASSERT_EQ(harness().runningScene(), below);
        EXPECT_EQ(below->getNumberOfRunningActions(), 0u);
        // Runs on a little, so that an action left on the scene would show as movement.
        harness().advance(0.1);
        EXPECT_EQ(below->getPosition(), Point(0, 0));
        EXPECT_EQ(below->getScale(), 1.0f);
        EXPECT_EQ(below->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(TransitionsTest, WithoutTimeTheyHandOverAtOnceAndTheyRefuseABadScene) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Scene* incoming = Scene::create();
        start(kind.make, 0, incoming);
        until(kSlackFrames * kDt);
        EXPECT_EQ(harness().runningScene(), incoming);
        // With no time to animate, ZoomIn must still not leave its scene at the starting 0.001.
        EXPECT_EQ(incoming->getScale(), 1.0f);
    }
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // A transition can refuse: the incoming scene must not be the running one.
        EXPECT_EQ(kind.make(1.0f, harness().runningScene()), nullptr);
        EXPECT_EQ(kind.make(1.0f, nullptr), nullptr);
    }
}

}  // namespace
