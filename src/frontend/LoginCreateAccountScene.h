#pragma once

#include <string>

#include "engine/Scene.h"
#include "frontend/AccountFormScene.h"

// The registration screen, opened from the splash screen's New Account
// button: a new account with an e-mail address and a password, or with the
// Facebook account, then the login with it and the login sequence. The
// commander name is chosen after the first login.
class LoginCreateAccountScene : public AccountFormScene {
public:
    static constexpr int kLayerTag = 100;
    static constexpr int kRepeatBoxTag = 3;

    // A new scene holding the screen as its child with tag 100.
    static engine::Scene* scene();
    ENGINE_CREATE_FUNC(LoginCreateAccountScene)
    LoginCreateAccountScene() : AccountFormScene("LoginCreateAccountScene") {}
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;

    void OnRegisterOperation(engine::Ref* sender);
    void OnRegisterFacebookOperation(engine::Ref* sender);
    void OnLoginOperation(engine::Ref* sender);

    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
    void editBoxReturn(engine::EditBox* box) override;

    ExtendedEditBox* getRepeatBox() const { return repeatBox_; }
    engine::Sprite* getEmailTick() const { return emailTick_; }
    engine::Sprite* getPasswordTick() const { return passwordTick_; }
    engine::Sprite* getRepeatTick() const { return repeatTick_; }

private:
    void confirm() override;
    void sendFacebookOperation() override;
    void updateFormValidity();
    // The one-button box for a failed registration.
    void showRegisterError(int returnCode);

    ExtendedEditBox* repeatBox_ = nullptr;
    engine::Sprite* repeatTick_ = nullptr;
};
