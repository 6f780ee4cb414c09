/*
 * Tests a scene change that covers the old scene with black tiles, swaps the scenes half way and
 * takes the tiles away again. The fixture puts a dissolve on stage with start(), moves its clock
 * with until() and counts the visible tiles with shown(), so a check reads as "by this time, this
 * many tiles". Times are measured from the frame after the dissolve is on stage and are given a
 * small slack on either side. Tests that look at a dissolve after it has left the stage hold their
 * own reference to it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "WidgetTestSupport.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "ui/TransitionDissolve.h"

namespace {

using engine::Scene;

// Frames of 1/512 s, exact in binary, so the timeline can be read closely.
constexpr float kDt = 1.0f / 512;
// Enough frames to cover a step's rounding and the frame the transition enters on.
constexpr int kSlackFrames = 3;
// In seconds: 3 / 512 is about 0.0059, well under the 0.015 s step of a 0.6 s dissolve, so a check
// made this long after a step still falls before the next one.
constexpr double kSlack = kSlackFrames * kDt;

class TransitionDissolveTest : public widgettest::WidgetTest {
protected:
    // Starts the dissolve to `incoming`; time runs from the frame after it is on stage.
    TransitionDissolve* start(float duration, Scene* incoming, float dt = kDt) {
        TransitionDissolve* dissolve = TransitionDissolve::create(duration, incoming);
        harness().director().replaceScene(dissolve);
        // Kept for until(), which goes on stepping at the same rate.
        dt_ = dt;
        harness().step(1, dt_);
        elapsed_ = 0;
        return dissolve;
    }
    // Steps until `seconds` have passed since the start.
    void until(double seconds) {
        // The target is absolute, so a time already passed steps nothing. The loop stops at the
        // last whole frame: until(0.04) runs 20 frames, to 0.0390625. The 1e-9 keeps rounding from
        // dropping a frame that lands on the target.
        while (elapsed_ + dt_ <= seconds + 1e-9) {
            harness().step(1, dt_);
            elapsed_ += dt_;
        }
    }
    // Returns the holder's own child list. The holder is gone once the dissolve has ended or been
    // cut short, and the lookup then gives null, so call this while the dissolve is running.
    static const std::vector<engine::Node*>& tiles(TransitionDissolve* dissolve) {
        return dissolve->getChildByTag(TransitionDissolve::kTileNodeTag)->getChildren();
    }
    static int shown(TransitionDissolve* dissolve) {
        int n = 0;
        for (engine::Node* tile : tiles(dissolve)) n += tile->isVisible();
        return n;
    }
    static Scene* coloured(const engine::Color4B& color) {
        Scene* scene = Scene::create();
        scene->addChild(engine::LayerColor::create(color));
        return scene;
    }

    float dt_ = kDt;
    double elapsed_ = 0;
};

TEST_F(TransitionDissolveTest, TheWindowIsCoveredByRowsOfTilesFromTheTop) {
    TransitionDissolve* dissolve = start(0.6f, Scene::create());
    const auto& all = tiles(dissolve);
    // 1024 / 25 rounds up to 41 columns and 768 / 25 to 31 rows, 1271 tiles. They are stored row
    // by row, so index 41 starts the second row, at 768 - 25 = 743.
    ASSERT_EQ(all.size(), 41u * 31u);
    engine::Node* holder = dissolve->getChildByTag(TransitionDissolve::kTileNodeTag);
    EXPECT_EQ(holder->getZOrder(), 2);
    EXPECT_EQ(holder->getContentSize(), engine::Size(1024, 768));

    auto* first = dynamic_cast<engine::LayerColor*>(all.front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getContentSize(), engine::Size(25, 25));
    EXPECT_EQ(first->getAnchorPoint(), engine::Point(0, 1));
    EXPECT_FALSE(first->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(first->getColor(), engine::Color3B(0, 0, 0));
    EXPECT_EQ(first->getOpacity(), 255);
    EXPECT_EQ(first->getPosition(), engine::Point(0, 768));
    EXPECT_EQ(all[1]->getPosition(), engine::Point(25, 768));
    EXPECT_EQ(all[41]->getPosition(), engine::Point(0, 743));
    // The last ones reach past the window's right and bottom edges.
    EXPECT_EQ(all.back()->getPosition(), engine::Point(1000, 18));
    EXPECT_EQ(shown(dissolve), 0);
}

TEST_F(TransitionDissolveTest, ADissolveOfPointSixSecondsKeepsItsTimeline) {
    Scene* outgoing = scene();
    Scene* incoming = coloured({20, 120, 20, 255});
    TransitionDissolve* dissolve = start(0.6f, incoming);
    // The dissolve is still queried after the handover, when the director no longer runs it.
    engine::RefPtr<TransitionDissolve> keep(dissolve);
    const int all = static_cast<int>(tiles(dissolve).size());
    EXPECT_FALSE(incoming->isVisible());

    // 6 steps of 0.015 s: every tile is up once the sixth step has passed.
    until(0.075 + kSlack);
    EXPECT_EQ(shown(dissolve), all);
    until(0.3 - kSlack);
    EXPECT_EQ(shown(dissolve), all);
    EXPECT_FALSE(incoming->isVisible());
    EXPECT_TRUE(outgoing->isVisible());

    until(0.3 + kSlack);
    EXPECT_TRUE(incoming->isVisible());
    EXPECT_FALSE(outgoing->isVisible());
    // The scenes swap at half of 0.6 s, behind the tiles. These leave in steps too, so some are
    // still up just after the swap.
    EXPECT_GT(shown(dissolve), 0);

    until(0.375 + kSlack);
    EXPECT_EQ(shown(dissolve), 0);
    // The last tiles go at 0.3 + 0.075, yet the dissolve stays on stage until its full 0.6 s are
    // over.
    EXPECT_EQ(harness().runningScene(), dissolve);

    until(0.6 + kSlack);
    EXPECT_EQ(harness().runningScene(), incoming);
    EXPECT_TRUE(incoming->isVisible());
    EXPECT_EQ(dissolve->getChildByTag(TransitionDissolve::kTileNodeTag), nullptr);
}

TEST_F(TransitionDissolveTest, TilesComeUpAtWholeStepsSpreadOverTheSteps) {
    // Tiles come up in waves, one per step, and all six steps are used.
    TransitionDissolve* dissolve = start(0.6f, Scene::create());
    std::vector<int> upAt;
    for (int step = 0; step <= 6; ++step) {
        // Each sample is taken just after a step is due, so a step that brought no tiles would
        // show as an unchanged count.
        until(step * 0.015 + kSlack);
        upAt.push_back(shown(dissolve));
    }
    for (int step = 1; step < 6; ++step) EXPECT_GT(upAt[step], upAt[step - 1]) << step;
    EXPECT_EQ(upAt[5], upAt[6]);
}

TEST_F(TransitionDissolveTest, NoTileAppearsAfterTheSwapWhateverTheDuration) {
    // Beyond 2 s the steps would outnumber a half's twentieths; long ones
    // are stepped coarser, still well within a step.
    struct Case {
        float duration, dt;
    };
    // With a twentieth of the half as the step, 3 s gives 0.075 s and 5 s gives 0.125 s, against a
    // slack of 3 / 64, about 0.047. Each round dissolves out of the scene the last one brought in,
    // and start() resets the clock.
    for (const Case& c : {Case{0.05f, kDt}, Case{0.6f, kDt}, Case{3.0f, 1.0f / 64}, Case{5.0f, 1.0f / 64}}) {
        SCOPED_TRACE(c.duration);
        Scene* incoming = Scene::create();
        TransitionDissolve* dissolve = start(c.duration, incoming, c.dt);
        engine::RefPtr<TransitionDissolve> keep(dissolve);
        const int all = static_cast<int>(tiles(dissolve).size());
        const double half = c.duration / 2.0;
        const double slack = kSlackFrames * c.dt;

        // Just before the swap: a tile due later than this would pop up over the new scene.
        until(half - slack);
        EXPECT_EQ(shown(dissolve), all);
        EXPECT_FALSE(incoming->isVisible());
        until(2 * half - slack);
        EXPECT_EQ(shown(dissolve), 0);
        until(2 * half + slack);
        EXPECT_EQ(harness().runningScene(), incoming);
    }
}

TEST_F(TransitionDissolveTest, APopWithADefaultMadeDissolveReturnsToTheSceneBelow) {
    Scene* below = scene();
    Scene* pushed = coloured({0, 0, 200, 255});
    harness().director().pushScene(pushed);
    harness().step();
    ASSERT_EQ(harness().runningScene(), pushed);

    // Made without a duration or a scene; the director supplies both when it pops.
    auto* dissolve = engine::autoreleased(new TransitionDissolve());
    harness().director().popSceneWithTransition(dissolve, 0.6f);
    harness().step(1, kDt);
    ASSERT_EQ(harness().runningScene(), dissolve);
    EXPECT_EQ(dissolve->getInScene(), below);
    EXPECT_EQ(dissolve->getDuration(), 0.6f);
    EXPECT_EQ(dissolve->getColor(), engine::Color3B(0, 0, 0));
    EXPECT_EQ(tiles(dissolve).size(), 41u * 31u);

    // start() isn't used here, so the clock is set by hand once the dissolve is on stage.
    elapsed_ = 0;
    until(0.6 + kSlack);
    EXPECT_EQ(harness().runningScene(), below);
    // A stack of one shows that neither the pushed scene nor the dissolve was left on it.
    EXPECT_EQ(harness().director().getSceneStackSize(), 1u);
}

TEST_F(TransitionDissolveTest, CutShortItLeavesOneSceneAndNoTiles) {
    Scene* first = Scene::create();
    TransitionDissolve* dissolve = start(0.6f, first);
    engine::RefPtr<TransitionDissolve> keep(dissolve);
    // Later than the last cover step at 0.075 and earlier than the swap at 0.3, so the tiles are
    // up when the scene is replaced.
    until(0.1);
    Scene* second = Scene::create();
    harness().director().replaceScene(second);
    harness().step(1, kDt);
    EXPECT_EQ(harness().runningScene(), second);
    EXPECT_EQ(dissolve->getChildByTag(TransitionDissolve::kTileNodeTag), nullptr);
    EXPECT_FALSE(dissolve->isRunning());
}

TEST_F(TransitionDissolveTest, Snapshot) {
    // Half way into the cover: some tiles up over the old scene.
    scene()->addChild(engine::LayerColor::create({200, 150, 60, 255}));
    start(0.6f, coloured({20, 120, 20, 255}));
    // By now the steps at 0, 0.015 and 0.03 have passed and the one at 0.045 has not.
    until(0.04);
    snapshot("TransitionDissolve");
}

}  // namespace
