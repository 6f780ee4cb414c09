/*
 * Shapes the progress of an interval action: ActionEase passes each update through a curve and
 * hands the result to the inner action it retains. It starts and stops that action itself, and the
 * create methods return null for a null action.
 */
#include "EaseActions.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace easing {
namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// 2^-10: the value of the plain exponential curves at their far end.
constexpr float kExpFloor = 1.0f / 1024.0f;
}  // namespace

float exponentialIn(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Subtracting the floor and dividing by the rest stretches the curve to start at 0: t = 0.5
    // gives (0.03125 - 0.00098) / 0.99902, about 0.03.
    return (std::pow(2.0f, 10 * (t - 1)) - kExpFloor) / (1 - kExpFloor);
}

float exponentialOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return (1 - std::pow(2.0f, -10 * t)) / (1 - kExpFloor);
}

float elasticOut(float t, float period) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (period <= 0) period = 0.3f;
    float s = period / 4;
    // With the default period s is 0.075, so at t = 0.15 the sine peaks at 1 and the result is
    // about 1.35, past the target.
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
}

// The test at 1 returns the end exactly, where a rounded pi could miss it.
float sineIn(float t) { return t >= 1 ? 1 : 1 - std::cos(t * kPi / 2); }
float sineOut(float t) { return t >= 1 ? 1 : std::sin(t * kPi / 2); }
float sineInOut(float t) { return t >= 1 ? 1 : -0.5f * (std::cos(kPi * t) - 1); }

float rateIn(float t, float rate) { return t <= 0 ? 0 : std::pow(t, rate); }
float rateOut(float t, float rate) { return t <= 0 ? 0 : std::pow(t, 1 / rate); }
float rateInOut(float t, float rate) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    t *= 2;
    // Two mirrored halves meet at 0.5: with rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    return t < 1 ? 0.5f * std::pow(t, rate) : 1 - 0.5f * std::pow(2 - t, rate);
}
}  // namespace easing

// Reads the duration from the action, which must not be null; create checks that first.
ActionEase::ActionEase(ActionInterval* action) : ActionInterval(action->getDuration()), inner_(retained(action)) {}

ActionEase::~ActionEase() { inner_->release(); }

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    if (target_) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) { inner_->update(ease(t)); }

#define ENGINE_EASE_CREATE(Name) \
    Name* Name::create(ActionInterval* action) { return action ? autoreleased(new Name(action)) : nullptr; }
ENGINE_EASE_CREATE(EaseExponentialIn)
ENGINE_EASE_CREATE(EaseExponentialOut)
ENGINE_EASE_CREATE(EaseSineIn)
ENGINE_EASE_CREATE(EaseSineOut)
ENGINE_EASE_CREATE(EaseSineInOut)
#undef ENGINE_EASE_CREATE

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    return action ? autoreleased(new EaseElasticOut(action, period)) : nullptr;
}

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    return action ? autoreleased(new EaseIn(action, rate)) : nullptr;
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    return action ? autoreleased(new EaseOut(action, rate)) : nullptr;
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    return action ? autoreleased(new EaseInOut(action, rate)) : nullptr;
}

}  // namespace engine
