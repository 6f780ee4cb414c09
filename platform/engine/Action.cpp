/*
 * Actions hold their target and turn frame time into the fraction given to update; startWithTarget
 * must come first, as it resets the elapsed time.
 */
#include "Action.h"

#include <algorithm>

namespace engine {

void Action::startWithTarget(Node* target) { target_ = originalTarget_ = target; }

void Action::stop() { target_ = nullptr; }

void Action::step(float) {}

void Action::update(float) {}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

bool ActionInterval::isDone() const { return elapsed_ >= duration_ - kTimeEpsilon; }

void ActionInterval::step(float dt) {
    elapsed_ += dt;
    // With duration 0, isDone already holds, which avoids dividing by zero.
    float t = isDone() ? 1.0f : static_cast<float>(std::clamp(elapsed_ / duration_, 0.0, 1.0));
    update(t);
}

void ActionInstant::step(float) { update(1.0f); }

}  // namespace engine
