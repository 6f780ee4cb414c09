#include "frontend/LoginSetUsername.h"

engine::Scene* LoginSetUsername::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (auto* layer = LoginSetUsername::create()) scene->addChild(layer, 0, kLayerTag);
    return scene;
}

void LoginSetUsername::enableEditBoxes(engine::Ref* /*sender*/) {}
