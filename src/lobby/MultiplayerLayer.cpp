#include "lobby/MultiplayerLayer.h"

MultiplayerLayer* MultiplayerLayer::create(int matchId) {
    auto* layer = new MultiplayerLayer();
    if (layer->initWithMatch(matchId)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool MultiplayerLayer::initWithMatch(int matchId) {
    if (!Layer::init()) return false;
    matchId_ = matchId;
    return true;
}

std::string MultiplayerLayer::describe() const {
    return Layer::describe() + " match=" + std::to_string(matchId_);
}
