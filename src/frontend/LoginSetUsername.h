#pragma once

#include "engine/Scene.h"
#include "profile/sidebar/LoginSequence.h"

// The commander-name screen, opened by the login sequence for a new player.
// The least form: the screen itself, without its name box yet.
class LoginSetUsername : public LoginSequence {
public:
    static constexpr int kLayerTag = 100;

    // A new scene holding the screen as its child with tag 100.
    static engine::Scene* scene();
    ENGINE_CREATE_FUNC(LoginSetUsername)

    // Turns the commander-name box back on (sender unused).
    void enableEditBoxes(engine::Ref* sender) override;
};
