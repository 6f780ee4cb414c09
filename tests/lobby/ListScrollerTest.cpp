// Drag, glide and spring-back of a list on a bare layer, stepped with the
// harness's manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/Touch.h"
#include "engine/testing/Harness.h"
#include "ui/ListScroller.h"

namespace {

using engine::Point;

// A screen with one scrolling list and no buttons: every tap is counted.
class ListLayer : public engine::Layer {
public:
    static ListLayer* create(ListScroller::Axis axis) {
        auto* layer = new ListLayer(axis);
        layer->init();
        layer->autorelease();
        return layer;
    }

    void registerWithTouchDispatcher() override {
        engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, -10, true);
    }
    // Answering true claims the touch, so its moves and its lift come to this layer and reach the
    // scroller.
    bool ccTouchBegan(engine::Touch*, engine::Event*) override {
        scroller.touchBegan();
        return true;
    }
    void ccTouchMoved(engine::Touch* touch, engine::Event*) override { scroller.touchMoved(touch); }
    void ccTouchEnded(engine::Touch*, engine::Event*) override {
        // The scroller's answer decides whether the lift was a tap. The cancel that follows every
        // lift does not take the speed away: a flick still reads velocity 10 after it.
        if (scroller.touchEnded()) ++taps;
        scroller.touchCancelled();
    }
    void ccTouchCancelled(engine::Touch*, engine::Event*) override { scroller.touchCancelled(); }
    // The constructor hands this method to the scroller as its schedule selector. The layer never
    // schedules it, so starting and stopping the ticks is the scroller's work.
    void glideTick(float) { scroller.tick(); }

    // `count` rows of `length` points laid end to end from `start` along the axis.
    void addRows(int count, float length, float start) {
        std::vector<engine::Node*> rows;
        for (int i = 0; i < count; ++i) {
            engine::Layer* row = engine::Layer::create();
            if (vertical()) {
                row->setContentSize({100, length});
                // Positions are lower left corners, so a vertical row goes down by its own length
                // as well. With start 400 and length 50, row 0 covers 350 to 400 and row 9 covers
                // -100 to -50.
                row->setPosition(0, start - length * static_cast<float>(i + 1));
            } else {
                row->setContentSize({length, 100});
                row->setPosition(start + length * static_cast<float>(i), 0);
            }
            addChild(row);
            rows.push_back(row);
        }
        // The scroller gets the rows once all are placed, first row first, so the first row gives
        // the leading edge and the last one the trailing edge.
        scroller.setItems(rows);
    }

    bool vertical() const { return axis_ == ListScroller::Axis::Vertical; }

    ListScroller scroller;
    int taps = 0;

private:
    // `scroller` is declared before `axis_` and so is built first. It has to take the parameter,
    // as `axis_` holds nothing yet at that point.
    explicit ListLayer(ListScroller::Axis axis)
        : scroller(this, static_cast<engine::SEL_Schedule>(&ListLayer::glideTick), axis), axis_(axis) {}
    ListScroller::Axis axis_;
};

class ListScrollerTest : public ::testing::Test {
protected:
    // Each call runs a new scene with a new layer, so a case in a loop starts with its own
    // scroller and no taps. The layer of an earlier call is not to be used again.
    ListLayer* show(ListScroller::Axis axis = ListScroller::Axis::Vertical) {
        engine::Scene* scene = engine::Scene::create();
        ListLayer* layer = ListLayer::create(axis);
        layer->setTouchEnabled(true);
        scene->addChild(layer);
        harness.runScene(scene);
        return layer;
    }

    // Frames until the glide stops; answers whether it did.
    bool settle(ListLayer* layer, int maxFrames = 2000) {
        // The state is read before each step, so a list already at rest is not stepped at all. The
        // read after the loop covers a glide that ends on the last frame.
        for (int i = 0; i < maxFrames; ++i) {
            if (!layer->scroller.isGliding()) return true;
            harness.step();
        }
        return !layer->scroller.isGliding();
    }

    engine::testing::Harness harness;
};

TEST_F(ListScrollerTest, FlickGlidesWithFrictionThenSpringsBackToTheTrailingBound) {
    ListLayer* layer = show();
    layer->scroller.setBounds(400, 0);
    layer->addRows(10, 50, 400);  // 500 points in a band of 400

    // Four moves share the 40 points, so the last one leaves a speed of 10 and the top goes from
    // 400 to 440. The bottom is then at -60, still past its bound of 0, so the rows cover the
    // band.
    harness.drag({100, 200}, {100, 240}, 4);
    EXPECT_TRUE(layer->scroller.isGliding());
    EXPECT_FLOAT_EQ(layer->scroller.velocity(), 10);
    EXPECT_FLOAT_EQ(layer->scroller.leadingEdge(), 440);

    // The first tick: inside the band, friction only.
    harness.step();
    EXPECT_FLOAT_EQ(layer->scroller.velocity(), 9);
    EXPECT_GT(layer->scroller.leadingEdge(), 440);

    // The glide must carry the bottom more than 60 points, over the bound at 0, for the spring to
    // have anything to pull back.
    ASSERT_TRUE(settle(layer));
    EXPECT_NEAR(layer->scroller.trailingEdge(), 0, 0.15);
    EXPECT_FALSE(layer->scroller.isDragged());
}

TEST_F(ListScrollerTest, FingerRestingBeforeLiftGivesNoGlide) {
    struct Case {
        double rest;
        bool glides;
    };
    // The two rests lie either side of the limit for a lift to count as a flick: 0.04 seconds
    // keeps the speed, 0.06 drops it.
    for (const Case c : {Case{0.04, true}, Case{0.06, false}}) {
        ListLayer* layer = show();
        layer->scroller.setBounds(400, 0);
        layer->addRows(10, 50, 500);  // one row above the band: room to move down
        const int id = harness.touchDown({100, 300});
        harness.touchMove(id, {100, 290});
        harness.clock().advance(c.rest);
        harness.touchUp(id, {100, 290});
        EXPECT_EQ(layer->scroller.velocity() != 0, c.glides) << c.rest;
        // After the move the rows reach from 490 down to -10 and cover the band at both ends. No
        // spring can act, so a change in the next frame comes from the glide alone.
        const float before = layer->scroller.leadingEdge();
        harness.step();
        EXPECT_EQ(layer->scroller.leadingEdge() != before, c.glides) << c.rest;
    }
}

TEST_F(ListScrollerTest, ShortListSpringsBackToTheLeadingBoundWhicheverWayDragged) {
    // The list is 150 points long in a band of 400, so it can't fill it. The pull of 300 puts its
    // top at 700 and its bottom at 550, wholly outside the band, and it still has to come back to
    // 400.
    for (const float pull : {60.0f, -60.0f, 300.0f}) {
        ListLayer* layer = show();
        layer->scroller.setBounds(400, 0);
        layer->addRows(3, 50, 400);
        harness.drag({100, 200}, {100, 200 + pull}, 4);
        ASSERT_TRUE(settle(layer)) << pull;
        EXPECT_NEAR(layer->scroller.leadingEdge(), 400, 0.15) << pull;
    }
}

TEST_F(ListScrollerTest, FlickPastTheEndKeepsGoingOutwardBeforeSpringingBack) {
    ListLayer* layer = show();
    layer->scroller.setBounds(400, 0);
    layer->addRows(10, 50, 480);
    // One fast move that carries the leading row just into the band.
    const int id = harness.touchDown({100, 300});
    // A single move of -100 gives the lift a large downward speed, and takes the top from 480 to
    // 380, 20 points inside the bound at 400.
    harness.touchMove(id, {100, 200});
    harness.touchUp(id, {100, 200});
    ASSERT_FLOAT_EQ(layer->scroller.leadingEdge(), 380);
    float lowest = layer->scroller.leadingEdge();
    // The lowest point is kept over the three frames, since the list may be on its way up again by
    // the last. Below 330 means it went at least 50 points further after the lift.
    for (int i = 0; i < 3; ++i) {
        harness.step();
        lowest = std::min(lowest, layer->scroller.leadingEdge());
    }
    EXPECT_LT(lowest, 330);  // braked, still moving down at first
    ASSERT_TRUE(settle(layer));
    EXPECT_NEAR(layer->scroller.leadingEdge(), 400, 0.15);
}

TEST_F(ListScrollerTest, TapWhileGlidingOnlyStopsTheListAndATapAtRestCounts) {
    ListLayer* layer = show();
    layer->scroller.setBounds(400, 0);
    layer->addRows(10, 50, 400);
    harness.drag({100, 200}, {100, 240}, 4);
    harness.step();
    ASSERT_TRUE(layer->scroller.isGliding());

    harness.tap({100, 200});
    EXPECT_EQ(layer->taps, 0);
    ASSERT_TRUE(settle(layer));
    // At least one of these two taps at rest must count. The test leaves open which one.
    harness.tap({100, 200});
    harness.step();
    harness.tap({100, 200});
    EXPECT_GE(layer->taps, 1);
}

TEST_F(ListScrollerTest, EmptyListTickStopsTheGlideAndClearsTheDrag) {
    ListLayer* layer = show();
    layer->scroller.setBounds(400, 0);
    layer->addRows(2, 50, 400);
    const int id = harness.touchDown({100, 200});
    harness.touchMove(id, {100, 210});
    // The rows go while the finger is still down. The lift then leaves the drag flag set, and it
    // is the next tick, finding no rows, that clears it and ends the glide.
    layer->scroller.clearItems();
    harness.touchUp(id, {100, 210});
    EXPECT_TRUE(layer->scroller.isDragged());
    harness.step();
    EXPECT_FALSE(layer->scroller.isGliding());
    EXPECT_FALSE(layer->scroller.isDragged());
    EXPECT_FLOAT_EQ(layer->scroller.velocity(), 10);  // kept for the next rows
}

TEST_F(ListScrollerTest, HorizontalSingleItemSpringsBackToTheLeftBound) {
    ListLayer* layer = show(ListScroller::Axis::Horizontal);
    // On this axis the leading bound is the left one and the smaller number, where the vertical
    // tests give the top one, 400, first.
    layer->scroller.setBounds(0, 400);
    layer->addRows(1, 100, 0);
    EXPECT_FLOAT_EQ(layer->scroller.leadingEdge(), 0);
    EXPECT_FLOAT_EQ(layer->scroller.trailingEdge(), 100);
    // Both pulls use the same layer, so the second starts from where the first one settled.
    for (const float pull : {80.0f, -80.0f}) {
        harness.drag({200, 50}, {200 + pull, 50}, 4);
        ASSERT_TRUE(settle(layer)) << pull;
        EXPECT_NEAR(layer->scroller.leadingEdge(), 0, 0.15) << pull;
    }
}

}  // namespace
