#pragma once

#include <vector>

#include "Layer.h"
#include "MenuItem.h"

namespace engine {

class Array;

// A layer of menu items that takes touches: a touch that lands on an
// enabled, visible item selects it, the selection follows the finger, and
// lifting the finger on the selected item activates it.
//
// A menu covers the window and, as the engine places it by default, sits
// with its origin at the window's centre: item positions are measured from
// there until the menu is moved (screens usually put it at (0, 0)). Items
// added at creation get z orders 0, 1, 2 … in order. Touch priority -128,
// swallowing. A touch is refused while the menu is off stage, while it or
// any ancestor is hidden, or while it is disabled. Tracking starts afresh
// whenever the menu enters or leaves the stage.
class Menu : public LayerRGBA {
public:
    static constexpr int kDefaultTouchPriority = -128;

    static Menu* create();
    // Items up to the first null: create(a, b, nullptr).
    template <class... Items>
    static Menu* create(MenuItem* first, Items... more) {
        return createWithItems({first, static_cast<MenuItem*>(more)...});
    }
    static Menu* createWithItems(const std::vector<MenuItem*>& items);
    static Menu* createWithArray(Array* items);
    static Menu* createWithItem(MenuItem* item);

    bool init() override;
    virtual bool initWithItems(const std::vector<MenuItem*>& items);
    bool initWithArray(Array* items);

    // Only menu items are taken (anything else is refused, logged).
    using Layer::addChild;
    void addChild(Node* child, int zOrder, int tag) override;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isTracking() const { return state_ == State::Tracking; }
    MenuItem* getSelectedItem() const { return selectedItem_.get(); }

    // The first enabled, visible item whose rectangle holds the touch, or null.
    MenuItem* itemForTouch(Touch* touch) const;
    // The same for a point in world (window) coordinates.
    MenuItem* itemAtPoint(const Point& worldPoint) const;
    // Whether the menu and every ancestor are visible.
    bool isVisibleUpToRoot() const;

    void alignItemsVertically() { alignItemsVerticallyWithPadding(5); }
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5); }
    void alignItemsHorizontallyWithPadding(float padding);

    bool ccTouchBegan(Touch* touch, Event* event) override;
    void ccTouchMoved(Touch* touch, Event* event) override;
    void ccTouchEnded(Touch* touch, Event* event) override;
    void ccTouchCancelled(Touch* touch, Event* event) override;
    void onEnter() override;
    void onExit() override;
    std::string describe() const override;

protected:
    enum class State { Waiting, Tracking };
    void select(MenuItem* item);
    void resetTracking();

    State state_ = State::Waiting;
    RefPtr<MenuItem> selectedItem_;
    bool enabled_ = true;
};

}  // namespace engine
