#pragma once

// A player's login through the real login screen: the screen run, the e-mail
// and the password typed (the password ended with the return key), then the
// main menu once it runs. `until` steps frames until its test holds or its
// bounds run out; `frame` steps one.
#include <functional>
#include <string>

#include "engine/testing/Harness.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/MainMenuScene.h"
#include "ui/ExtendedEditBox.h"

namespace testsupport {

inline MainMenuScene* logInThroughScreen(engine::testing::Harness& harness, const std::string& email,
                                         const std::string& password,
                                         const std::function<bool(const std::function<bool()>&)>& until,
                                         const std::function<void()>& frame) {
    harness.runScene(LoginExistingAccountScene::scene());
    LoginExistingAccountScene* screen = nullptr;
    until([&] {
        screen = dynamic_cast<LoginExistingAccountScene*>(
            harness.runningScene()->getChildByTag(LoginExistingAccountScene::kLayerTag));
        return screen != nullptr;
    });
    if (!screen) return nullptr;
    harness.advance(1.0);
    frame();
    if (!harness.typeText(screen->getEmailBox(), email) || !harness.typeText(screen->getPasswordBox(), password, true))
        return nullptr;
    MainMenuScene* scene = nullptr;
    until([&] { return (scene = dynamic_cast<MainMenuScene*>(harness.runningScene())) != nullptr; });
    return scene;
}

}  // namespace testsupport
