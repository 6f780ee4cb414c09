/*
 * Covers the window beside the sidebar with a dimmed layer and centres the banner preview in it.
 * The nesting is part of the contract: the preview closes by removing its parent's parent, which
 * is this layer.
 */
#include "frontend/PreviewLayer.h"

#include "engine/Director.h"
#include "frontend/PreviewInnerLayer.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"

PreviewLayer* PreviewLayer::create(const std::string& productId, int shopType) {
    return createWith(new PreviewLayer(), &PreviewLayer::initWithProduct, productId, shopType);
}

bool PreviewLayer::initWithProduct(const std::string& productId, int shopType) {
    if (!Layer::init()) return false;
    const engine::Size window = engine::Director::sharedDirector()->getWinSize();
    // A window 1000 wide with a sidebar of 200 gives a layer 800 wide, with the preview centred at
    // 400.
    const engine::Size size{window.width - PlayerStatLayer::sharedLayer()->getContentSize().width, window.height};
    inner_ = PreviewInnerLayer::create(size, productId, shopType, false);
    if (!inner_) return false;
    engine::LayerColor* dim = engine::LayerColor::create({0, 0, 0, kDimOpacity}, size.width, size.height);
    inner_->setAnchorPoint({0.5f, 0.5f});
    inner_->setPosition(size.width / 2, size.height / 2);
    dim->addChild(inner_, 1);
    addChild(dim, 1);
    return true;
}
