#pragma once

#include <string>

#include "lobby/CommanderNamePopup.h"

// The new-challenge popup of the lobby: a commander name closed with the
// return key, the account friends, the Facebook friends, or cancel. It only
// reports the choice: each callback gets the popup, and the parent reads the
// name and removes the popup. Once a choice is made the popup answers
// nothing more (until the Facebook-login box is dismissed).
//
// Touches: priority -250, swallowing every touch (it is modal); the name box
// -251. Back key: cancel.
class MultiplayerChallengeTypeLayer : public CommanderNamePopup {
public:
    ENGINE_CREATE_FUNC(MultiplayerChallengeTypeLayer)
    bool init() override;

    // Callback targets are not retained: they are the parent.
    void setNamedCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    void setZKNCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    void setFacebookCallback(engine::Ref* target, engine::SEL_CallFuncO selector);

    // The box's text without line breaks and blanks at its ends.
    std::string getOpponentName() const { return cleanedName(); }

    engine::Sprite* getFriendsButton() const { return friendsButton_; }
    engine::Sprite* getFacebookButton() const { return facebookButton_; }

    void zknBtnTapped();
    void facebookBtnTapped();
    void facebookNotLoggedInTapped(engine::Ref* box);
    void facebookNotLoggedInTappedPart2(float elapsed);

    void editBoxReturn(engine::EditBox* box) override;
    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

private:
    MultiplayerChallengeTypeLayer() = default;

    Callback named_;
    Callback friends_;
    Callback facebook_;
    engine::Sprite* friendsButton_ = nullptr;  // children
    engine::Sprite* facebookButton_ = nullptr;
};
