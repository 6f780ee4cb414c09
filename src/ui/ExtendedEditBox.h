#pragma once

#include <string>

#include "engine/EditBox.h"

namespace engine {
class Scale9Sprite;
}

// The text field of the game's forms: the engine's text-entry box (nine-slice
// backgrounds, a native text field opened by a tap) with a touch priority of
// its own, so that it works inside popups, and more requests to the native
// field: focus, tab order, closed-by-return, hiding, autocorrection, clear
// button. Input mode, flags, maximum length, return key, placeholder,
// colours and the delegate are the engine box's.
//
// Touches: one targeted entry at the box's priority (default -128),
// swallowing the touches it claims; the engine box claims a touch that lands
// inside it while it is enabled and visible up to the root, and opens the
// field when the finger lifts inside. Screens put their boxes ahead of their
// own layers (the login forms -32, the lobby's popups -251, the in-battle
// chat line -1002, then -1001). Back key: not taken.
//
// The native field goes where the box is (in world points) whenever the box
// enters the stage or moves. Every request to the native field is skipped
// when the box has none. On
// Android the field honours only the keyboard opening and reports every close
// as a close by the return key.
class ExtendedEditBox : public engine::EditBox {
public:
    // The pressed and disabled backgrounds default to the normal one. Null
    // without a normal background.
    static ExtendedEditBox* create(const engine::Size& size, engine::Scale9Sprite* normal,
                                   engine::Scale9Sprite* pressed = nullptr, engine::Scale9Sprite* disabled = nullptr);

    int getHandlerPriority() const { return getTouchPriority(); }
    // Moves the entry in the dispatcher at once while the box is on stage; set
    // before, it counts when the box enters.
    void setHandlerPriority(int priority) { setTouchPriority(priority); }

    // Opens the keyboard on this box's field.
    void setFocus();
    // Closes it (not by the return key).
    void resignFocus();
    // The box whose field takes the focus after the return key here; null
    // ends the chain.
    void setNextEditBox(ExtendedEditBox* next);
    // Whether the field was last closed with the return key; false without a field.
    bool isClosedByReturn() const;
    // The native field is drawn above the scene: hide it under message boxes
    // and busy layers. The box itself stays as it is.
    void setHidden(bool hidden);
    // 1: no autocorrection.
    void setAutoCorrectType(int mode);
    // 0: no clear button.
    void setClearButtonMode(int mode);
    // The engine box's font, and the native field's.
    void setFont(const std::string& name, float size);
    // Shows or hides the box's own backgrounds (the field is unaffected).
    void setBGSpriteVisible(bool visible);
    bool isBGSpriteVisible() const { return backgroundVisible_; }

    // The native field follows: alpha = opacity / 255.
    void setOpacity(std::uint8_t opacity) override;
    // The native field follows.
    void setEnabled(bool enabled) override;

    void registerWithTouchDispatcher() override;

protected:
    void needsLayout() override;

private:
    ExtendedEditBox() = default;

    // The box's priority is its handler priority.
    using engine::EditBox::setTouchPriority;
    using engine::EditBox::setSwallowsTouches;

    bool backgroundVisible_ = true;
};
