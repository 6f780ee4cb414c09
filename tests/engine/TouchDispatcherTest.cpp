/*
 * Feeds touches and back key presses through a test harness and checks which handlers hear of
 * them, and in what order. Probes attached to the running scene write entries such as "A:began" to
 * a shared event list. Most tests compare that whole list with an expected sequence, so a missing
 * delivery and an extra one both show up. Some touch tests change the set of handlers from inside
 * a callback, and the back key tests set up a harness of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "StageTestSupport.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/testing/Harness.h"

using engine::Point;
using engine::Scene;
using engine::testing::Harness;
using stagetest::Events;
using stagetest::Probe;

namespace {

class TouchMatrix : public ::testing::Test {
protected:
    // A scene has to be running before add() is called, because add() attaches its probe to the
    // running scene.
    void SetUp() override { h.runScene(Scene::create()); }
    Probe* add(const char* name, int priority, bool claims, bool swallows) {
        Probe* p = Probe::create(name, &events, priority, claims, swallows);
        h.runningScene()->addChild(p);
        return p;
    }
    // One touch: down, move, up.
    void touchOnce() {
        int id = h.touchDown({10, 10});
        h.touchMove(id, {20, 20});
        h.touchUp(id, {20, 20});
    }

    // Members are destroyed in reverse order, so the harness goes first and the list the probes
    // point to outlives it.
    Events events;
    Harness h;
};

// The probes are added as C, A, B, so an order taken from registration instead of priority would
// fail. Each phase reaches all three claimers before the next phase starts.
TEST_F(TouchMatrix, LowerPriorityFirstAndEveryClaimerSeesItsTouch) {
    add("C", 10, true, false);
    add("A", -10, true, false);
    add("B", 0, true, false);
    touchOnce();
    EXPECT_EQ(events, (Events{"A:began", "B:began", "C:began", "A:moved", "B:moved", "C:moved", "A:ended", "B:ended",
                              "C:ended"}));
}

// B gets no began, so it never has a chance to claim and hears nothing of the later phases either.
TEST_F(TouchMatrix, SwallowingClaimerHidesTheTouchFromLaterHandlers) {
    add("A", -10, true, true);
    add("B", 0, true, false);
    touchOnce();
    EXPECT_EQ(events, (Events{"A:began", "A:moved", "A:ended"}));
}

// Swallowing counts only together with a claim: A hears the began, declines, and B behind it
// claims as if A were not there.
TEST_F(TouchMatrix, SwallowerThatDeclinesHidesNothing) {
    add("A", -10, false, true);
    add("B", 0, true, true);
    touchOnce();
    EXPECT_EQ(events, (Events{"A:began", "B:began", "B:moved", "B:ended"}));
}

// B's swallowing works only towards the back. C at 10 never sees the began, while A at -10 claimed
// before B was asked and keeps its moved and ended.
TEST_F(TouchMatrix, ClaimingNonSwallowerInFrontSharesTheTouch) {
    add("A", -10, true, false);
    add("B", 0, true, true);
    add("C", 10, true, false);
    touchOnce();
    EXPECT_EQ(events, (Events{"A:began", "B:began", "A:moved", "B:moved", "A:ended", "B:ended"}));
}

TEST_F(TouchMatrix, OnlyClaimersSeeMovedEndedAndCancelled) {
    Probe* a = add("A", -10, true, false);
    add("B", 0, false, false);
    a->withTouchIds = true;
    int id = h.touchDown({1, 1});
    h.touchMove(id, {2, 2});
    h.touchCancel(id, {2, 2});
    EXPECT_EQ(events, (Events{"A:began#" + std::to_string(id), "B:began", "A:moved#" + std::to_string(id),
                              "A:cancelled#" + std::to_string(id)}));
}

TEST_F(TouchMatrix, EqualPrioritiesGoInRegistrationOrderAndKeepItAcrossPriorityChanges) {
    Probe* a = add("A", 0, true, false);
    Probe* b = add("B", 0, true, false);
    add("C", 0, true, false);
    h.tap({5, 5});
    EXPECT_EQ(events, (Events{"A:began", "B:began", "C:began", "A:ended", "B:ended", "C:ended"}));

    // A priority change applies at once; moving back restores the old rank.
    events.clear();
    // At -1 B is in front of the two zeros, so the order becomes B, A, C.
    b->setTouchPriority(-1);
    h.tap({5, 5});
    EXPECT_EQ(events, (Events{"B:began", "A:began", "C:began", "B:ended", "A:ended", "C:ended"}));
    events.clear();
    // B returns to 0 and A goes to 1. B and C now tie, and B leads because it was registered
    // before C; had the change counted as a new registration, C would lead.
    b->setTouchPriority(0);
    a->setTouchPriority(1);
    h.tap({5, 5});
    EXPECT_EQ(events, (Events{"B:began", "C:began", "A:began", "B:ended", "C:ended", "A:ended"}));
}

TEST_F(TouchMatrix, HandlerRemovedDuringDispatchGetsNothingMoreFromIt) {
    Probe* a = add("A", -10, true, false);
    Probe* b = add("B", 0, true, false);
    add("C", 10, true, false);
    b->withTouchIds = true;
    // B claims a first touch; A removes B while a second touch begins.
    int first = h.touchDown({1, 1});
    a->onBegan = [&](engine::Touch*) { b->setTouchEnabled(false); };
    int second = h.touchDown({2, 2});
    // C still hears the second touch, so removing B in the middle of the walk neither stops it nor
    // skips the handler after B.
    EXPECT_EQ(events.back(), "C:began");
    EXPECT_EQ(std::count(events.begin(), events.end(), "B:began#" + std::to_string(second)), 0);
    EXPECT_FALSE(engine::Director::sharedDirector()->getTouchDispatcher()->isRegistered(b));

    events.clear();
    a->onBegan = nullptr;
    // B had claimed this first touch, yet its ended reaches only A and C: removal also drops the
    // claims a handler already holds.
    h.touchUp(first, {1, 1});
    h.touchUp(second, {2, 2});
    h.tap({3, 3});
    EXPECT_EQ(events, (Events{"A:ended", "C:ended", "A:ended", "C:ended", "A:began", "C:began", "A:ended", "C:ended"}));

    // Removed and added back within one dispatch: back from the next touch on.
    events.clear();
    b->setTouchEnabled(true);
    a->onBegan = [&](engine::Touch*) {
        b->setTouchEnabled(false);
        b->setTouchEnabled(true);
    };
    // B is registered again before the walk gets to its place, but it must not join this touch,
    // neither for began nor for ended.
    h.tap({4, 4});
    a->onBegan = nullptr;
    // Touch ids count up by one per touch. After second came the taps at {3, 3} and the first at
    // {4, 4}, so this tap has the id second + 3.
    h.tap({4, 4});
    EXPECT_EQ(events,
              (Events{"A:began", "C:began", "A:ended", "C:ended", "A:began", "B:began#" + std::to_string(second + 3),
                      "C:began", "A:ended", "B:ended#" + std::to_string(second + 3), "C:ended"}));
}

TEST_F(TouchMatrix, HandlerAddedDuringDispatchWaitsForTheNextTouch) {
    Probe* a = add("A", 0, true, false);
    Probe* late = Probe::create("L", &events, -100, true, false);
    // Nothing owns the probe until the callback attaches it, so the test holds a reference of its
    // own until the release at the end.
    late->retain();
    a->onBegan = [&](engine::Touch*) {
        if (!late->getParent()) h.runningScene()->addChild(late);
    };
    h.tap({1, 1});
    EXPECT_EQ(events, (Events{"A:began", "A:ended"}));
    events.clear();
    // With priority -100 L would have come first in the earlier tap too, had it taken part. The
    // parent check keeps the callback from adding it a second time here.
    h.tap({1, 1});
    EXPECT_EQ(events, (Events{"L:began", "A:began", "L:ended", "A:ended"}));
    late->release();
}

TEST_F(TouchMatrix, HandlerRemovingItselfOnEndedStaysAliveThroughTheCall) {
    Probe* a = add("A", 0, true, true);
    a->onEnded = [&](engine::Touch*) {
        a->removeFromParent();
        a->takesBackKey = true;  // touches the handler after its removal
    };
    h.tap({1, 1});
    h.step(1);
    EXPECT_EQ(events, (Events{"A:began", "A:ended"}));
    EXPECT_EQ(engine::Director::sharedDirector()->getTouchDispatcher()->handlerCount(), 0u);
}

TEST_F(TouchMatrix, NothingIsDeliveredWhileDispatchIsOff) {
    add("A", 0, true, false);
    // The dispatcher belongs to the shared director, not to this test, which is why the switch is
    // turned on again before the end.
    auto* dispatcher = engine::Director::sharedDirector()->getTouchDispatcher();
    dispatcher->setDispatchEvents(false);
    h.tap({1, 1});
    EXPECT_FALSE(h.backKey());
    dispatcher->setDispatchEvents(true);
    EXPECT_TRUE(events.empty());
}

// Going by priority, the walk passes over F and B, asks A, C and D, and ends at D. E was added
// first but has priority 20, so it is never reached.
TEST(BackKey, WalksEnabledHandlersUntilOneTakesItAndSwallows) {
    Harness h;
    h.runScene(Scene::create());
    Events events;
    auto make = [&](const char* name, int priority, bool swallows, bool keypad, bool takes) {
        Probe* p = Probe::create(name, &events, priority, true, swallows);
        p->setKeypadEnabled(keypad);
        p->takesBackKey = takes;
        h.runningScene()->addChild(p);
        return p;
    };
    make("E", 20, true, true, true);
    make("A", -100, true, true, false);  // declines: the walk goes on
    make("B", -50, true, false, true);   // back key off: not asked
    make("C", 0, false, true, true);     // takes it but does not swallow: goes on
    make("D", 10, true, true, true);     // takes it and swallows: stops here
    Probe* off = make("F", -200, true, true, true);
    off->setTouchEnabled(false);  // touches off: not asked either

    EXPECT_TRUE(h.backKey());
    EXPECT_EQ(events, (Events{"A:back", "C:back", "D:back"}));
}

TEST(BackKey, UnansweredWhenNobodyTakesIt) {
    Harness h;
    h.runScene(Scene::create());
    Events events;
    Probe* p = Probe::create("A", &events, 0, true, true);
    p->setKeypadEnabled(true);
    h.runningScene()->addChild(p);
    // Being asked is not enough: the probe logs the key, but the result is true only if some
    // handler took it.
    EXPECT_FALSE(h.backKey());
    EXPECT_EQ(events, (Events{"A:back"}));
}

}  // namespace
