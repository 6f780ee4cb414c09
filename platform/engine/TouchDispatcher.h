#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Ref.h"

namespace engine {

class Event;
class Touch;

// Receives touches one at a time (a "targeted" handler). Layers are touch
// delegates; so are the widgets built on them.
class TouchDelegate {
public:
    virtual ~TouchDelegate() = default;
    // Answers whether the delegate claims the touch: only a claimed touch
    // reaches its moved, ended and cancelled handlers.
    virtual bool ccTouchBegan(Touch* /*touch*/, Event* /*event*/) { return false; }
    virtual void ccTouchMoved(Touch* /*touch*/, Event* /*event*/) {}
    virtual void ccTouchEnded(Touch* /*touch*/, Event* /*event*/) {}
    virtual void ccTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}

    // The back key goes to registered delegates whose back-key switch is on.
    virtual bool isKeypadEnabled() const { return false; }
    // Answers whether the delegate handled the key.
    virtual bool keyBackClicked() { return false; }
};

// Delivers touches and the back key to targeted handlers.
//
// - Handlers are sorted by priority, lower first; equal priorities in order
//   of registration (a priority change keeps the registration rank).
// - A touch is offered in `began` to each handler in turn; a handler that
//   claims it sees its moved/ended/cancelled. A claiming handler that
//   swallows hides the touch from the handlers after it.
// - A handler added during a dispatch takes part from the next touch on. A
//   handler removed during a dispatch gets nothing more from that dispatch;
//   only the list itself changes after it, so iteration stays safe. A
//   priority change takes effect at once (for the next dispatch).
// - Nothing is delivered while dispatching is off (during a transition).
// - Back key: the handlers with the back key enabled, in priority order,
//   until one answers handled and swallows touches.
//
// A registered delegate that is a Ref is retained until it is removed.
class TouchDispatcher {
public:
    TouchDispatcher();
    ~TouchDispatcher();
    TouchDispatcher(const TouchDispatcher&) = delete;
    TouchDispatcher& operator=(const TouchDispatcher&) = delete;

    // Registering a delegate twice is ignored (logged).
    void addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(TouchDelegate* delegate);
    void removeAllDelegates();
    void setPriority(int priority, TouchDelegate* delegate);
    // Registered, counting what waits for the end of a dispatch.
    bool isRegistered(const TouchDelegate* delegate) const;
    // The delegate's priority, or `fallback` when it is not registered.
    int priorityOf(const TouchDelegate* delegate, int fallback = 0) const;
    std::size_t handlerCount() const { return handlers_.size(); }

    void setDispatchEvents(bool dispatch) { dispatchEvents_ = dispatch; }
    bool isDispatchEvents() const { return dispatchEvents_; }

    void touchesBegan(const std::vector<Touch*>& touches, Event* event);
    void touchesMoved(const std::vector<Touch*>& touches, Event* event);
    void touchesEnded(const std::vector<Touch*>& touches, Event* event);
    void touchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // Answers whether a handler took the key.
    bool dispatchKeyBackClicked();

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    struct Handler;
    struct Pending {
        enum Kind { Add, Remove, RemoveAll } kind;
        TouchDelegate* delegate;
        int priority;
        bool swallows;
    };

    void dispatch(Phase phase, const std::vector<Touch*>& touches, Event* event);
    void addNow(TouchDelegate* delegate, int priority, bool swallows);
    void removeNow(TouchDelegate* delegate);
    void sort();
    void applyPending();
    std::vector<std::shared_ptr<Handler>>::const_iterator find(const TouchDelegate* delegate) const;

    std::vector<std::shared_ptr<Handler>> handlers_;
    std::vector<Pending> pending_;
    std::uint64_t nextRank_ = 0;
    int locked_ = 0;
    bool dispatchEvents_ = true;
};

}  // namespace engine
