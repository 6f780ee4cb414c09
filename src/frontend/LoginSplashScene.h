#pragma once

#include "engine/Layer.h"
#include "engine/Scene.h"

// The first screen before an account is known: a new account, or log in.
class LoginSplashScene : public engine::Layer {
public:
    static constexpr int kLayerTag = 100;

    // A new scene holding the screen as its child with tag 100.
    static engine::Scene* scene();
    ENGINE_CREATE_FUNC(LoginSplashScene)
};
