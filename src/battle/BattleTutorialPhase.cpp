#include "battle/BattleTutorialPhase.h"

engine::Scene* BattleTutorialPhase::scene(int matchId, bool showMap) {
    engine::Scene* scene = engine::Scene::create();
    if (auto* layer = BattleTutorialPhase::create(matchId, showMap)) scene->addChild(layer, 0, kLayerTag);
    return scene;
}

BattleTutorialPhase* BattleTutorialPhase::create(int matchId, bool showMap) {
    auto* layer = new BattleTutorialPhase();
    if (layer->initWithMatch(matchId, showMap)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool BattleTutorialPhase::initWithMatch(int matchId, bool showMap) {
    if (!Layer::init()) return false;
    matchId_ = matchId;
    showMap_ = showMap;
    return true;
}

std::string BattleTutorialPhase::describe() const {
    return Layer::describe() + " match=" + std::to_string(matchId_) + (showMap_ ? " map" : "");
}
