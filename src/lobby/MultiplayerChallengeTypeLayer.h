#pragma once

#include <string>

#include "engine/Callbacks.h"
#include "engine/EditBox.h"
#include "engine/Layer.h"

namespace engine {
class Sprite;
}
class ExtendedEditBox;

// The new-challenge popup of the lobby: a commander name closed with the
// return key, the account friends, the Facebook friends, or cancel. It only
// reports the choice: each callback gets the popup, and the parent reads the
// name and removes the popup. Once a choice is made the popup answers
// nothing more (until the Facebook-login box is dismissed).
//
// Touches: priority -250, swallowing every touch (it is modal); the name box
// -251. Back key: cancel.
class MultiplayerChallengeTypeLayer : public engine::Layer, public engine::EditBoxDelegate {
public:
    static constexpr int kTouchPriority = -250;
    static constexpr int kNameBoxPriority = -251;
    static constexpr int kMaxNameLength = 25;

    static MultiplayerChallengeTypeLayer* create();
    ~MultiplayerChallengeTypeLayer() override;
    bool init() override;

    // Callback targets are not retained: they are the parent.
    void setNamedCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    void setZKNCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    void setFacebookCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    void setCancelCallback(engine::Ref* target, engine::SEL_CallFuncO selector);

    // The box's text without line breaks and blanks at its ends.
    std::string getOpponentName() const;
    // Line breaks removed, then spaces, tabs and line breaks trimmed off both ends.
    static std::string cleanName(const std::string& text);

    bool isEnabled() const { return enabled_; }
    ExtendedEditBox* getNameBox() const { return nameBox_; }
    engine::Sprite* getCancelButton() const { return cancelButton_; }
    engine::Sprite* getFriendsButton() const { return friendsButton_; }
    engine::Sprite* getFacebookButton() const { return facebookButton_; }

    void cancelBtnTapped();
    void zknBtnTapped();
    void facebookBtnTapped();
    void facebookNotLoggedInTapped(engine::Ref* box);
    void facebookNotLoggedInTappedPart2(float elapsed);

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
    MultiplayerChallengeTypeLayer() = default;
    void call(const Callback& callback);
    void disable();

    float uiScale_ = 1;
    bool enabled_ = false;
    Callback named_;
    Callback friends_;
    Callback facebook_;
    Callback cancel_;
    engine::Sprite* cancelButton_ = nullptr;  // children
    engine::Sprite* friendsButton_ = nullptr;
    engine::Sprite* facebookButton_ = nullptr;
    ExtendedEditBox* nameBox_ = nullptr;
};
