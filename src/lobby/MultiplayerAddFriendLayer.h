#pragma once

#include <string>

#include "engine/Callbacks.h"
#include "engine/EditBox.h"
#include "engine/Layer.h"

namespace engine {
class Sprite;
}
class ExtendedEditBox;

// The add-friend popup of the opponent choice: a commander name and the add
// button (or return), or cancel. It reports the choice to its parent, which
// reads the name and removes the popup. Add stays grey and inactive while
// the cleaned name is empty. One finger at a time.
//
// Touches: priority -250, swallowing every touch; the name box -251. Back
// key: cancel.
class MultiplayerAddFriendLayer : public engine::Layer, public engine::EditBoxDelegate {
public:
    static constexpr int kTouchPriority = -250;
    static constexpr int kNameBoxPriority = -251;
    static constexpr int kMaxNameLength = 25;

    static MultiplayerAddFriendLayer* create();
    ~MultiplayerAddFriendLayer() override;
    bool init() override;

    // Callback targets are not retained: they are the parent.
    void setOKCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    void setCancelCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    // The box's text without line breaks and blanks at its ends.
    std::string getFriendName() const;

    bool isEnabled() const { return enabled_; }
    bool isAddEnabled() const { return addEnabled_; }
    ExtendedEditBox* getNameBox() const { return nameBox_; }
    engine::Sprite* getCancelButton() const { return cancelButton_; }
    engine::Sprite* getAddButton() const { return addButton_; }

    void cancelBtnTapped();
    void addFriendTapped();

    void editBoxReturn(engine::EditBox* box) override;
    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    bool keyBackClicked() override;

private:
    struct Callback {
        engine::Ref* target = nullptr;
        engine::SEL_CallFuncO selector = nullptr;
    };
    MultiplayerAddFriendLayer() = default;
    void call(const Callback& callback);
    void disable();

    float uiScale_ = 1;
    bool enabled_ = false;
    bool addEnabled_ = false;
    engine::Touch* trackedTouch_ = nullptr;
    Callback ok_;
    Callback cancel_;
    engine::Sprite* cancelButton_ = nullptr;  // children
    engine::Sprite* addButton_ = nullptr;
    ExtendedEditBox* nameBox_ = nullptr;
};
