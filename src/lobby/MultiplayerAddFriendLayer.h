#pragma once

#include <string>

#include "lobby/CommanderNamePopup.h"

// The add-friend popup of the opponent choice: a commander name and the add
// button (or return), or cancel. It reports the choice to its parent, which
// reads the name and removes the popup. Add stays grey and inactive while
// the cleaned name is empty. One finger at a time.
//
// Touches: priority -250, swallowing every touch; the name box -251. Back
// key: cancel.
class MultiplayerAddFriendLayer : public CommanderNamePopup {
public:
    ENGINE_CREATE_FUNC(MultiplayerAddFriendLayer)
    bool init() override;

    // The callback target is not retained: it is the parent.
    void setOKCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    // The box's text without line breaks and blanks at its ends.
    std::string getFriendName() const { return cleanedName(); }

    bool isAddEnabled() const { return addEnabled_; }
    engine::Sprite* getAddButton() const { return addButton_; }

    void addFriendTapped();

    void editBoxReturn(engine::EditBox* box) override;
    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

private:
    MultiplayerAddFriendLayer() = default;

    bool addEnabled_ = false;
    engine::Touch* trackedTouch_ = nullptr;
    Callback ok_;
    engine::Sprite* addButton_ = nullptr;  // child
};
