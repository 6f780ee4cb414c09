/*
 * Moves a row of nodes along one axis by drag, by a fading glide and by a pull back to the bounds.
 * A touch stops the glide and zeroes the velocity, each move sets it to the latest finger step,
 * and the end of the touch restarts the glide, whose ticks slow it down and stop it. The dragged
 * and interrupted flags last across these calls, which lets touchEnded tell a tap from a drag or a
 * caught glide.
 */
#include "ui/ListScroller.h"

#include "engine/Node.h"
#include "engine/Platform.h"
#include "engine/Touch.h"

namespace {

double processTicks() { return engine::platform::processSeconds() * ListScroller::kClockTicksPerSecond; }

// The anchor as it places the node: none for a node that ignores it.
engine::Point placingAnchor(const engine::Node* node) {
    return node->isIgnoreAnchorPointForPosition() ? engine::Point{0, 0} : node->getAnchorPoint();
}

}  // namespace

ListScroller::ListScroller(engine::Node* layer, engine::SEL_Schedule glideTick, Axis axis)
    : layer_(layer), glideTick_(glideTick), axis_(axis) {}

ListScroller::~ListScroller() { clearItems(); }

void ListScroller::setBounds(float leading, float trailing) {
    leadingBound_ = leading;
    trailingBound_ = trailing;
}

void ListScroller::setItems(const std::vector<engine::Node*>& items) {
    // The new nodes are retained before the old ones are released, so a node present in both lists
    // keeps at least one reference throughout.
    for (engine::Node* item : items)
        if (item) item->retain();
    clearItems();
    for (engine::Node* item : items)
        if (item) items_.push_back(item);
}

void ListScroller::clearItems() {
    for (engine::Node* item : items_) item->release();
    items_.clear();
    interrupted_ = false;
}

void ListScroller::startGlide() {
    if (layer_ && glideTick_) layer_->schedule(glideTick_, kGlideInterval);
    gliding_ = true;
}

void ListScroller::stopGlide() {
    if (layer_ && glideTick_) layer_->unschedule(glideTick_);
    gliding_ = false;
}

bool ListScroller::touchBegan() {
    // Has to be read before stopGlide clears the flag. The mark then holds until touchCancelled or
    // clearItems.
    if (gliding_) interrupted_ = true;
    velocity_ = 0;
    stopGlide();
    return !interrupted_;
}

void ListScroller::touchMoved(const engine::Touch* touch) {
    lastMoveTicks_ = processTicks();
    const engine::Point now = touch->getLocation();
    const engine::Point before = touch->getPreviousLocation();
    velocity_ = axis_ == Axis::Vertical ? now.y - before.y : now.x - before.x;
    moveItems(velocity_);
    dragged_ = true;
}

bool ListScroller::touchEnded() {
    // A last move 60,000 ticks old, 0.06 seconds, drops the velocity, so the glide that follows
    // can only spring back.
    if (processTicks() - lastMoveTicks_ > kRestTicks) velocity_ = 0;
    return !dragged_ && !interrupted_;
}

void ListScroller::touchCancelled() {
    interrupted_ = false;
    stopGlide();
    startGlide();
}

// Needs at least one item; tick checks that first. A vertical item at y 100, 40 high, unscaled and
// anchored at 0.5, has its leading edge at 120.
float ListScroller::leadingEdge() const {
    const engine::Node* first = items_.front();
    const engine::Size size = first->getContentSize();
    const engine::Point anchor = placingAnchor(first);
    if (axis_ == Axis::Vertical) return first->getPositionY() + size.height * first->getScaleY() * (1 - anchor.y);
    return first->getPositionX() - size.width * first->getScaleX() * anchor.x;
}

float ListScroller::trailingEdge() const {
    if (trailingEdgeOf_) return trailingEdgeOf_();
    const engine::Node* last = items_.back();
    const engine::Size size = last->getContentSize();
    const engine::Point anchor = placingAnchor(last);
    if (axis_ == Axis::Vertical) return last->getPositionY() - size.height * last->getScaleY() * anchor.y;
    return last->getPositionX() + size.width * last->getScaleX() * (1 - anchor.x);
}

void ListScroller::tick() {
    if (items_.empty()) {
        stopGlide();
        dragged_ = false;
        return;
    }
    // Worked in a frame where the leading end is the higher one: up for a
    // vertical list, left for a horizontal one.
    const float sign = axis_ == Axis::Vertical ? 1.0f : -1.0f;
    const float e1 = sign * leadingEdge();
    const float e2 = sign * trailingEdge();
    const float b1 = sign * leadingBound_;
    const float b2 = sign * trailingBound_;
    const float v = sign * velocity_;

    float overshoot = 0;
    float outward = 0;
    if (e1 < b1) {
        overshoot = (b1 - e1) / kOvershootDivisor;
        outward = -1;
    } else if (e1 - e2 < b1 - b2) {
        // A list shorter than its band is drawn back to the leading bound, whatever its trailing
        // end does.
        overshoot = (b1 - e1) / kOvershootDivisor;
        outward = 1;
    } else if (e2 > b2) {
        overshoot = (b2 - e2) / kOvershootDivisor;
        outward = 1;
    }

    float next = v;
    float damping = insideDamping_;
    if (outward != 0) {
        const float braked = v + overshoot;
        // Outward motion is braked: a speed of 30 with an overshoot of -20 leaves 10. Once the sum
        // is zero or points inward, the overshoot alone becomes the speed, so the old velocity
        // adds nothing to the return.
        next = braked != 0 && (braked > 0) == (outward > 0) ? braked : overshoot;
        damping = kOutsideDamping;
    }
    velocity_ = sign * next;
    // The speed is tested before damping, and the step below still shifts the items once after the
    // glide has stopped.
    if (velocity_ > -kStopSpeed && velocity_ < kStopSpeed) {
        stopGlide();
        dragged_ = false;
    }
    velocity_ *= damping;
    moveItems(velocity_);
}

void ListScroller::moveItems(float delta) {
    for (engine::Node* item : items_) {
        if (axis_ == Axis::Vertical) item->setPositionY(item->getPositionY() + delta);
        else item->setPositionX(item->getPositionX() + delta);
    }
}
