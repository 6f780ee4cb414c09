#pragma once

#include <string>

#include "engine/Callbacks.h"
#include "engine/EditBox.h"
#include "engine/Layer.h"
#include "lobby/LobbyScreenParts.h"

namespace engine {
class Sprite;
}
class ExtendedEditBox;

// What the lobby's popups around a commander-name box share: the square
// frame, the name box, cancel (its button and the back key) and the way a
// choice is reported. Each callback gets the popup; the parent reads the name
// and removes the popup. Once a choice is made the popup answers nothing more.
//
// Touches: priority -250, swallowing every touch (it is modal); the name box
// -251.
class CommanderNamePopup : public engine::Layer, public engine::EditBoxDelegate {
public:
    static constexpr int kTouchPriority = -250;
    static constexpr int kNameBoxPriority = -251;
    static constexpr int kMaxNameLength = 25;

    ~CommanderNamePopup() override;

    // The callback target is not retained: it is the parent.
    void setCancelCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    // Line breaks removed, then spaces, tabs and line breaks trimmed off both ends.
    static std::string cleanName(const std::string& text);

    bool isEnabled() const { return enabled_; }
    ExtendedEditBox* getNameBox() const { return nameBox_; }
    engine::Sprite* getCancelButton() const { return cancelButton_; }

    void cancelBtnTapped();

    void registerWithTouchDispatcher() override;
    bool keyBackClicked() override;

protected:
    using Callback = LobbyScreenParts::Callback;
    CommanderNamePopup() = default;
    // The frame as the popup's size, and the popup enabled; false when the
    // frame's picture is missing.
    bool initFrame();
    // The empty name box centred at (x, y); false when its picture is missing.
    bool initNameBox(float width, float x, float y);
    // The box's text cleaned; empty without a box.
    std::string cleanedName() const;
    void call(const Callback& callback) { callback(this); }
    void disable();

    float uiScale_ = 1;
    bool enabled_ = false;
    Callback cancel_;
    engine::Sprite* cancelButton_ = nullptr;  // children
    ExtendedEditBox* nameBox_ = nullptr;
};
