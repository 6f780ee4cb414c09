#pragma once

#include <string>

#include "engine/Callbacks.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

namespace engine {
class Sprite;
}

// A horizontal track with a knob that sets a value between a minimum and a
// maximum and reports every change to a callback (the options screen's
// volumes). The track and the knob are centred on the slider's origin; the
// knob runs from -trackWidth/2 (minimum) to +trackWidth/2 (maximum).
//
// A new slider is disabled: it ignores SetValue and touches until its owner
// sets `enabled`. The owner reads `value` in its callback and sets the
// fields below directly.
//
// Touches: one targeted entry at the priority given at creation while the
// slider is on stage, swallowing the touches it claims. A touch is claimed
// only while the slider is enabled and visible up to the root, and only
// inside the hit area (1.2 x trackWidth by 1.2 x hitHeight around the
// origin): on the knob, or anywhere there with `tapToJump`. A drag that
// leaves the hit area ends for good unless `dragAnywhere` is set. Back key:
// not taken.
class Slider : public engine::Node, public engine::TouchDelegate {
public:
    static constexpr float kDefaultHitHeight = 45;  // points, not scaled by the UI scale

    // Null when a sprite is missing. The callback (target, selector) is called
    // with the slider; the target is not retained (it is the slider's owner).
    static Slider* SliderWithSprites(engine::Sprite* track, engine::Sprite* knob, engine::Ref* target,
                                     engine::SEL_CallFuncO selector, int touchPriority);
    static Slider* SliderWithFiles(const std::string& trackImage, const std::string& knobImage, engine::Ref* target,
                                   engine::SEL_CallFuncO selector, int touchPriority);

    // Nothing while disabled. Otherwise clamps to [minimumValue, maximumValue],
    // moves the knob there and calls the callback.
    void SetValue(float newValue);

    float minimumValue = 0;
    float maximumValue = 100;
    // 0 until the owner sets one (the knob starts at the centre).
    float value = 0;
    // While dragging, every move counts, also outside the hit area.
    bool dragAnywhere = false;
    // A touch anywhere in the hit area moves the knob there.
    bool tapToJump = false;
    bool enabled = false;
    // The track sprite's width at creation.
    float trackWidth = 0;
    float hitHeight = kDefaultHitHeight;

    int getTouchPriority() const { return touchPriority_; }
    bool isDragging() const { return dragging_; }
    engine::Sprite* getTrack() const { return track_; }
    engine::Sprite* getKnob() const { return knob_; }

    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    std::string describe() const override;

private:
    Slider() = default;
    bool initWithSprites(engine::Sprite* track, engine::Sprite* knob, engine::Ref* target,
                         engine::SEL_CallFuncO selector, int touchPriority);

    // x in the slider's space.
    void setByX(float x);
    void valueChanged();
    bool isServable() const;
    bool inHitArea(const engine::Point& local) const;
    bool onKnob(const engine::Point& local) const;

    engine::Ref* target_ = nullptr;  // not retained
    engine::SEL_CallFuncO selector_ = nullptr;
    bool dragging_ = false;
    int touchPriority_ = 0;
    engine::Sprite* track_ = nullptr;  // children
    engine::Sprite* knob_ = nullptr;
};
