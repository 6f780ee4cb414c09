#pragma once

#include <string>
#include <vector>

#include "engine/Menu.h"

namespace engine {
class Array;
}

// The game's button menu: the engine's menu with a touch priority of its
// own (so a popup's menu is served before the screen below), an item that
// the hardware back key presses, a sound the moment a finger lands on an
// item, and stricter rules for firing.
//
// Touches: one targeted entry at the menu's priority (default -128),
// swallowing the touches it claims. A touch is claimed only when it lands on
// an enabled, visible item while the menu is waiting, enabled and visible
// with every ancestor; an item fires when the finger lifts only if that
// still holds, else the touch is cancelled. Re-registering with the
// dispatcher, turning touches off and leaving the stage drop a touch in
// progress without firing.
// Back key: off until a back-key item is set (or setKeypadEnabled(true)).
// While waiting, enabled and visible up to the root, the menu takes the key
// and presses the item if it is set, visible and enabled; the tap-down sound
// does not play for it.
class MenuWithPriority : public engine::Menu {
public:
    static MenuWithPriority* create(int priority = kDefaultTouchPriority);
    static MenuWithPriority* node(int priority = kDefaultTouchPriority) { return create(priority); }
    // Items up to the first null: create(priority, a, b, nullptr).
    template <class... Items>
    static MenuWithPriority* create(int priority, engine::MenuItem* first, Items... more) {
        return menuWithItems(priority, {first, static_cast<engine::MenuItem*>(more)...});
    }
    static MenuWithPriority* menuWithItems(int priority, const std::vector<engine::MenuItem*>& items);
    static MenuWithPriority* create(int priority, engine::Array* items) { return menuWithArray(priority, items); }
    static MenuWithPriority* menuWithArray(int priority, engine::Array* items);
    static MenuWithPriority* createWithItem(int priority, engine::MenuItem* item);
    static MenuWithPriority* menuWithItem(int priority, engine::MenuItem* item) {
        return createWithItem(priority, item);
    }

    ~MenuWithPriority() override;

    // An empty menu; no tap-down sound.
    bool init(int priority);
    // The items up to the first null.
    bool initWithItems(int priority, const std::vector<engine::MenuItem*>& items);
    bool initWithArray(int priority, engine::Array* items);

    int getHandlerPriority() const { return getTouchPriority(); }
    // Moves the entry in the dispatcher at once while the menu is on stage.
    void setHandlerPriority(int priority) { setTouchPriority(priority); }

    void setTouchEnabled(bool enabled) override;

    // A non-null item turns the back key on, null turns it off. Retained.
    void setKeyBackMenuItem(engine::MenuItem* item);
    engine::MenuItem* getKeyBackMenuItem() const { return keyBackItem_.get(); }

    // A sound-effect file name (the screens use "BRFD_SFX_Click_Select.caf",
    // a few menus "BRFD_SFX_Click_Back.caf"); empty: silent.
    void setTapDownSound(const std::string& file) { tapDownSound_ = file; }
    const std::string& getTapDownSound() const { return tapDownSound_; }

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    bool keyBackClicked() override;

private:
    MenuWithPriority() = default;

    // The menu's priority is its handler priority; creators take it.
    using engine::Menu::createWithArray;
    using engine::Menu::createWithItems;
    using engine::Menu::setTouchPriority;
    using engine::Menu::setSwallowsTouches;

    bool isServable() const;

    engine::RefPtr<engine::MenuItem> keyBackItem_;
    std::string tapDownSound_;
};
