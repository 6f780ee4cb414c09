#pragma once

#include <string>

#include "engine/EditBox.h"
#include "engine/Scene.h"
#include "profile/sidebar/LoginSequence.h"

namespace engine {
class LabelTTF;
class LayerColor;
class Sprite;
class Touch;
}  // namespace engine
class ExtendedEditBox;

// The registration screen, opened from the splash screen's New Account
// button: a new account with an e-mail address and a password, or with the
// Facebook account, then the login with it and the login sequence. The
// commander name is chosen after the first login.
class LoginCreateAccountScene : public LoginSequence, public engine::EditBoxDelegate {
public:
    static constexpr int kLayerTag = 100;
    static constexpr int kEmailBoxTag = 1;
    static constexpr int kPasswordBoxTag = 2;
    static constexpr int kRepeatBoxTag = 3;
    static constexpr int kTouchPriority = -30;
    static constexpr int kBoxFadeTag = 1234;

    // A new scene holding the screen as its child with tag 100.
    static engine::Scene* scene();
    ENGINE_CREATE_FUNC(LoginCreateAccountScene)
    ~LoginCreateAccountScene() override;
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    // Turns the three boxes back on (sender unused).
    void enableEditBoxes(engine::Ref* sender) override;

    void OnRegisterOperation(engine::Ref* sender);
    void OnRegisterFacebookOperation(engine::Ref* sender);
    void OnLoginOperation(engine::Ref* sender);
    void OnLoginFacebookOperation(engine::Ref* sender);
    // "fbinit" and "fbcancelled" from the Java side.
    void OnFacebookInit(engine::Ref* sender);
    void OnFacebookCancelled(engine::Ref* sender);
    void feedbackTapped(engine::Ref* sender);
    void onFeedbackPromptYes(engine::Ref* sender);

    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
    void editBoxReturn(engine::EditBox* box) override;

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    bool keyBackClicked() override;

    bool isFormValid() const { return formValid_; }
    ExtendedEditBox* getEmailBox() const { return emailBox_; }
    ExtendedEditBox* getPasswordBox() const { return passwordBox_; }
    ExtendedEditBox* getRepeatBox() const { return repeatBox_; }
    engine::Sprite* getEmailTick() const { return emailTick_; }
    engine::Sprite* getPasswordTick() const { return passwordTick_; }
    engine::Sprite* getRepeatTick() const { return repeatTick_; }
    engine::Sprite* getConfirmButton() const { return confirmButton_; }
    engine::Sprite* getReturnButton() const { return returnButton_; }
    engine::Sprite* getFacebookButton() const { return facebookButton_; }
    engine::Sprite* getAutoLoginTick() const { return autoLoginTick_; }
    engine::LabelTTF* getAutoLoginLabel() const { return autoLoginLabel_; }

private:
    void confirm();
    void returnToSplash();
    void facebookRegistration();
    void toggleAutoLogin();
    void updateFormValidity();
    void disableEditBoxes(bool hide);
    void startPatchList();
    // The one-button box for a failed registration.
    void showRegisterError(int returnCode);

    float scale_ = 1.0f;
    engine::Touch* trackedTouch_ = nullptr;
    bool formValid_ = false;
    bool facebookAsked_ = false;
    engine::Sprite* returnButton_ = nullptr;
    engine::Sprite* facebookButton_ = nullptr;
    ExtendedEditBox* emailBox_ = nullptr;
    engine::Sprite* emailTick_ = nullptr;
    ExtendedEditBox* passwordBox_ = nullptr;
    engine::Sprite* passwordTick_ = nullptr;
    ExtendedEditBox* repeatBox_ = nullptr;
    engine::Sprite* repeatTick_ = nullptr;
    engine::Sprite* autoLoginBackground_ = nullptr;
    engine::Sprite* autoLoginTick_ = nullptr;
    engine::LabelTTF* autoLoginLabel_ = nullptr;
    engine::Sprite* confirmButton_ = nullptr;
    engine::LayerColor* dimLayer_ = nullptr;
};
