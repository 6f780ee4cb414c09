#include "frontend/LoginCreateAccountScene.h"

engine::Scene* LoginCreateAccountScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (auto* layer = LoginCreateAccountScene::create()) scene->addChild(layer, 0, kLayerTag);
    return scene;
}

void LoginCreateAccountScene::enableEditBoxes(engine::Ref* /*sender*/) {}
