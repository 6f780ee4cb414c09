#pragma once

#include <functional>
#include <vector>

namespace engine {
class Node;
class Touch;
}  // namespace engine
class ListScroller;

// The pressed buttons of a dragged list. A touch that begins on a button
// shows it pressed unless the touch stopped a glide; a move of the finger
// lets every pressed button go, since a drag is no tap; the touch's end
// asks the scroller whether it was a tap, and the screen, which knows its
// buttons, acts before (or after) letting them go. The screen keeps one
// beside its ListScroller and forwards its touch handlers here.
class PressTracker {
public:
    // Shows a button pressed or back to normal.
    using Look = std::function<void(engine::Node* button, bool pressed)>;

    PressTracker(ListScroller& scroller, Look look);
    PressTracker(const PressTracker&) = delete;
    PressTracker& operator=(const PressTracker&) = delete;

    // The touch lies in the node's bounding box, in the space of the node's
    // parent; never for a node off any parent.
    static bool holds(const engine::Node* node, const engine::Touch* touch);
    // The first of the buttons that holds the touch; null for none.
    template <class Button>
    static Button* buttonAt(const std::vector<Button*>& buttons, const engine::Touch* touch) {
        for (Button* button : buttons)
            if (holds(button, touch)) return button;
        return nullptr;
    }

    // A touch began in the list. Unless it stopped a glide, the button (if
    // any) shows pressed; answers whether buttons may be pressed.
    bool touchBegan(engine::Node* button = nullptr);
    // The rows follow the finger; the pressed buttons go back.
    void touchMoved(const engine::Touch* touch);
    // Whether the touch was a tap. The buttons stay pressed until
    // touchCancelled, the last step of a touch's end.
    bool touchEnded();
    // The pressed buttons go back and the glide starts again.
    void touchCancelled();

    // Null: nothing.
    void press(engine::Node* button);
    void releaseAll();
    // The buttons are gone with a rebuilt list: forgotten without a look.
    void forget() { pressed_.clear(); }
    const std::vector<engine::Node*>& pressed() const { return pressed_; }

private:
    ListScroller& scroller_;
    Look look_;
    std::vector<engine::Node*> pressed_;  // children of the list, not retained
};
