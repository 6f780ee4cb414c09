/*
 * Checks when node timers and per-frame updates fire, by stepping a harness and reading what a
 * test node recorded. The fixture runs a scene with a Ticker in it; a test schedules one of the
 * Ticker's methods, steps some frames and compares the call count with the time passed. The step
 * counts rest on a default frame of 1/60 s, so 30 steps make 0.5 s. Pairs such as 29 steps and
 * then 1 pin the very frame on which a call falls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

// Null except in the priority test, which points it at a local vector; update() records names only
// while it is set.
std::vector<std::string>* gOrder = nullptr;

class Ticker : public Node {
public:
    // The node comes back autoreleased, so it needs a parent or a RefPtr to outlive the frame.
    static Ticker* create(std::string name = "") {
        auto* t = new Ticker();
        t->name = std::move(name);
        t->autorelease();
        return t;
    }
    void tick(float dt) {
        calls.push_back(Director::sharedDirector()->getTotalFrames());
        lastDt = dt;
    }
    void other(float) { ++otherCalls; }
    void selfCancel(float) {
        ++otherCalls;
        // Drops the timer while its own call is still running, which the scheduler has to survive
        // in the middle of its pass.
        unschedule(schedule_selector(&Ticker::selfCancel));
    }
    void rescheduleOnce(float) {
        ++otherCalls;
        scheduleOnce(schedule_selector(&Ticker::rescheduleOnce), 0);
    }
    void update(float dt) override {
        lastDt = dt;
        if (gOrder) gOrder->push_back(name);
    }
    std::string name;
    std::vector<std::uint64_t> calls;
    float lastDt = 0;
    int otherCalls = 0;
};

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        h.runScene(Scene::create());
        node = Ticker::create();
        // The node must be on stage, since a node outside the running scene has its timers paused.
        h.runningScene()->addChild(node);
    }
    Harness h;
    Ticker* node = nullptr;
};

TEST_F(Timers, IntervalRepeatAndDelay) {
    // First call after 0.5 s, then every 0.25 s, 3 calls in all.
    node->schedule(schedule_selector(&Ticker::tick), 0.25f, 2, 0.5f);
    // 29 frames stop just short of 0.5 s and the 30th reaches it; after that 15 frames make one
    // 0.25 s interval. The repeat of 2 counts the calls after the first, hence 3 in all.
    h.step(29);
    EXPECT_TRUE(node->calls.empty());
    h.step(1);
    EXPECT_EQ(node->calls.size(), 1u);
    h.step(15);
    EXPECT_EQ(node->calls.size(), 2u);
    h.step(15);
    EXPECT_EQ(node->calls.size(), 3u);
    EXPECT_FALSE(node->isScheduled(schedule_selector(&Ticker::tick)));
    h.step(60);
    EXPECT_EQ(node->calls.size(), 3u);
}

TEST_F(Timers, EveryFrameTimerGetsTheFrameTime) {
    node->schedule(schedule_selector(&Ticker::tick));
    h.step(3);
    EXPECT_EQ(node->calls.size(), 3u);
    EXPECT_FLOAT_EQ(node->lastDt, Harness::kFrame);
}

TEST_F(Timers, FiresAtMostOncePerFrameAndDropsWhatItFellBehind) {
    node->schedule(schedule_selector(&Ticker::tick), 0.1f);
    h.step(1, 1.0f);  // one long frame: ten intervals' worth
    EXPECT_EQ(node->calls.size(), 1u);
    h.step(1, 0.01f);
    EXPECT_EQ(node->calls.size(), 1u);
    // With the backlog dropped, a new 0.1 s interval starts after the long frame: 0.01 s + 9 x
    // 0.01 s completes it, giving the second call.
    h.step(9, 0.01f);
    EXPECT_EQ(node->calls.size(), 2u);
}

TEST_F(Timers, ZeroDelayScheduleRunsOnALaterFrame) {
    node->scheduleOnce(schedule_selector(&Ticker::rescheduleOnce), 0);
    EXPECT_EQ(node->otherCalls, 0);
    // A zero delay set from inside the call waits for the next frame, so 1, 1 and 3 steps give 1,
    // 2 and 5 calls instead of a loop within one frame.
    h.step(1);
    EXPECT_EQ(node->otherCalls, 1);  // it schedules itself again from its call
    h.step(1);
    EXPECT_EQ(node->otherCalls, 2);
    h.step(3);
    EXPECT_EQ(node->otherCalls, 5);
}

TEST_F(Timers, SchedulingAgainOnlyChangesTheInterval) {
    Scheduler* scheduler = h.director().getScheduler();
    SEL_Schedule tick = schedule_selector(&Ticker::tick);
    EXPECT_EQ(scheduler->getInterval(tick, node), std::nullopt);
    EXPECT_EQ(scheduler->getRepeat(tick, node), std::nullopt);
    node->schedule(tick, 1.0f, 5, 0.0f);
    h.step(30);
    // The 0.5 s already waited and the repeat of 5 are kept; with 15 more frames (0.25 s) the new
    // 0.75 s interval is complete.
    node->schedule(tick, 0.75f);
    EXPECT_EQ(scheduler->getInterval(tick, node), 0.75f);
    EXPECT_EQ(scheduler->getRepeat(tick, node), 5u);
    h.step(15);
    EXPECT_EQ(node->calls.size(), 1u);  // 0.75 s since the start
    node->unschedule(tick);
    EXPECT_EQ(scheduler->getInterval(tick, node), std::nullopt);
}

TEST_F(Timers, UnscheduleFromItsOwnCallAndPause) {
    node->schedule(schedule_selector(&Ticker::selfCancel), 0);
    // Scheduled after selfCancel, so it also shows that a timer removed during the pass does not
    // make the next one miss a frame.
    node->schedule(schedule_selector(&Ticker::tick), 0);
    h.step(3);
    EXPECT_EQ(node->otherCalls, 1);
    EXPECT_EQ(node->calls.size(), 3u);
    node->pauseSchedulerAndActions();
    h.step(3);
    EXPECT_EQ(node->calls.size(), 3u);
    node->resumeSchedulerAndActions();
    h.step(1);
    EXPECT_EQ(node->calls.size(), 4u);
    node->unscheduleAllSelectors();
    h.step(2);
    EXPECT_EQ(node->calls.size(), 4u);
    EXPECT_EQ(Director::sharedDirector()->getScheduler()->timerCount(), 0u);
}

TEST_F(Timers, TimeScaleSpeedsTimersUp) {
    Director::sharedDirector()->setTimeScale(2.0f);
    EXPECT_FLOAT_EQ(Director::sharedDirector()->getScheduler()->getTimeScale(), 2.0f);
    node->scheduleOnce(schedule_selector(&Ticker::tick), 1.0f);
    // At scale 2 the 1 s delay passes in 30 frames, which is 0.5 s of unscaled time.
    h.step(29);
    EXPECT_TRUE(node->calls.empty());
    h.step(1);
    EXPECT_EQ(node->calls.size(), 1u);
}

TEST_F(Timers, UpdatesRunByPriorityThenOrderBeforeTimers) {
    std::vector<std::string> order;
    gOrder = &order;
    Ticker* late = Ticker::create("late");
    Ticker* first = Ticker::create("first");
    Ticker* zeroA = Ticker::create("zeroA");
    Ticker* zeroB = Ticker::create("zeroB");
    for (Ticker* t : {late, first, zeroA, zeroB}) h.runningScene()->addChild(t);
    // Scheduled out of priority order on purpose: lower numbers must run first, and the two at
    // priority 0 in the order they were scheduled.
    late->scheduleUpdateWithPriority(5);
    zeroA->scheduleUpdate();
    first->scheduleUpdateWithPriority(-5);
    zeroB->scheduleUpdate();
    h.step(1);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "zeroA", "zeroB", "late"}));
    EXPECT_FLOAT_EQ(first->lastDt, Harness::kFrame);
    order.clear();
    zeroA->unscheduleUpdate();
    h.step(1);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "zeroB", "late"}));
    // The vector is local, so the pointer must be cleared before it goes out of scope.
    gOrder = nullptr;
}

TEST_F(Timers, NodeOffStageHasItsTimersPaused) {
    // The RefPtr keeps the node alive over the frames it spends without a parent.
    RefPtr<Ticker> off(Ticker::create());
    off->schedule(schedule_selector(&Ticker::tick), 0);
    h.step(2);
    EXPECT_TRUE(off->calls.empty());
    h.runningScene()->addChild(off.get());
    h.step(2);
    EXPECT_EQ(off->calls.size(), 2u);
}

}  // namespace
