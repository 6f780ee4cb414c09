/*
 * Checks how a Slider turns touches and SetValue calls into a value, a knob position and a
 * callback. The fixture puts a listening node and a slider into the scene, the tests drive the
 * slider through the harness in scene coordinates, and then they read the value, the knob's x and
 * the recorded calls. A touch that the slider declines shows up in the began count of the probe
 * behind it. The expected numbers follow from the fraction of the track at which the knob stands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "WidgetTestSupport.h"
#include "engine/Sprite.h"
#include "ui/Slider.h"

namespace {

using engine::Point;

// Hears the slider as the options screen does: the value at each call.
class VolumeScreen : public engine::Node {
public:
    ENGINE_CREATE_FUNC(VolumeScreen)
    void changed(engine::Ref* sender) { values.push_back(static_cast<Slider*>(sender)->value); }
    // One entry per callback, so the size also tells how often the slider called.
    std::vector<float> values;
};

// The slider's origin sits at (512, 300); the 400-wide track runs from x 312
// to 712, the 40-wide knob starts at the centre.
constexpr float kCentreX = 512;
constexpr float kY = 300;

class SliderTest : public widgettest::WidgetTest {
protected:
    // The screen goes into the scene before a slider exists, so the raw pointer used as callback
    // target stays valid while the scene holds it.
    SliderTest() {
        screen_ = VolumeScreen::create();
        scene()->addChild(screen_);
    }

    // A new slider is disabled, so the helper switches it on unless the test asks otherwise. A
    // disabled one would ignore both SetValue and touches.
    Slider* addSlider(bool enable = true) {
        Slider* slider = Slider::SliderWithFiles("ProgressBar.png", "cancel_btn.png", screen_,
                                                 engine::callfuncO_selector(&VolumeScreen::changed), -129);
        slider->setPosition(kCentreX, kY);
        slider->enabled = enable;
        scene()->addChild(slider);
        return slider;
    }
    VolumeScreen& screen() { return *screen_; }

private:
    VolumeScreen* screen_ = nullptr;
};

TEST_F(SliderTest, CreationSetsTheDefaults) {
    Slider* slider = addSlider(false);
    EXPECT_EQ(slider->minimumValue, 0);
    EXPECT_EQ(slider->maximumValue, 100);
    EXPECT_EQ(slider->trackWidth, 400);
    EXPECT_EQ(slider->hitHeight, 45);
    EXPECT_FALSE(slider->enabled);
    EXPECT_FALSE(slider->dragAnywhere);
    EXPECT_FALSE(slider->tapToJump);
    // The knob's position is relative to the slider's origin, so 0 is the middle of the track and
    // the ends are at -200 and 200.
    EXPECT_EQ(slider->getKnob()->getPosition(), Point(0, 0));
    EXPECT_EQ(dispatcher().priorityOf(slider), -129);

    EXPECT_EQ(Slider::SliderWithSprites(nullptr, engine::Sprite::create("cancel_btn.png"), nullptr, nullptr, 0),
              nullptr);
    EXPECT_EQ(Slider::SliderWithSprites(engine::Sprite::create("ProgressBar.png"), nullptr, nullptr, nullptr, 0),
              nullptr);
}

TEST_F(SliderTest, SetValueClampsMovesTheKnobAndCallsBack) {
    struct Case {
        float given, stored, knobX;
    };
    Slider* slider = addSlider();
    // The knob's x is -200 plus the fraction times 400: 25 of 100 gives -200 + 100 = -100. NAN has
    // to end at the minimum, as it would otherwise spread into the knob's position.
    for (const Case& c : {Case{150, 100, 200}, Case{-5, 0, -200}, Case{25, 25, -100}, Case{NAN, 0, -200}}) {
        SCOPED_TRACE(c.given);
        screen().values.clear();
        slider->SetValue(c.given);
        EXPECT_EQ(slider->value, c.stored);
        EXPECT_FLOAT_EQ(slider->getKnob()->getPositionX(), c.knobX);
        EXPECT_EQ(screen().values, std::vector<float>{c.stored});
    }
}

TEST_F(SliderTest, ADisabledSliderIgnoresValuesAndTouches) {
    Slider* slider = addSlider(false);
    slider->SetValue(80);
    EXPECT_EQ(slider->value, 0);
    EXPECT_TRUE(screen().values.empty());

    // The drag starts right on the knob, so being disabled is the one reason for the touch to
    // reach the probe.
    harness().drag({kCentreX, kY}, {kCentreX + 100, kY});
    EXPECT_EQ(probe()->began, 1);
    EXPECT_TRUE(screen().values.empty());

    slider->enabled = true;
    slider->SetValue(80);
    EXPECT_EQ(slider->value, 80);
}

TEST_F(SliderTest, DraggingTheKnobSetsTheValue) {
    Slider* slider = addSlider();
    harness().drag({kCentreX, kY}, {kCentreX + 100, kY + 10});
    EXPECT_EQ(probe()->began, 0);
    // The finger ends at x 612, which is 300 of the 400 units from the start at 312, hence 75. The
    // 10 units of height do not count.
    EXPECT_FLOAT_EQ(slider->value, 75);
    EXPECT_FLOAT_EQ(slider->getKnob()->getPositionX(), 100);
    EXPECT_EQ(screen().values.size(), 4u);  // one per move
    EXPECT_FALSE(slider->isDragging());

    // Past the end of the track (still inside the hit area) the knob stops.
    harness().drag({kCentreX + 100, kY}, {kCentreX + 230, kY});
    // The finger stops at x 742, 30 beyond the end at 712, so the fraction is held at 1.
    EXPECT_EQ(slider->value, 100);
    EXPECT_FLOAT_EQ(slider->getKnob()->getPositionX(), 200);
}

TEST_F(SliderTest, ATouchAwayFromTheKnobGoesBehindUnlessTapToJump) {
    Slider* slider = addSlider();
    harness().tap({kCentreX - 150, kY});
    EXPECT_EQ(probe()->began, 1);
    EXPECT_TRUE(screen().values.empty());

    slider->tapToJump = true;
    harness().tap({kCentreX - 150, kY});
    EXPECT_EQ(probe()->began, 1);
    // The tap is at x 362, 50 units into the 400 of the track, which makes 12.5.
    EXPECT_FLOAT_EQ(slider->value, 12.5f);

    harness().tap({kCentreX, kY + 40});  // above the hit area
    EXPECT_EQ(probe()->began, 2);
}

TEST_F(SliderTest, LeavingTheHitAreaEndsTheDragForGood) {
    Slider* slider = addSlider();
    int id = harness().touchDown({kCentreX, kY});
    harness().touchMove(id, {kCentreX + 40, kY});
    EXPECT_FLOAT_EQ(slider->value, 60);
    harness().touchMove(id, {kCentreX + 80, kY + 60});  // above
    EXPECT_FALSE(slider->isDragging());
    harness().touchMove(id, {kCentreX + 80, kY});  // back: nothing
    harness().touchUp(id, {kCentreX + 80, kY});
    EXPECT_FLOAT_EQ(slider->value, 60);
    // The single entry comes from the move to 60. Taking hold of the knob reports nothing, and
    // neither do the moves after the drag has ended.
    EXPECT_EQ(screen().values.size(), 1u);

    // With drag anywhere the drag goes on outside.
    slider->dragAnywhere = true;
    // The knob still stands where the first drag left it, at value 60 or x 552, so the new touch
    // has to start there.
    id = harness().touchDown({kCentreX + 40, kY});
    harness().touchMove(id, {kCentreX - 100, kY + 200});
    harness().touchUp(id, {kCentreX - 100, kY + 200});
    EXPECT_FLOAT_EQ(slider->value, 25);
}

TEST_F(SliderTest, TheOwnersRangeAndAnEmptyOneAreSafe) {
    Slider* slider = addSlider();
    // The range is changed after creation, so the slider has to use the current limits: 0.6 of
    // 0..1 puts the knob at -200 + 240 = 40.
    slider->minimumValue = 0;
    slider->maximumValue = 1;
    slider->SetValue(0.6f);
    EXPECT_FLOAT_EQ(slider->getKnob()->getPositionX(), 40);
    harness().drag({kCentreX + 40, kY}, {kCentreX - 100, kY});
    EXPECT_FLOAT_EQ(slider->value, 0.25f);

    // A range of nothing puts the knob at the start instead of dividing by zero.
    slider->minimumValue = slider->maximumValue = 5;
    slider->SetValue(7);
    EXPECT_EQ(slider->value, 5);
    EXPECT_EQ(slider->getKnob()->getPositionX(), -200);
    // The knob now stands at the start of the track, x 312, so the drag begins there to take hold
    // of it.
    harness().drag({kCentreX - 200, kY}, {kCentreX + 50, kY});
    EXPECT_EQ(slider->value, 5);
    EXPECT_FALSE(std::isnan(slider->getKnob()->getPositionX()));
}

TEST_F(SliderTest, WithoutACallbackNothingIsCalled) {
    Slider* slider = Slider::SliderWithFiles("ProgressBar.png", "cancel_btn.png", nullptr, nullptr, -128);
    slider->setPosition(kCentreX, kY);
    slider->enabled = true;
    scene()->addChild(slider);
    slider->SetValue(30);
    // The value 30 puts the knob at x 432, which is 80 left of the centre, so the drag starts on
    // it.
    harness().drag({kCentreX - 80, kY}, {kCentreX, kY});
    EXPECT_FLOAT_EQ(slider->value, 50);
}

TEST_F(SliderTest, AHiddenPanelTakesItsSliderOutOfPlay) {
    engine::Node* panel = engine::Node::create();
    scene()->addChild(panel);
    Slider* slider = addSlider();
    // Leaving the scene drops the parent's reference. This one keeps the slider alive until the
    // panel holds it, and the release below pairs with it.
    slider->retain();
    slider->removeFromParentAndCleanup(false);
    panel->addChild(slider);
    slider->release();
    // The slider's own visible flag stays untouched, so this shows that a hidden ancestor is
    // enough to let touches pass.
    panel->setVisible(false);
    harness().drag({kCentreX, kY}, {kCentreX + 100, kY});
    EXPECT_EQ(probe()->began, 1);
    EXPECT_TRUE(screen().values.empty());
}

TEST_F(SliderTest, OffStageItTakesNoTouches) {
    Slider* slider = addSlider();
    // Holds the slider while it has no parent, so that the pointer can still be looked up in the
    // dispatcher and added again.
    engine::RefPtr<Slider> keep(slider);
    slider->removeFromParentAndCleanup(false);
    EXPECT_FALSE(dispatcher().isRegistered(slider));
    scene()->addChild(slider);
    EXPECT_TRUE(dispatcher().isRegistered(slider));
}

TEST_F(SliderTest, Snapshot) {
    scene()->addChild(engine::LayerColor::create({60, 60, 70, 255}));
    Slider* low = addSlider();
    low->setPosition(kCentreX, 450);
    low->SetValue(20);
    Slider* high = addSlider();
    high->SetValue(90);
    snapshot("Slider");
}

}  // namespace
