#include "frontend/MainMenuScene.h"

#include "profile/sidebar/PlayerStatLayer.h"

bool MainMenuScene::init() {
    if (!Scene::init()) return false;
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    // The sidebar lives for the run and moves from scene to scene.
    sidebar->retain();
    sidebar->removeFromParentAndCleanup(false);
    addChild(sidebar, kSidebarZOrder);
    sidebar->release();
    return true;
}

void MainMenuScene::transitionToMainLayer(engine::Node* layer) {
    if (!layer || layer == mainLayer_) return;
    layer->setPosition(PlayerStatLayer::sharedLayer()->getContentSize().width, 0);
    if (mainLayer_) mainLayer_->removeFromParentAndCleanup(true);
    addChild(layer, kMainLayerZOrder);
    mainLayer_ = layer;
}
