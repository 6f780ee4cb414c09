#pragma once

#include "engine/Scene.h"
#include "profile/sidebar/LoginSequence.h"

// The registration screen, opened from the splash screen's New Account
// button. The least form: the screen itself, without its form yet.
class LoginCreateAccountScene : public LoginSequence {
public:
    static constexpr int kLayerTag = 100;

    // A new scene holding the screen as its child with tag 100.
    static engine::Scene* scene();
    ENGINE_CREATE_FUNC(LoginCreateAccountScene)

    // Turns the form's boxes back on (sender unused).
    void enableEditBoxes(engine::Ref* sender) override;
};
