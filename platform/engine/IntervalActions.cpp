/*
 * Changes a node gradually, by turning a progress value t, normally 0 to 1, into positions,
 * scales, angles, opacities and colours, and combines such actions in order, in parallel or in
 * repetition. Starting an action captures the node's current state, and update computes the new
 * value from that snapshot rather than adding to the last one, so a start must come before
 * updates. The composites retain their children and drive them through the same start, update and
 * stop cycle, giving a finishing child update(1) before its stop. A callback may stop the whole
 * composite during an update, which is why target_ is tested again after child calls.
 */
#include "IntervalActions.h"

#include <algorithm>
#include <cmath>

#include "Node.h"
#include "NodeRGBA.h"

namespace engine {
namespace {

// Returns the non-null actions in their order, holding one reference per entry, so an action
// listed twice is retained twice. releaseAll gives these references back.
std::vector<FiniteTimeAction*> retainAll(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> kept;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        a->retain();
        kept.push_back(a);
    }
    return kept;
}

void releaseAll(std::vector<FiniteTimeAction*>& actions) {
    for (FiniteTimeAction* a : actions) a->release();
    actions.clear();
}

// Rounds before clamping, so 127.5 becomes 128, while a progress value outside 0 to 1 gives 0 or
// 255 instead of wrapping round.
std::uint8_t toByte(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// Null for a null node as well as for one without the protocol, so the colour and opacity updates
// need no separate target check.
RGBAProtocol* rgba(Node* node) { return dynamic_cast<RGBAProtocol*>(node); }

// The curve starts at the origin, so the start point's term is left out. At t = 0.5 the weights
// are 0.375, 0.375 and 0.125; at t = 1 only endPosition counts.
Point bezierAt(const BezierConfig& c, float t) {
    float u = 1 - t;
    float b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
    return {c.controlPoint1.x * b1 + c.controlPoint2.x * b2 + c.endPosition.x * b3,
            c.controlPoint1.y * b1 + c.controlPoint2.y * b2 + c.endPosition.y * b3};
}

}  // namespace

DelayTime* DelayTime::create(float duration) { return autoreleased(new DelayTime(duration)); }

// --- Sequence ---

Sequence* Sequence::createWithActions(const std::vector<FiniteTimeAction*>& actions) {
    return autoreleased(new Sequence(actions));
}

// Records when each step begins: durations 1, 0 and 2 give starts 0, 1 and 1 and a total of 3. The
// sum is kept in double to limit rounding drift over many steps.
Sequence::Sequence(const std::vector<FiniteTimeAction*>& actions) : ActionInterval(0), actions_(retainAll(actions)) {
    double t = 0;
    for (FiniteTimeAction* a : actions_) {
        starts_.push_back(t);
        t += a->getDuration();
    }
    duration_ = static_cast<float>(t);
}

Sequence::~Sequence() { releaseAll(actions_); }

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

// Only the running step needs stopping: earlier ones were stopped as they finished, and later ones
// have not started.
void Sequence::stop() {
    if (currentStarted_ && current_ < actions_.size()) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

// Finishes every step that is due, then advances the one in progress. With durations 1 and 2, t =
// 0.5 is time 1.5: the first step gets update(1) and stop, then the second starts and gets 0.25.
// Starting a step only at its turn lets it capture the state the previous one left behind.
void Sequence::update(float t) {
    double time = static_cast<double>(t) * duration_;
    while (target_ && current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_];
        if (!currentStarted_) {
            a->startWithTarget(target_);
            currentStarted_ = true;
        }
        double begin = starts_[current_], d = a->getDuration();
        // Testing t as well makes the final update finish all remaining steps even if rounding
        // leaves time slightly short.
        if (t >= 1 || time >= begin + d - kTimeEpsilon) {
            a->update(1.0f);
            if (!target_) return;  // stopped from inside the step
            a->stop();
            currentStarted_ = false;
            ++current_;
            continue;
        }
        // Time can run back to before this step's beginning; the step then stays at 0.
        a->update(static_cast<float>(std::max(0.0, (time - begin) / d)));
        return;
    }
}

// --- Spawn ---

Spawn* Spawn::createWithActions(const std::vector<FiniteTimeAction*>& actions) {
    return autoreleased(new Spawn(actions));
}

Spawn::Spawn(const std::vector<FiniteTimeAction*>& actions) : ActionInterval(0), actions_(retainAll(actions)) {
    float longest = 0;
    for (FiniteTimeAction* a : actions_) longest = std::max(longest, a->getDuration());
    duration_ = longest;
}

Spawn::~Spawn() { releaseAll(actions_); }

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    for (FiniteTimeAction* a : actions_) a->startWithTarget(target);
}

// Stops just the unfinished children, then marks all as finished so that a second call stops none
// again. The size test covers a spawn that was never started, whose finished_ is still empty.
void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size() && i < finished_.size(); ++i)
        if (!finished_[i]) actions_[i]->stop();
    finished_.assign(actions_.size(), true);
    ActionInterval::stop();
}

void Spawn::update(float t) {
    double time = static_cast<double>(t) * duration_;
    // Children shorter than the spawn finish early: with durations 1 and 4, t = 0.5 is time 2, so
    // the first is completed and the second gets 0.5.
    for (std::size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* a = actions_[i];
        double d = a->getDuration();
        if (t >= 1 || time >= d - kTimeEpsilon) {
            // Set before the update: if the child stops this spawn from inside, Spawn::stop skips
            // it and the stop below remains its only one.
            finished_[i] = true;
            a->update(1.0f);
            a->stop();
        } else {
            a->update(static_cast<float>(std::max(0.0, time / d)));
        }
    }
}

// --- Repeat ---

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    return action ? autoreleased(new Repeat(action, times)) : nullptr;
}

// With times at 0 the duration is 0 and the inner action is never started.
Repeat::Repeat(FiniteTimeAction* action, unsigned times)
    : ActionInterval(action->getDuration() * static_cast<float>(times)), inner_(retained(action)), times_(times) {}

Repeat::~Repeat() { inner_->release(); }

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    if (completed_ < times_) inner_->stop();
    completed_ = times_;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    double runs = static_cast<double>(t) * times_;
    while (target_ && completed_ < times_ && (t >= 1 || runs >= completed_ + 1 - kTimeEpsilon)) {
        inner_->update(1.0f);
        if (!target_) return;
        inner_->stop();
        if (++completed_ < times_) inner_->startWithTarget(target_);
    }
    if (target_ && completed_ < times_) inner_->update(static_cast<float>(std::clamp(runs - completed_, 0.0, 1.0)));
}

// --- RepeatForever ---

RepeatForever* RepeatForever::create(ActionInterval* action) {
    return action ? autoreleased(new RepeatForever(action)) : nullptr;
}

RepeatForever::RepeatForever(ActionInterval* action) : inner_(retained(action)) {}

RepeatForever::~RepeatForever() { inner_->release(); }

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (target_) inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    inner_->step(dt);
    // The inner step may have stopped this action, in which case it must not be restarted.
    if (!target_ || !inner_->isDone()) return;
    // Start again, carrying over the time past the end.
    double over = inner_->getElapsed() - inner_->getDuration();
    inner_->stop();
    inner_->startWithTarget(target_);
    // At most one restart happens per call, even if the excess exceeds a full round. An inner
    // action of zero length gets no second step.
    if (inner_->getDuration() > 0 && over > kTimeEpsilon) inner_->step(static_cast<float>(over));
}

// --- position, scale, rotation ---

MoveBy* MoveBy::create(float duration, const Point& delta) { return autoreleased(new MoveBy(duration, delta)); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (target_) target_->setPosition(start_ + delta_ * t);
}

MoveTo* MoveTo::create(float duration, const Point& position) { return autoreleased(new MoveTo(duration, position)); }

// The base call must come first, as it sets start_. The delta is worked out at each start, so a
// repeated action heads for the same end from wherever the node is.
void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    delta_ = end_ - start_;
}

ScaleTo* ScaleTo::create(float duration, float scale) { return autoreleased(new ScaleTo(duration, scale, scale)); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return autoreleased(new ScaleTo(duration, scaleX, scaleY));
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}

void ScaleTo::update(float t) {
    if (target_) target_->setScale(startX_ + deltaX_ * t, startY_ + deltaY_ * t);
}

ScaleBy* ScaleBy::create(float duration, float scale) { return autoreleased(new ScaleBy(duration, scale, scale)); }

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    return autoreleased(new ScaleBy(duration, scaleX, scaleY));
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    deltaX_ = startX_ * endX_ - startX_;
    deltaY_ = startY_ * endY_ - startY_;
}

RotateTo* RotateTo::create(float duration, float degrees) { return autoreleased(new RotateTo(duration, degrees)); }

// Going from 350 to 10 gives a difference of -340, which becomes +20, so the node turns forward
// and ends at 370 rather than 10.
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = std::fmod(target->getRotation(), 360.0f);
    delta_ = end_ - start_;
    if (delta_ > 180) delta_ -= 360;
    if (delta_ < -180) delta_ += 360;
}

void RotateTo::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

RotateBy* RotateBy::create(float duration, float degrees) { return autoreleased(new RotateBy(duration, degrees)); }

// The angle is not reduced here, so a turn of 720 degrees makes two full rounds.
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

// --- Bezier ---

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    return autoreleased(new BezierBy(duration, config));
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void BezierBy::update(float t) {
    if (target_) target_->setPosition(start_ + bezierAt(config_, t));
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return autoreleased(new BezierTo(duration, config));
}

// Derives the relative points from absolute_, which stays unchanged, so a restart does not
// subtract a start position twice.
void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    config_ = {absolute_.endPosition - start_, absolute_.controlPoint1 - start_, absolute_.controlPoint2 - start_};
}

// --- opacity and colour ---

FadeIn* FadeIn::create(float duration) { return autoreleased(new FadeIn(duration)); }

// The opacity the node had before plays no part: it drops to 0 at t = 0.
void FadeIn::update(float t) {
    if (auto* c = rgba(target_)) c->setOpacity(toByte(255 * t));
}

FadeOut* FadeOut::create(float duration) { return autoreleased(new FadeOut(duration)); }

void FadeOut::update(float t) {
    if (auto* c = rgba(target_)) c->setOpacity(toByte(255 * (1 - t)));
}

FadeTo* FadeTo::create(float duration, std::uint8_t opacity) { return autoreleased(new FadeTo(duration, opacity)); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (auto* c = rgba(target)) from_ = c->getOpacity();
}

// The difference is a signed int, so fading down works: from 200 to 100 at t = 0.25 gives 175.
void FadeTo::update(float t) {
    if (auto* c = rgba(target_)) c->setOpacity(toByte(from_ + (to_ - from_) * t));
}

TintTo* TintTo::create(float duration, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return autoreleased(new TintTo(duration, {r, g, b}));
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (auto* c = rgba(target)) from_ = c->getColor();
}

void TintTo::update(float t) {
    if (auto* c = rgba(target_))
        c->setColor({toByte(from_.r + (to_.r - from_.r) * t), toByte(from_.g + (to_.g - from_.g) * t),
                     toByte(from_.b + (to_.b - from_.b) * t)});
}

TintBy* TintBy::create(float duration, short dr, short dg, short db) {
    return autoreleased(new TintBy(duration, dr, dg, db));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (auto* c = rgba(target)) from_ = c->getColor();
}

// Offsets may be negative, and a channel stops at its limit: 200 with an offset of 100 reaches 255
// before the action ends.
void TintBy::update(float t) {
    if (auto* c = rgba(target_))
        c->setColor({toByte(from_.r + dr_ * t), toByte(from_.g + dg_ * t), toByte(from_.b + db_ * t)});
}

}  // namespace engine
