#pragma once

#include "engine/Layer.h"
#include "engine/Scene.h"

// The existing-account login screen: e-mail and password, or Facebook.
class LoginExistingAccountScene : public engine::Layer {
public:
    static constexpr int kLayerTag = 100;
    // Every session uses the live game server.
    static constexpr int kLiveServerType = 3;

    // A new scene holding the screen as its child with tag 100.
    static engine::Scene* scene();
    ENGINE_CREATE_FUNC(LoginExistingAccountScene)
    bool init() override;

    // Turns the e-mail and password boxes back on (sender unused).
    virtual void enableEditBoxes(engine::Ref* sender);
};
