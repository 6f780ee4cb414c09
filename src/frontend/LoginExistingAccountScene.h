#pragma once

#include "engine/Scene.h"
#include "profile/sidebar/LoginSequence.h"

// The existing-account login screen: e-mail and password, or Facebook. With
// automatic login on and credentials stored, it logs in by itself as it
// comes on stage and runs the login sequence.
class LoginExistingAccountScene : public LoginSequence {
public:
    static constexpr int kLayerTag = 100;
    // Every session uses the live game server.
    static constexpr int kLiveServerType = 3;

    // A new scene holding the screen as its child with tag 100.
    static engine::Scene* scene();
    ENGINE_CREATE_FUNC(LoginExistingAccountScene)
    bool init() override;
    void onEnter() override;

    // Turns the e-mail and password boxes back on (sender unused).
    void enableEditBoxes(engine::Ref* sender) override;

    // The e-mail login's answer: on success the patch list.
    void OnLoginOperation(engine::Ref* sender);

private:
    bool autoLoginStarted_ = false;
};
