#include "frontend/LoginSplashScene.h"

engine::Scene* LoginSplashScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (auto* layer = LoginSplashScene::create()) scene->addChild(layer, 0, kLayerTag);
    return scene;
}
