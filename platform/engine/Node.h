#pragma once

#include <string>
#include <vector>

#include "Callbacks.h"
#include "Geometry.h"
#include "Ref.h"

namespace engine {

class Action;
class RGBAProtocol;
class Renderer;
class Touch;

// Repeat count of a timer that never stops (Scheduler, Node::schedule).
inline constexpr unsigned kRepeatForever = 0xfffffffeu;

// The usual `create()` of a node kind: new, init, autorelease; null when init fails.
#define ENGINE_CREATE_FUNC(Type)   \
    static Type* create() {        \
        Type* object = new Type(); \
        if (object->init()) {      \
            object->autorelease(); \
            return object;         \
        }                          \
        delete object;             \
        return nullptr;            \
    }

// A node of the scene graph.
//
// Children are kept sorted by z-order, equal z in order of arrival (a
// reordered child arrives anew). A node is "running" while it is on stage:
// between onEnter and onExit. A node off stage has its timers and actions
// paused; onEnter resumes them and onExit pauses them again. Removal with
// cleanup stops the actions and timers of the node and its descendants;
// without cleanup they are kept (paused) for when the node comes back.
//
// Transforms: the node's origin is its bottom-left corner; the anchor point
// (fractions of the content size) is the point that sits at the position,
// unless the anchor is ignored for positioning, in which case the origin sits
// at the position. Rotation is in degrees, clockwise.
class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    static Node* create();
    Node();
    ~Node() override;

    virtual bool init() { return true; }

    // --- tree ---
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int zOrder);
    virtual void addChild(Node* child, int zOrder, int tag);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    // Removing oneself is safe, also from one's own callback: the node is kept
    // alive until the end of the frame.
    void removeFromParentAndCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void reorderChild(Node* child, int zOrder);

    Node* getChildByTag(int tag) const;  // the first child with that tag
    const std::vector<Node*>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }

    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    int getZOrder() const { return zOrder_; }
    void setZOrder(int zOrder);  // reorders within the parent

    void* getUserData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }
    Ref* getUserObject() const { return userObject_; }
    void setUserObject(Ref* object);  // retained

    // --- geometry ---
    const Point& getPosition() const { return position_; }
    virtual void setPosition(const Point& position);
    void setPosition(float x, float y) { setPosition(Point(x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Point(x, position_.y)); }
    void setPositionY(float y) { setPosition(Point(position_.x, y)); }

    const Point& getAnchorPoint() const { return anchorPoint_; }
    virtual void setAnchorPoint(const Point& anchor);
    const Point& getAnchorPointInPoints() const { return anchorInPoints_; }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
    virtual void ignoreAnchorPointForPosition(bool ignore);

    const Size& getContentSize() const { return contentSize_; }
    virtual void setContentSize(const Size& size);

    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    float getScale() const { return scaleX_; }  // the x scale when they differ
    virtual void setScaleX(float scale);
    virtual void setScaleY(float scale);
    virtual void setScale(float scale);
    void setScale(float scaleX, float scaleY);

    float getRotation() const { return rotation_; }
    virtual void setRotation(float degreesClockwise);

    bool isVisible() const { return visible_; }
    virtual void setVisible(bool visible) { visible_ = visible; }

    // The content rectangle in the parent's space.
    Rect boundingBox() const;
    Rect getBoundingBox() const { return boundingBox(); }

    const AffineTransform& nodeToParentTransform() const;
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const;
    AffineTransform parentToNodeTransform() const { return nodeToParentTransform().inverted(); }
    Point convertToNodeSpace(const Point& worldPoint) const;
    Point convertToWorldSpace(const Point& nodePoint) const;
    // The same, measured from the anchor point instead of the origin.
    Point convertToNodeSpaceAR(const Point& worldPoint) const;
    Point convertToWorldSpaceAR(const Point& nodePoint) const;
    // The touch's location (GL design points) in this node's space.
    Point convertTouchToNodeSpace(const Touch* touch) const;
    Point convertTouchToNodeSpaceAR(const Touch* touch) const;

    // --- stage ---
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops the actions and timers of this node and its descendants.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // --- actions ---
    Action* runAction(Action* action);  // returns the action
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);  // the first with that tag
    Action* getActionByTag(int tag) const;
    unsigned numberOfRunningActions() const;
    unsigned getNumberOfRunningActions() const { return numberOfRunningActions(); }

    // --- timers ---
    // Every frame (interval 0), or every `interval` seconds, `repeat` + 1
    // times (kRepeatForever: until unscheduled), the first call after
    // `delay`. Scheduling a selector that is already scheduled only changes
    // its interval.
    virtual void schedule(SEL_Schedule selector);
    virtual void schedule(SEL_Schedule selector, float interval);
    virtual void schedule(SEL_Schedule selector, float interval, unsigned repeat, float delay);
    // One call after `delay` (0: on the next frame).
    void scheduleOnce(SEL_Schedule selector, float delay);
    virtual void unschedule(SEL_Schedule selector);
    bool isScheduled(SEL_Schedule selector) const;
    // update(dt) every frame, lower priorities first.
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void unscheduleAllSelectors();  // timers and the update
    virtual void update(float /*dt*/) {}

    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();
    // Whether this node's timers and actions are paused (always while off stage).
    bool isSchedulerAndActionsPaused() const { return paused_; }

    // --- drawing ---
    // Draws the node, children below z 0 first, then itself, then the rest;
    // nothing when invisible.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld);
    void visit(Renderer& renderer) { visit(renderer, AffineTransform::identity()); }
    // With the director's renderer, from the world's origin: what a render
    // texture pass does between begin() and end().
    void visit();
    virtual void draw(Renderer& /*renderer*/, const AffineTransform& /*nodeToWorld*/) {}

    // One line about the node for the test harness's tree dump: tag,
    // position, size, then z, scale and rotation when not the default, and
    // "hidden". Kinds with text or a picture append them.
    virtual std::string describe() const;
    // The node's class name without the engine's namespace ("Layer", "BattleScene").
    std::string typeName() const;

    // The node's opacity and colour, null for a kind without them: what a
    // dynamic_cast to RGBAProtocol finds, without its cost at every colour
    // change and every child added.
    virtual RGBAProtocol* asRGBA() { return nullptr; }
    virtual const RGBAProtocol* asRGBA() const { return nullptr; }

protected:
    void markTransformDirty() { transformDirty_ = true; }

private:
    void insertChild(Node* child, int zOrder);
    std::vector<Node*>::iterator findChild(const Node* child);
    void detachChild(Node* child, bool cleanup);

    Node* parent_ = nullptr;
    std::vector<Node*> children_;  // retained
    int tag_ = kInvalidTag;
    int zOrder_ = 0;
    void* userData_ = nullptr;
    Ref* userObject_ = nullptr;

    Point position_;
    Point anchorPoint_;
    Point anchorInPoints_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchor_ = false;
    bool visible_ = true;
    mutable bool transformDirty_ = true;
    mutable AffineTransform transform_;

    bool running_ = false;
    bool paused_ = true;  // timers and actions; true while off stage
};

}  // namespace engine
