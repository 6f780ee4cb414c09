#include "frontend/LoginExistingAccountScene.h"

#include <string>

#include "app/SettingsManager.h"
#include "engine/Platform.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "ui/KVGlobals.h"

engine::Scene* LoginExistingAccountScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (auto* layer = LoginExistingAccountScene::create()) scene->addChild(layer, 0, kLayerTag);
    return scene;
}

bool LoginExistingAccountScene::init() {
    if (!Layer::init()) return false;
    SettingsManager::sharedInstance()->setServerType(kLiveServerType);
    return true;
}

void LoginExistingAccountScene::onEnter() {
    LoginSequence::onEnter();
    // Once per screen: coming back on stage (a popped scene) logs in no
    // second time.
    if (autoLoginStarted_) return;
    SettingsManager* settings = SettingsManager::sharedInstance();
    if (!settings->autoLogin() || !settings->canZKNAutoLogin()) return;
    autoLoginStarted_ = true;
    engine::platform::log(engine::platform::LogLevel::Info, "LoginExistingAccountScene",
                          "logging in with the stored account");
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "ContactingServer"), true);
    ServerLib::getInstance()->callLoginOperation(
        settings->ZKNEmail(), settings->ZKNPass(), this,
        engine::callfuncO_selector(&LoginExistingAccountScene::OnLoginOperation));
}

void LoginExistingAccountScene::OnLoginOperation(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    switch (answer->returnCode) {
        case 1:
            KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "CheckingForPatches"), true);
            ServerLib::getInstance()->callPatchList(this, engine::callfuncO_selector(&LoginSequence::OnPatchList));
            return;
        case ServerLib::kTimeoutReturnCode: showError(KVGlobals::getTimeOutMessage()); return;
        default:
            engine::platform::log(engine::platform::LogLevel::Warn, "LoginExistingAccountScene",
                                  "login answered " + std::to_string(answer->returnCode));
            showError(text("Login", "LoginFailed"));
            return;
    }
}

void LoginExistingAccountScene::enableEditBoxes(engine::Ref* /*sender*/) {}
