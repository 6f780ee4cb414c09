/*
 * Offers each touch to the registered handlers in order and remembers who claimed it, so later
 * phases go only to claimants. While locked_ is above zero, additions and removals are queued in
 * pending_, and the outermost dispatch applies them when it ends. Each dispatch walks its own copy
 * of the handler list, so callbacks may register, remove or reprioritise delegates freely.
 */
#include "TouchDispatcher.h"

#include <algorithm>

#include "Platform.h"
#include "Touch.h"

namespace engine {

// One registration. It is shared between handlers_ and the copies taken by running dispatches, so
// a flag set here is seen by both.
struct TouchDispatcher::Handler {
    TouchDelegate* delegate;
    RefPtr<Ref> keep;  // the delegate, when it is a Ref
    int priority;
    bool swallows;
    std::uint64_t rank;
    // Touches this handler accepted in the began phase, retained until they end or are cancelled.
    // They are matched by pointer, not by touch id, so the same Touch object must be passed in
    // every phase.
    std::vector<RefPtr<Touch>> claimed;
    // Removed during the dispatch under way: skipped for the rest of it.
    bool leaving = false;

    bool claims(const Touch* touch) const {
        return std::any_of(claimed.begin(), claimed.end(), [&](const RefPtr<Touch>& t) { return t.get() == touch; });
    }
    void unclaim(const Touch* touch) {
        std::erase_if(claimed, [&](const RefPtr<Touch>& t) { return t.get() == touch; });
    }
};

TouchDispatcher::TouchDispatcher() = default;
TouchDispatcher::~TouchDispatcher() = default;

auto TouchDispatcher::find(const TouchDelegate* delegate) const
    -> std::vector<std::shared_ptr<Handler>>::const_iterator {
    return std::find_if(handlers_.begin(), handlers_.end(),
                        [&](const std::shared_ptr<Handler>& h) { return h->delegate == delegate; });
}

void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches) {
    if (!delegate) return;
    if (locked_) {
        pending_.push_back({Pending::Add, delegate, priority, swallowsTouches});
        return;
    }
    addNow(delegate, priority, swallowsTouches);
}

void TouchDispatcher::addNow(TouchDelegate* delegate, int priority, bool swallows) {
    // A second registration changes nothing: the first priority and swallow setting stay.
    if (find(delegate) != handlers_.end()) {
        platform::log(platform::LogLevel::Warn, "TouchDispatcher", "delegate already registered");
        return;
    }
    auto handler = std::make_shared<Handler>();
    handler->delegate = delegate;
    // The cast gives null for a delegate that is not a Ref; such a delegate must outlive its
    // registration by other means.
    handler->keep = dynamic_cast<Ref*>(delegate);
    handler->priority = priority;
    handler->swallows = swallows;
    // Ranks only grow, so a delegate removed and added again goes behind others of equal priority.
    handler->rank = nextRank_++;
    handlers_.push_back(std::move(handler));
    sort();
}

void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
    if (!delegate) return;
    if (locked_) {
        pending_.push_back({Pending::Remove, delegate, 0, false});
        // The running dispatch holds the same Handler in its copy, so the flag silences it at once
        // although the list changes later.
        if (auto it = find(delegate); it != handlers_.end()) (*it)->leaving = true;
        return;
    }
    removeNow(delegate);
}

void TouchDispatcher::removeNow(TouchDelegate* delegate) {
    auto it = find(delegate);
    if (it == handlers_.end()) return;
    // Dropping the last reference may destroy the delegate, whose destructor could call back into
    // this dispatcher.
    std::shared_ptr<Handler> gone = *it;  // released after the list is consistent
    handlers_.erase(it);
}

void TouchDispatcher::removeAllDelegates() {
    if (locked_) {
        pending_.push_back({Pending::RemoveAll, nullptr, 0, false});
        for (const auto& h : handlers_) h->leaving = true;
        return;
    }
    std::vector<std::shared_ptr<Handler>> gone;
    gone.swap(handlers_);
    pending_.clear();
}

void TouchDispatcher::setPriority(int priority, TouchDelegate* delegate) {
    // An addition still waiting in the queue takes the new priority too.
    for (Pending& p : pending_)
        if (p.kind == Pending::Add && p.delegate == delegate) p.priority = priority;
    auto it = find(delegate);
    if (it == handlers_.end()) return;
    (*it)->priority = priority;
    // Allowed even during a dispatch, because that walks a copy of the list.
    sort();
}

bool TouchDispatcher::isRegistered(const TouchDelegate* delegate) const {
    bool registered = find(delegate) != handlers_.end();
    // Replays the queue in order over the current state, so the last matching operation decides: a
    // registered delegate with Remove then Add queued counts as registered.
    for (const Pending& p : pending_) {
        if (p.kind == Pending::RemoveAll || p.delegate == delegate) registered = p.kind == Pending::Add;
    }
    return registered;
}

int TouchDispatcher::priorityOf(const TouchDelegate* delegate, int fallback) const {
    auto it = find(delegate);
    return it == handlers_.end() ? fallback : (*it)->priority;
}

void TouchDispatcher::sort() {
    // Ranks are distinct, so no two handlers tie and an unstable sort is enough. Priority/rank
    // pairs 0/5, -1/9, 0/2 become -1/9, 0/2, 0/5.
    std::sort(handlers_.begin(), handlers_.end(), [](const auto& a, const auto& b) {
        return a->priority != b->priority ? a->priority < b->priority : a->rank < b->rank;
    });
}

void TouchDispatcher::applyPending() {
    std::vector<Pending> ops;
    // Taken out first, so anything queued while these run cannot disturb the loop.
    ops.swap(pending_);
    for (const Pending& p : ops) {
        switch (p.kind) {
            case Pending::Add: addNow(p.delegate, p.priority, p.swallows); break;
            case Pending::Remove: removeNow(p.delegate); break;
            case Pending::RemoveAll: {
                // Empties the list before the handlers, and perhaps their delegates, are
                // destroyed.
                std::vector<std::shared_ptr<Handler>> gone;
                gone.swap(handlers_);
                break;
            }
        }
    }
}

void TouchDispatcher::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    dispatch(Phase::Began, touches, event);
}
void TouchDispatcher::touchesMoved(const std::vector<Touch*>& touches, Event* event) {
    dispatch(Phase::Moved, touches, event);
}
void TouchDispatcher::touchesEnded(const std::vector<Touch*>& touches, Event* event) {
    dispatch(Phase::Ended, touches, event);
}
void TouchDispatcher::touchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    dispatch(Phase::Cancelled, touches, event);
}

void TouchDispatcher::dispatch(Phase phase, const std::vector<Touch*>& touches, Event* event) {
    if (!dispatchEvents_) return;
    // A counter rather than a flag, since a callback may start a dispatch of its own; only the
    // return to zero applies the queue.
    ++locked_;
    // The handlers in force when the dispatch starts; they stay alive through it.
    const std::vector<std::shared_ptr<Handler>> handlers = handlers_;
    for (Touch* touch : touches) {
        // Keeps the touch alive even if a callback drops the last outside reference.
        RefPtr<Touch> keepTouch(touch);
        for (const auto& h : handlers) {
            if (h->leaving) continue;
            if (phase == Phase::Began) {
                if (!h->delegate->ccTouchBegan(touch, event)) continue;
                h->claimed.emplace_back(touch);
                // A claimant that does not swallow lets the touch travel on, so several handlers
                // can claim the same one.
                if (h->swallows) break;
                continue;
            }
            if (!h->claims(touch)) continue;
            switch (phase) {
                case Phase::Moved: h->delegate->ccTouchMoved(touch, event); break;
                case Phase::Ended:
                    // Unclaimed before the callback, so a dispatch started from inside it no
                    // longer finds this claim; keepTouch still holds the touch.
                    h->unclaim(touch);
                    h->delegate->ccTouchEnded(touch, event);
                    break;
                case Phase::Cancelled:
                    h->unclaim(touch);
                    h->delegate->ccTouchCancelled(touch, event);
                    break;
                case Phase::Began: break;
            }
            if (h->swallows) break;
        }
    }
    if (--locked_ == 0) applyPending();
}

bool TouchDispatcher::dispatchKeyBackClicked() {
    if (!dispatchEvents_) return false;
    ++locked_;
    const std::vector<std::shared_ptr<Handler>> handlers = handlers_;
    bool taken = false;
    for (const auto& h : handlers) {
        if (h->leaving || !h->delegate->isKeypadEnabled()) continue;
        if (h->delegate->keyBackClicked()) {
            // Stays true even if the key travels on and later handlers decline it.
            taken = true;
            if (h->swallows) break;
        }
    }
    if (--locked_ == 0) applyPending();
    return taken;
}

}  // namespace engine
