/*
 * Checks which part of a picture a progress timer shows, first as an outline in unit coordinates
 * with y going up, then as a recorded draw command in design points. The fixture builds a fresh
 * harness and timer for every test. The last test puts the timer in a running scene and advances
 * the clock, so that actions change the percentage over time.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "VisualTestSupport.h"
#include "engine/ProgressTimer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

using namespace engine;
using engine::testing::Harness;
using visualtest::withAssets;

namespace {

// Compares by distance, since exact equality could fail on float rounding in the outline.
bool contains(const std::vector<Point>& points, Point p) {
    return std::any_of(points.begin(), points.end(), [&](const Point& q) { return q.distance(p) < 1e-4f; });
}

class ProgressTimerTest : public ::testing::Test {
protected:
    ProgressTimerTest() : h(withAssets()) { timer = ProgressTimer::create(Sprite::create("box40x30.png")); }
    Harness h;
    ProgressTimer* timer = nullptr;
};

TEST_F(ProgressTimerTest, BarsFillFromTheMidpointAlongTheRate) {
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getContentSize(), Size(40, 30));
    timer->setType(kProgressTimerTypeBar);
    EXPECT_TRUE(timer->visibleOutline().empty()) << "0 per cent shows nothing";

    // From the left.
    timer->setMidpoint({0, 0.5f});
    // The bar grows only along x: 25 per cent from midpoint x = 0 covers 0 to 0.25 at full height,
    // so its far top corner is (0.25, 1).
    timer->setBarChangeRate({1, 0});
    timer->setPercentage(25);
    std::vector<Point> left = timer->visibleOutline();
    EXPECT_TRUE(contains(left, {0, 0}));
    EXPECT_TRUE(contains(left, {0.25f, 1}));

    // From the bottom up.
    timer->setMidpoint({0.5f, 0});
    timer->setBarChangeRate({0, 1});
    timer->setPercentage(50);
    std::vector<Point> up = timer->visibleOutline();
    EXPECT_TRUE(contains(up, {0, 0}));
    EXPECT_TRUE(contains(up, {1, 0.5f}));

    timer->setPercentage(250);
    EXPECT_EQ(timer->getPercentage(), 100);
    timer->setPercentage(-3);
    EXPECT_EQ(timer->getPercentage(), 0);
}

TEST_F(ProgressTimerTest, RadialSweepsClockwiseFromTwelve) {
    timer->setType(kProgressTimerTypeRadial);
    timer->setPercentage(25);
    std::vector<Point> quarter = timer->visibleOutline();
    EXPECT_EQ(quarter.front(), Point(0.5f, 0.5f));
    EXPECT_TRUE(contains(quarter, {0.5f, 1}));
    // A quarter turn ends at the middle of the right side; without the corner (1, 1) in between,
    // the outline would cut straight across the picture.
    EXPECT_TRUE(contains(quarter, {1, 1}));
    EXPECT_TRUE(contains(quarter, {1, 0.5f}));
    EXPECT_FALSE(contains(quarter, {1, 0}));

    timer->setPercentage(100);
    std::vector<Point> full = timer->visibleOutline();
    for (Point corner : {Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 1)}) EXPECT_TRUE(contains(full, corner));

    timer->setReverseProgress(true);
    timer->setPercentage(25);
    std::vector<Point> back = timer->visibleOutline();
    EXPECT_TRUE(contains(back, {0, 1}));
    EXPECT_TRUE(contains(back, {0, 0.5f}));
}

TEST_F(ProgressTimerTest, DrawsTheVisiblePartWithTheTimersColour) {
    timer->setType(kProgressTimerTypeBar);
    timer->setMidpoint({0, 0.5f});
    timer->setBarChangeRate({1, 0});
    timer->setPercentage(50);
    timer->setColor({0, 255, 0});
    timer->setPosition(200, 100);
    Scene* scene = Scene::create();
    scene->addChild(timer);
    h.startRecording();
    h.runScene(scene);
    ASSERT_EQ(h.recording()->commands().size(), 1u);
    const DrawCommand& c = h.recording()->commands()[0];
    EXPECT_EQ(c.kind, DrawCommand::Kind::TexturedFan);
    EXPECT_EQ(c.texture, "box40x30.png");
    EXPECT_EQ(c.color, (Color4B{0, 255, 0, 255}));
    // The 40 x 30 picture centred on (200, 100) starts at (180, 85), and half its width is 20.
    EXPECT_EQ(c.worldBounds(), Rect(180, 85, 20, 30));
}

TEST_F(ProgressTimerTest, ProgressToMovesFromWhereItIs) {
    Scene* scene = Scene::create();
    scene->addChild(timer);
    h.runScene(scene);
    timer->setPercentage(100);
    timer->runAction(ProgressTo::create(1.0f, 50));
    h.advance(0.5);
    EXPECT_NEAR(timer->getPercentage(), 75, 1.0);
    // 0.5 + 0.6 seconds passes the one-second duration, so the percentage must rest exactly on the
    // target.
    h.advance(0.6);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 50);

    // Starts from 0 although the timer stands at 50.
    timer->runAction(ProgressFromTo::create(0.5f, 0, 20));
    h.advance(0.6);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 20);
    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);
}

}  // namespace
