#include "campaign/ContractsLayer.h"

#include <string>

ContractsLayer* ContractsLayer::create(int pinId) {
    auto* layer = new ContractsLayer();
    if (layer->initWithPin(pinId)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool ContractsLayer::initWithPin(int pinId) {
    if (!Layer::init()) return false;
    pinId_ = pinId;
    return true;
}

std::string ContractsLayer::describe() const { return Layer::describe() + " pin=" + std::to_string(pinId_); }
