/*
 * Keeps a knob position and a value in step through one linear mapping over the track's width.
 * SetValue goes from value to knob and setByX from touch to knob and value; both end in
 * valueChanged, which calls the owner. ccTouchBegan decides whether a drag starts, and without
 * dragging_ later moves do nothing.
 */
#include "ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "ui/Create.h"

namespace {

engine::TouchDispatcher& dispatcher() { return *engine::Director::sharedDirector()->getTouchDispatcher(); }

}  // namespace

Slider* Slider::SliderWithSprites(engine::Sprite* track, engine::Sprite* knob, engine::Ref* target,
                                  engine::SEL_CallFuncO selector, int touchPriority) {
    return createWith(new Slider(), &Slider::initWithSprites, track, knob, target, selector, touchPriority);
}

Slider* Slider::SliderWithFiles(const std::string& trackImage, const std::string& knobImage, engine::Ref* target,
                                engine::SEL_CallFuncO selector, int touchPriority) {
    return SliderWithSprites(engine::Sprite::create(trackImage), engine::Sprite::create(knobImage), target, selector,
                             touchPriority);
}

bool Slider::initWithSprites(engine::Sprite* track, engine::Sprite* knob, engine::Ref* target,
                             engine::SEL_CallFuncO selector, int touchPriority) {
    if (!track || !knob || !Node::init()) return false;
    minimumValue = 0;
    maximumValue = 100;
    enabled = false;
    target_ = target;
    selector_ = selector;
    touchPriority_ = touchPriority;
    track_ = track;
    knob_ = knob;
    // Read once, so scaling the track sprite afterwards changes neither the knob's travel nor the
    // hit area.
    trackWidth = track->boundingBox().size.width;
    hitHeight = kDefaultHitHeight;
    track->setPosition(0, 0);
    knob->setPosition(0, 0);
    addChild(track);
    addChild(knob);
    return true;
}

void Slider::SetValue(float newValue) {
    if (!enabled) return;
    // Comparisons with NaN are false, so it would pass through the clamp below and reach the
    // knob's position.
    if (std::isnan(newValue)) newValue = minimumValue;
    value = std::min(std::max(newValue, minimumValue), maximumValue);
    const float range = maximumValue - minimumValue;
    // An empty range has the knob at the start rather than dividing by zero.
    const float fraction = range > 0 ? (value - minimumValue) / range : 0;
    // With a range of 0 to 100 and a track 200 wide, the value 25 gives the fraction 0.25 and the
    // knob x = 50 - 100 = -50.
    knob_->setPositionX(fraction * trackWidth - trackWidth / 2);
    valueChanged();
}

// The inverse of SetValue's mapping: on a track 200 wide with a range of 0 to 100, x = 50 gives
// (50 + 100) / 200 * 100 = 75. The hit area is wider than the track, so x is first clamped to the
// track's ends.
void Slider::setByX(float x) {
    const float half = trackWidth / 2;
    x = std::min(std::max(x, -half), half);
    knob_->setPositionX(x);
    value = trackWidth > 0 ? minimumValue + (x + half) / trackWidth * (maximumValue - minimumValue) : minimumValue;
    valueChanged();
}

void Slider::valueChanged() {
    if (!target_ || !selector_) return;
    // The handler may release the slider, so this reference keeps it alive until the call returns.
    engine::RefPtr<Slider> keep(this);
    (target_->*selector_)(this);
}

bool Slider::isServable() const {
    if (!enabled) return false;
    // A hidden ancestor hides the slider without changing its own flag, hence the walk up to the
    // root.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool Slider::inHitArea(const engine::Point& local) const {
    const engine::Rect area(-0.6f * trackWidth, -0.6f * hitHeight, 1.2f * trackWidth, 1.2f * hitHeight);
    return area.containsPoint(local);
}

bool Slider::onKnob(const engine::Point& local) const {
    // Only the horizontal distance to the knob's centre is measured here; the vertical limit is
    // the hit area's.
    return inHitArea(local) && std::fabs(knob_->getPositionX() - local.x) < knob_->boundingBox().size.width / 2;
}

void Slider::onEnter() {
    Node::onEnter();
    dispatcher().addTargetedDelegate(this, touchPriority_, true);
}

void Slider::onExit() {
    dispatcher().removeDelegate(this);
    // Once the delegate is removed no end of the touch arrives, so a drag cut short must be
    // cleared here.
    dragging_ = false;
    Node::onExit();
}

bool Slider::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!isServable()) return false;
    const engine::Point local = convertTouchToNodeSpace(touch);
    if (!inHitArea(local)) return false;
    if (tapToJump) {
        // Set before setByX, so that the owner's callback already finds isDragging() true.
        dragging_ = true;
        setByX(local.x);
    } else {
        dragging_ = onKnob(local);
    }
    return dragging_;
}

void Slider::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    // A slider disabled or hidden during a drag ignores the moves but keeps dragging_, so the same
    // touch carries on if it becomes usable again.
    if (!dragging_ || !isServable()) return;
    const engine::Point local = convertTouchToNodeSpace(touch);
    if (dragAnywhere || inHitArea(local)) setByX(local.x);
    else dragging_ = false;
}

void Slider::ccTouchEnded(engine::Touch*, engine::Event*) { dragging_ = false; }

void Slider::ccTouchCancelled(engine::Touch*, engine::Event*) { dragging_ = false; }

std::string Slider::describe() const {
    char text[96];
    std::snprintf(text, sizeof text, " value=%g range=[%g,%g]", value, minimumValue, maximumValue);
    std::string line = Node::describe() + text;
    if (!enabled) line += " disabled";
    if (dragging_) line += " dragging";
    return line;
}
