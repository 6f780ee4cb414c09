#pragma once

#include <functional>
#include <vector>

#include "engine/Callbacks.h"

namespace engine {
class Node;
class Touch;
}  // namespace engine

// The drag, glide and spring-back that every dragged list of the game shares.
// The list is its items, moved together by shifting each one; the screen
// keeps one scroller, tests its own touch area and buttons, and forwards its
// touch handlers and its glide tick here. The glide tick is the screen's own
// scheduled method, so the scheduler's view of it and the glide-running flag
// never disagree.
class ListScroller {
public:
    enum class Axis { Vertical, Horizontal };

    static constexpr float kGlideInterval = 0.015f;
    // The finger rested before lifting when the last move is older than this,
    // in ticks of a one-megahertz process clock.
    static constexpr double kRestTicks = 50'000;
    static constexpr double kClockTicksPerSecond = 1'000'000;
    // The single-precision number just above 2.5.
    static constexpr float kOvershootDivisor = 2.5000002f;
    static constexpr float kStopSpeed = 0.05f;
    static constexpr float kOutsideDamping = 0.6f;
    static constexpr float kInsideDamping = 0.9f;

    // `layer` owns the scroller and `glideTick` is its scheduled method that
    // calls tick().
    ListScroller(engine::Node* layer, engine::SEL_Schedule glideTick, Axis axis = Axis::Vertical);
    ~ListScroller();
    ListScroller(const ListScroller&) = delete;
    ListScroller& operator=(const ListScroller&) = delete;

    // The band the list must fill, in the layer's coordinates: top and bottom
    // of a vertical list, left and right of a horizontal one.
    void setBounds(float leading, float trailing);
    // A screen whose tabs scroll along different axes switches the axis
    // with the tab; the velocity stays.
    void setAxis(Axis axis) { axis_ = axis; }
    Axis axis() const { return axis_; }
    // The damping while the list covers its band (kInsideDamping unless a
    // screen says otherwise).
    void setInsideDamping(float damping) { insideDamping_ = damping; }
    // The rows, leading first; retained. Clearing keeps the velocity.
    void setItems(const std::vector<engine::Node*>& items);
    void clearItems();
    const std::vector<engine::Node*>& items() const { return items_; }

    // A touch began in the touch area. Answers whether a button under the
    // finger may be shown pressed (not when it stopped a glide).
    bool touchBegan();
    // The finger moved in the touch area: the rows follow it one to one.
    void touchMoved(const engine::Touch* touch);
    // The finger lifted. Answers whether it was a tap that should press a
    // button; the caller then acts and runs touchCancelled().
    bool touchEnded();
    // Also the last step of touch end: the glide starts again.
    void touchCancelled();
    // One glide step.
    void tick();

    // The list's trailing end measured by the screen instead of the last
    // item (a list whose end hangs below its items); empty: the last item.
    void setTrailingEdge(std::function<float()> edge) { trailingEdgeOf_ = std::move(edge); }
    // A touch that begins forgets an earlier drag (screens that tell taps
    // apart from drags per touch).
    void clearDragged() { dragged_ = false; }

    void startGlide();
    void stopGlide();

    bool isGliding() const { return gliding_; }
    bool isDragged() const { return dragged_; }
    bool isInterrupted() const { return interrupted_; }
    float velocity() const { return velocity_; }
    void setVelocity(float velocity) { velocity_ = velocity; }

    // The list's ends as the rows stand now, along the axis.
    float leadingEdge() const;
    float trailingEdge() const;

private:
    void moveItems(float delta);

    engine::Node* layer_;
    engine::SEL_Schedule glideTick_;
    Axis axis_;
    std::vector<engine::Node*> items_;
    float leadingBound_ = 0;
    float trailingBound_ = 0;
    float velocity_ = 0;
    float insideDamping_ = kInsideDamping;
    bool gliding_ = false;
    bool dragged_ = false;
    bool interrupted_ = false;
    double lastMoveTicks_ = 0;
    std::function<float()> trailingEdgeOf_;
};
