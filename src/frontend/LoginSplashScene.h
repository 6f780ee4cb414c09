#pragma once

#include "engine/Layer.h"
#include "engine/Scene.h"

namespace engine {
class Sprite;
}

// The first screen before an account is known: a new account, or log in.
class LoginSplashScene : public engine::Layer {
public:
    static constexpr int kLayerTag = 100;
    static constexpr int kMenuPriority = -31;
    static constexpr int kTouchPriority = -30;
    static constexpr float kFadeSeconds = 0.6f;

    // A new scene holding the screen as its child with tag 100.
    static engine::Scene* scene();
    ENGINE_CREATE_FUNC(LoginSplashScene)
    ~LoginSplashScene() override;
    bool init() override;
    void onEnter() override;

    void newAccountTapped(engine::Ref* sender);
    void loginTapped(engine::Ref* sender);
    // The quit prompt's confirmation: ends the program.
    void exitVorks(engine::Ref* sender);
    void closePrompt(engine::Ref* sender);

    void registerWithTouchDispatcher() override;
    // Claims every touch so nothing below the screen sees it.
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    bool keyBackClicked() override;

private:
    engine::Size winSize_;
    float scale_ = 1.0f;
    engine::Sprite* backdrop_ = nullptr;
};
