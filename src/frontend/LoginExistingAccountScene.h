#pragma once

#include <string>

#include "engine/Scene.h"
#include "frontend/AccountFormScene.h"
#include "frontend/AccountScreenParts.h"

// The existing-account login screen: e-mail and password, or Facebook. With
// automatic login on and credentials stored, it logs in by itself as it
// comes on stage and runs the login sequence.
class LoginExistingAccountScene : public AccountFormScene {
public:
    static constexpr int kLayerTag = 100;
    static constexpr int kBoxPriority = AccountScreenParts::kBoxPriority;
    static constexpr int kAutoLoginActionTag = 1235;

    // A new scene holding the screen as its child with tag 100.
    static engine::Scene* scene();
    ENGINE_CREATE_FUNC(LoginExistingAccountScene)
    LoginExistingAccountScene() : AccountFormScene("LoginExistingAccountScene") {}
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    void onEnterAutoLogin();
    void OnLoginOperation(engine::Ref* sender);
    void retrievePasswordTapped(engine::Ref* sender);
    void OnRetrievePassword(engine::Ref* sender);

    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
    void editBoxReturn(engine::EditBox* box) override;

private:
    void confirm() override;
    void sendFacebookOperation() override;
    void updateFormValidity();

    bool autoLoginStarted_ = false;
};
