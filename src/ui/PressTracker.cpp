/*
 * Couples a list's scroller with the look of its buttons: each touch step is passed to the
 * scroller, and buttons are pressed or let go around it. The list of pressed buttons lasts from
 * touchBegan until a move or touchCancelled empties it.
 */
#include "ui/PressTracker.h"

#include "engine/Node.h"
#include "engine/Touch.h"
#include "ui/ListScroller.h"

PressTracker::PressTracker(ListScroller& scroller, Look look) : scroller_(scroller), look_(std::move(look)) {}

bool PressTracker::holds(const engine::Node* node, const engine::Touch* touch) {
    const engine::Node* parent = node ? node->getParent() : nullptr;
    return parent && node->boundingBox().containsPoint(parent->convertTouchToNodeSpace(touch));
}

bool PressTracker::touchBegan(engine::Node* button) {
    const bool mayPress = scroller_.touchBegan();
    if (mayPress) press(button);
    return mayPress;
}

void PressTracker::touchMoved(const engine::Touch* touch) {
    scroller_.touchMoved(touch);
    // Any move releases the buttons, however short.
    releaseAll();
}

bool PressTracker::touchEnded() { return scroller_.touchEnded(); }

void PressTracker::touchCancelled() {
    releaseAll();
    scroller_.touchCancelled();
}

void PressTracker::press(engine::Node* button) {
    if (!button) return;
    if (look_) look_(button, true);
    pressed_.push_back(button);
}

void PressTracker::releaseAll() {
    // Without a look function the buttons are still forgotten, so no unretained pointer stays
    // behind.
    if (look_)
        for (engine::Node* button : pressed_) look_(button, false);
    pressed_.clear();
}
