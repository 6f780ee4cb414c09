/*
 * Implements the scene tree: child ownership and z-order, cached transforms, entering and leaving
 * the stage, and drawing, with timers and actions handed to the director's scheduler and action
 * manager. Adding a child retains it, sorts it in and, when the parent is on stage, enters it at
 * once; removal runs the exit hooks and cleanup first and unlinks last. Geometry setters only
 * store values and mark the matrix dirty, and the next read of the transform rebuilds it. The
 * paused flag ties stage and timers together: it goes along with each new timer or action, so one
 * started off stage waits for onEnter.
 */
#include "Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <typeinfo>

#include "Action.h"
#include "ActionManager.h"
#include "Director.h"
#include "Platform.h"
#include "Renderer.h"
#include "Scheduler.h"
#include "Touch.h"

namespace engine {
namespace {

Scheduler& scheduler() { return *Director::sharedDirector()->getScheduler(); }
ActionManager& actions() { return *Director::sharedDirector()->getActionManager(); }

// Children walked by the stage hooks: a retained copy, so a hook may add or
// remove siblings. Every node that enters, leaves or is cleaned up makes one;
// the usual few children stay on the stack.
class ChildSnapshot {
public:
    // Up to 16 children fit the inline array, which items_ already points to; the 17th moves the
    // whole copy to the heap.
    explicit ChildSnapshot(const std::vector<Node*>& children) : size_(children.size()) {
        if (size_ > kInline) {
            heap_ = std::make_unique<Node*[]>(size_);
            items_ = heap_.get();
        }
        std::copy(children.begin(), children.end(), items_);
        for (Node* child : *this) child->retain();
    }
    ~ChildSnapshot() {
        for (Node* child : *this) child->release();
    }
    // A copy would point into the other object's inline array and release the same children a
    // second time.
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;

    Node** begin() { return items_; }
    Node** end() { return items_ + size_; }

private:
    static constexpr std::size_t kInline = 16;
    Node* inline_[kInline];
    std::unique_ptr<Node*[]> heap_;
    Node** items_ = inline_;
    std::size_t size_;
};

}  // namespace

// The creating reference goes to the pool, so the caller must retain the node or add it to a
// parent to keep it.
Node* Node::create() {
    Node* node = new Node();
    node->autorelease();
    return node;
}

Node::Node() = default;

Node::~Node() {
    // Timers do not retain their targets; forget ours. (Actions retain their
    // target, so there are none left by now.)
    Director* director = Director::sharedDirector();
    director->getScheduler()->unscheduleAllForTarget(this);
    director->getActionManager()->removeAllActionsFromTarget(this);
    // A child may outlive this node when someone else holds it, so its parent link is cleared
    // before the release. No exit hooks run here.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    releaseAndNull(userObject_);
}

// --- tree ---

void Node::addChild(Node* child) { addChild(child, child ? child->zOrder_ : 0); }

// The shorter overloads keep the child's own z and tag and end in the three-argument one, which
// also deals with a null child.
void Node::addChild(Node* child, int zOrder) { addChild(child, zOrder, child ? child->tag_ : kInvalidTag); }

void Node::addChild(Node* child, int zOrder, int tag) {
    if (!child) {
        platform::log(platform::LogLevel::Warn, "Node", "addChild: null child ignored");
        return;
    }
    // A child is never moved from one parent to another implicitly: it has to be removed from the
    // old one first.
    if (child->parent_ || child == this) {
        platform::log(platform::LogLevel::Error, "Node", "addChild: the child already has a parent");
        return;
    }
    // This reference belongs to children_; detachChild or the destructor gives it back.
    child->retain();
    child->tag_ = tag;
    child->parent_ = this;
    insertChild(child, zOrder);
    // Runs after the child is linked and sorted in, so its hooks already see their parent. Under a
    // parent that is off stage, the child waits for the parent's own onEnter.
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::insertChild(Node* child, int zOrder) {
    child->zOrder_ = zOrder;
    // Most parents get several children; skip the first regrowths.
    if (children_.capacity() == 0) children_.reserve(4);
    // upper_bound lands behind the equals: with z values 0, 0, 1, a new 0 goes to index 2, which
    // keeps order of arrival.
    auto at = std::upper_bound(children_.begin(), children_.end(), zOrder,
                               [](int z, const Node* n) { return z < n->zOrder_; });
    children_.insert(at, child);
}

std::vector<Node*>::iterator Node::findChild(const Node* child) {
    // Children are sorted by z: look among those of the child's z first,
    // from both ends, as the oldest or the newest of many equals (a whole
    // board's banners) is the one usually asked for.
    struct ByZ {
        // equal_range compares in both directions, node with z and z with node, hence two
        // overloads.
        bool operator()(const Node* n, int z) const { return n->zOrder_ < z; }
        bool operator()(int z, const Node* n) const { return z < n->zOrder_; }
    };
    auto [lo, hi] = std::equal_range(children_.begin(), children_.end(), child->zOrder_, ByZ{});
    // Four equals a, b, c, d are tried in the order a, d, b, c. The break stops an odd count from
    // testing its middle one twice.
    while (lo != hi) {
        if (*lo == child) return lo;
        if (++lo == hi) break;
        if (*--hi == child) return hi;
    }
    // The full scan covers a child not found among its equals, and gives end() when it is absent,
    // which callers test for.
    return std::find(children_.begin(), children_.end(), child);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // Keeps the child alive through its hooks and past the release below, even if the list held
    // the last other reference.
    RefPtr<Node> keep(child);
    if (running_ && child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Runs for a child off stage too, whose paused timers and actions would otherwise be kept.
    if (cleanup) child->cleanup();
    // The hooks may have moved the child already.
    if (child->parent_ != this) return;
    // Looked up only now, because hooks may have added or removed siblings and an earlier iterator
    // would be invalid.
    auto it = findChild(child);
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

// The snapshot lives for the whole loop. Children that a hook has already taken away are skipped,
// and those a hook adds meanwhile stay.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    for (Node* child : ChildSnapshot(children_)) {
        if (child->parent_ == this) detachChild(child, cleanup);
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (!parent_) return;
    // Hand one reference to the pool: a node removing itself from its own
    // callback keeps existing until the frame ends.
    retain();
    autorelease();
    parent_->removeChild(this, cleanup);
}

void Node::reorderChild(Node* child, int zOrder) {
    if (!child || child->parent_ != this) return;
    // The search uses the child's old z, so it must come before insertChild stores the new one.
    auto it = findChild(child);
    if (it == children_.end()) return;
    // Already the last among its equals: taking it out and back is a no-op.
    const auto next = std::next(it);
    // With a and b both at z 0, setting b to 0 changes nothing, while setting a to 0 moves it
    // behind b.
    if (child->zOrder_ == zOrder && (next == children_.end() || (*next)->zOrder_ > zOrder)) return;
    children_.erase(it);
    insertChild(child, zOrder);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

void Node::setZOrder(int zOrder) {
    if (parent_) parent_->reorderChild(this, zOrder);
    else zOrder_ = zOrder;
}

void Node::setUserObject(Ref* object) { assignRetained(userObject_, object); }

// --- geometry ---

void Node::setPosition(const Point& position) {
    position_ = position;
    markTransformDirty();
}

void Node::setAnchorPoint(const Point& anchor) {
    anchorPoint_ = anchor;
    // Derived from size and anchor, so setContentSize recomputes it too and the two may be set in
    // either order. A 100x50 node with anchor (0.5, 0.5) gets (50, 25).
    anchorInPoints_ = {contentSize_.width * anchor.x, contentSize_.height * anchor.y};
    markTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    ignoreAnchor_ = ignore;
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    anchorInPoints_ = {size.width * anchorPoint_.x, size.height * anchorPoint_.y};
    markTransformDirty();
}

void Node::setScaleX(float scale) {
    scaleX_ = scale;
    markTransformDirty();
}

void Node::setScaleY(float scale) {
    scaleY_ = scale;
    markTransformDirty();
}

void Node::setScale(float scale) {
    scaleX_ = scaleY_ = scale;
    markTransformDirty();
}

// Goes through the virtual per-axis setters, so their overrides see it; the one-argument setScale
// writes both fields directly.
void Node::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Node::setRotation(float degreesClockwise) {
    rotation_ = degreesClockwise;
    markTransformDirty();
}

Rect Node::boundingBox() const { return nodeToParentTransform().applyToRect(Rect(Point(), contentSize_)); }

const AffineTransform& Node::nodeToParentTransform() const {
    if (transformDirty_) {
        // p' = R * S * (p - anchor) + position (+ anchor when it is ignored).
        float radians = -rotation_ * std::numbers::pi_v<float> / 180.0f;
        float c = rotation_ == 0 ? 1.0f : std::cos(radians);
        float s = rotation_ == 0 ? 0.0f : std::sin(radians);
        float x = position_.x, y = position_.y;
        if (ignoreAnchor_) {
            x += anchorInPoints_.x;
            y += anchorInPoints_.y;
        }
        // Moves the origin so that the anchor lands on the position. A 100x50 node with centred
        // anchor, scale 2 and position (200, 100) gives ax 100 and ay 50, so its corner goes to
        // (100, 50), and the anchor (50, 25), doubled, comes back to (200, 100).
        float ax = anchorInPoints_.x * scaleX_, ay = anchorInPoints_.y * scaleY_;
        x -= c * ax - s * ay;
        y -= s * ax + c * ay;
        transform_ = {c * scaleX_, s * scaleX_, -s * scaleY_, c * scaleY_, x, y};
        transformDirty_ = false;
    }
    return transform_;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    // Applied from the node outwards, and the order matters. The product is not cached, so each
    // call walks up to the root.
    for (const Node* p = parent_; p; p = p->parent_) t = t.concat(p->nodeToParentTransform());
    return t;
}

AffineTransform Node::worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }

Point Node::convertToNodeSpace(const Point& worldPoint) const { return worldToNodeTransform().apply(worldPoint); }

Point Node::convertToWorldSpace(const Point& nodePoint) const { return nodeToWorldTransform().apply(nodePoint); }

// With the anchor at (50, 25), a world point that falls on (70, 30) in node space comes out as
// (20, 5).
Point Node::convertToNodeSpaceAR(const Point& worldPoint) const {
    return convertToNodeSpace(worldPoint) - anchorInPoints_;
}

Point Node::convertToWorldSpaceAR(const Point& nodePoint) const {
    return convertToWorldSpace(nodePoint + anchorInPoints_);
}

Point Node::convertTouchToNodeSpace(const Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

Point Node::convertTouchToNodeSpaceAR(const Touch* touch) const { return convertToNodeSpaceAR(touch->getLocation()); }

// --- stage ---

void Node::onEnter() {
    // Set before the children are walked: a child that a hook adds to this node meanwhile is
    // entered by addChild, and the running_ test below keeps a child from entering twice.
    running_ = true;
    resumeSchedulerAndActions();
    for (Node* child : ChildSnapshot(children_))
        if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    for (Node* child : ChildSnapshot(children_))
        if (child->parent_ == this) child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    for (Node* child : ChildSnapshot(children_))
        if (child->parent_ == this) child->onExitTransitionDidStart();
}

void Node::onExit() {
    pauseSchedulerAndActions();
    // Cleared before the children leave, so a child added by one of their hooks is not entered on
    // a parent that is leaving.
    running_ = false;
    for (Node* child : ChildSnapshot(children_))
        if (child->parent_ == this && child->running_) child->onExit();
}

// The children stay attached, and the node can take new actions and timers afterwards.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    for (Node* child : ChildSnapshot(children_)) child->cleanup();
}

// --- actions ---

Action* Node::runAction(Action* action) {
    // A null action is ignored and returned as it came.
    if (action) actions().addAction(action, this, paused_);
    return action;
}

void Node::stopAllActions() { actions().removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { actions().removeAction(action); }

void Node::stopActionByTag(int tag) { actions().removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return actions().getActionByTag(tag, this); }

unsigned Node::numberOfRunningActions() const { return actions().numberOfRunningActionsInTarget(this); }

// --- timers ---

void Node::schedule(SEL_Schedule selector) { schedule(selector, 0.0f); }

void Node::schedule(SEL_Schedule selector, float interval) { schedule(selector, interval, kRepeatForever, 0.0f); }

void Node::schedule(SEL_Schedule selector, float interval, unsigned repeat, float delay) {
    scheduler().scheduleSelector(selector, this, interval, repeat, delay, paused_);
}

// Repeat 0 means a single call, as the count is repeat + 1.
void Node::scheduleOnce(SEL_Schedule selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void Node::unschedule(SEL_Schedule selector) { scheduler().unscheduleSelector(selector, this); }

bool Node::isScheduled(SEL_Schedule selector) const { return scheduler().isScheduled(selector, this); }

void Node::scheduleUpdateWithPriority(int priority) { scheduler().scheduleUpdateForTarget(this, priority, paused_); }

void Node::unscheduleUpdate() { scheduler().unscheduleUpdateForTarget(this); }

void Node::unscheduleAllSelectors() { scheduler().unscheduleAllForTarget(this); }

// The flag is kept beside the two managers because later schedule and runAction calls pass it on.
// A pause made by hand before the node enters is undone by onEnter.
void Node::pauseSchedulerAndActions() {
    paused_ = true;
    scheduler().pauseTarget(this);
    actions().pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    paused_ = false;
    scheduler().resumeTarget(this);
    actions().resumeTarget(this);
}

// --- drawing ---

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    // Hides the whole subtree, but leaves timers and actions alone.
    if (!visible_) return;
    AffineTransform world = nodeToParentTransform().concat(parentToWorld);
    std::size_t i = 0;
    // Relies on the z sorting: with children at -1, 0 and 2, this loop draws the first and stops,
    // the node draws itself, and the next loop continues from the same index.
    for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i) children_[i]->visit(renderer, world);
    draw(renderer, world);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world);
}

void Node::visit() { visit(*Director::sharedDirector()->getRenderer(), AffineTransform::identity()); }

std::string Node::describe() const {
    // Reused for the scale and rotation pieces, since line holds its own copy by then; snprintf
    // cuts a text that is too long.
    char text[160];
    std::snprintf(text, sizeof text, "tag=%d pos=(%g,%g) size=(%gx%g)", tag_, position_.x, position_.y,
                  contentSize_.width, contentSize_.height);
    std::string line = text;
    if (zOrder_ != 0) line += " z=" + std::to_string(zOrder_);
    if (scaleX_ != 1 || scaleY_ != 1) {
        std::snprintf(text, sizeof text, " scale=(%g,%g)", scaleX_, scaleY_);
        line += text;
    }
    if (rotation_ != 0) {
        std::snprintf(text, sizeof text, " rot=%g", rotation_);
        line += text;
    }
    if (!visible_) line += " hidden";
    return line;
}

std::string Node::typeName() const {
    // Node is polymorphic, so typeid on *this names the actual derived class.
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The result is allocated with malloc, hence the free after it has been copied into name. On
    // failure the mangled name serves instead.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // Searching backwards from position 0 tests the prefix alone; 8 is its length, so
    // "engine::Layer" becomes "Layer".
    if (name.rfind("engine::", 0) == 0) name.erase(0, 8);
    return name;
}

}  // namespace engine
