#include "frontend/LoginExistingAccountScene.h"

#include "app/SettingsManager.h"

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

void LoginExistingAccountScene::enableEditBoxes(engine::Ref* /*sender*/) {}
