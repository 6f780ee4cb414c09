/*
 * Drives a PressTracker through a small screen, the way a scrolling list of buttons uses it.
 * ButtonColumn hands each touch to the tracker, which reports pressed buttons through a callback
 * and decides at the end whether the touch was a tap. The tracker shares its ListScroller with the
 * column, so a drag moves the rows and a touch can stop a glide. The tests send touches through
 * the harness and read the column's looks and tapped.
 */
#include <gtest/gtest.h>

#include <map>

#include "WidgetTestSupport.h"
#include "engine/Layer.h"
#include "ui/ListScroller.h"
#include "ui/PressTracker.h"

namespace {

// A screen as the game writes one: a dragged column of three buttons that
// forwards its touches to a scroller and a press tracker, shows the pressed
// ones in their look, and records the button a tap acted on.
class ButtonColumn : public engine::Layer {
public:
    static constexpr int kPriority = -50;
    ENGINE_CREATE_FUNC(ButtonColumn)

    ButtonColumn()
        : scroller_(this, engine::schedule_selector(&ButtonColumn::glide)),
          presses_(scroller_, [this](engine::Node* button, bool pressed) { looks[button] = pressed; }) {}

    bool init() override {
        if (!Layer::init()) return false;
        std::vector<engine::Node*> rows;
        for (int i = 0; i < 3; ++i) {
            engine::Node* button = engine::Node::create();
            button->setContentSize({200, 80});
            // The anchor is the top left corner, so the rows cover y 520 to 600, 420 to 500 and
            // 320 to 400, and x 100 to 300. Their centres are at (200, 560), (200, 460) and (200,
            // 360).
            button->setAnchorPoint({0, 1});
            button->setPosition(100, 600 - 100.0f * i);
            addChild(button);
            buttons.push_back(button);
            rows.push_back(button);
        }
        scroller_.setBounds(600, 100);
        scroller_.setItems(rows);
        setTouchPriority(kPriority);
        setTouchEnabled(true);
        return true;
    }

    bool ccTouchBegan(engine::Touch* touch, engine::Event*) override {
        // Beside the buttons this passes on no button, but the touch is still claimed, so a drag
        // can start in the empty space.
        presses_.touchBegan(PressTracker::buttonAt(buttons, touch));
        return true;
    }
    void ccTouchMoved(engine::Touch* touch, engine::Event*) override { presses_.touchMoved(touch); }
    // The tracker is asked for its verdict before touchCancelled clears the press. The button is
    // looked up where the finger lifts.
    void ccTouchEnded(engine::Touch* touch, engine::Event*) override {
        if (presses_.touchEnded())
            if (engine::Node* button = PressTracker::buttonAt(buttons, touch)) tapped = button;
        presses_.touchCancelled();
    }
    void ccTouchCancelled(engine::Touch*, engine::Event*) override { presses_.touchCancelled(); }
    void glide(float) { scroller_.tick(); }

    // A button the tracker has not reported yet has no entry, and at() would throw for it, so
    // count comes first.
    bool pressed(engine::Node* button) const { return looks.count(button) && looks.at(button); }
    bool isGliding() const { return scroller_.isGliding(); }

    std::vector<engine::Node*> buttons;
    std::map<engine::Node*, bool> looks;
    engine::Node* tapped = nullptr;

private:
    // Has to stay above presses_, which is constructed from it: members are initialised in the
    // order of their declaration.
    ListScroller scroller_;
    PressTracker presses_;
};

class PressTrackerTest : public widgettest::WidgetTest {
protected:
    PressTrackerTest() {
        column_ = ButtonColumn::create();
        scene()->addChild(column_);
        harness().step();
    }
    // The box is in the parent's space. It matches the screen only while the column stands at the
    // origin.
    static engine::Point centre(const engine::Node* node) {
        const engine::Rect box = node->boundingBox();
        return {box.midX(), box.midY()};
    }

    ButtonColumn* column_ = nullptr;
};

TEST_F(PressTrackerTest, ATapShowsTheButtonPressedUntilTheFingerLiftsAndActsOnIt) {
    engine::Node* second = column_->buttons[1];
    const int finger = harness().touchDown(centre(second));
    harness().step();
    EXPECT_TRUE(column_->pressed(second));
    EXPECT_FALSE(column_->pressed(column_->buttons[0]));
    harness().touchUp(finger, centre(second));
    EXPECT_EQ(column_->tapped, second);
    EXPECT_FALSE(column_->pressed(second));

    harness().step(10);
    // Well to the right of the buttons, which end at x 300.
    harness().tap({600, 300});
    EXPECT_EQ(column_->tapped, second) << "a tap beside the buttons acts on none";
}

TEST_F(PressTrackerTest, APressThatBecomesADragLetsTheButtonGoAndIsNoTap) {
    engine::Node* first = column_->buttons[0];
    const engine::Point start = centre(first);
    const int finger = harness().touchDown(start);
    EXPECT_TRUE(column_->pressed(first));
    // Six points are enough to turn the press into a drag, and the row moves from 560 to 566.
    harness().touchMove(finger, {start.x, start.y + 6});
    EXPECT_FALSE(column_->pressed(first));
    EXPECT_FLOAT_EQ(centre(first).y, start.y + 6) << "the rows follow the finger";
    // Back over the button before lifting: still a drag.
    harness().touchMove(finger, centre(first));
    harness().touchUp(finger, centre(first));
    EXPECT_EQ(column_->tapped, nullptr);
    EXPECT_FALSE(column_->pressed(first));
}

TEST_F(PressTrackerTest, ATouchThatStopsAGlidePressesNothingAndIsNoTap) {
    harness().drag({600, 350}, {600, 500}, 4, 1);
    ASSERT_TRUE(column_->isGliding());
    engine::Node* third = column_->buttons[2];
    // The rows have moved, so the centre is worked out now and not from the starting layout.
    const int finger = harness().touchDown(centre(third));
    EXPECT_FALSE(column_->isGliding());
    EXPECT_FALSE(column_->pressed(third));
    harness().touchUp(finger, centre(third));
    EXPECT_EQ(column_->tapped, nullptr);

    // The next touch is a tap again.
    for (int i = 0; i < 600 && column_->isGliding(); ++i) harness().step();
    // The glide must be over, or this tap would merely stop it. The loop gives up after 600 frames
    // rather than hang.
    harness().tap(centre(third));
    EXPECT_EQ(column_->tapped, third);
}

TEST_F(PressTrackerTest, ANodeHoldsTouchesInItsParentsSpaceAndNeverOffStage) {
    engine::Node* first = column_->buttons[0];
    column_->setPosition(40, -30);
    harness().step();
    // The button's centre (200, 560) appears at (240, 530) once the column is shifted.
    const int finger = harness().touchDown(centre(first) + engine::Point(40, -30));
    EXPECT_TRUE(column_->pressed(first));
    harness().touchCancel(finger, centre(first));
    EXPECT_FALSE(column_->pressed(first));

    engine::Node* loose = engine::Node::create();
    // Large, so that being without a parent is what rules it out, not its size.
    loose->setContentSize({2000, 2000});
    engine::Touch touch;
    EXPECT_FALSE(PressTracker::holds(loose, &touch));
    EXPECT_FALSE(PressTracker::holds(nullptr, &touch));
}

}  // namespace
