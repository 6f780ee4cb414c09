#include "lobby/LobbyScreenParts.h"

#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/PressTracker.h"
#include "ui/TouchCaptureLayerColor.h"

void LobbyScreenParts::Callback::operator()(engine::Ref* sender) const {
    if (target && selector) (target->*selector)(sender);
}

void LobbyScreenParts::setSpriteImage(engine::Sprite* sprite, const char* file) {
    if (!sprite) return;
    if (engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file))
        sprite->setTexture(texture);
}

bool LobbyScreenParts::inside(const engine::Touch* touch, const engine::Node* node) {
    return PressTracker::holds(node, touch);
}

engine::Sprite* LobbyScreenParts::buttonAt(const engine::Touch* touch, const engine::Array* buttons,
                                           std::size_t* index) {
    const std::vector<engine::Ref*>& items = buttons->items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* button = dynamic_cast<engine::Sprite*>(items[i]);
        if (!button || !button->isRunning() || !inside(touch, button)) continue;
        if (index) *index = i;
        return button;
    }
    return nullptr;
}

engine::Action* LobbyScreenParts::callLater(engine::Node* node, float delay, engine::SEL_CallFunc selector) {
    return node->runAction(
        engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create(node, selector)));
}

void LobbyScreenParts::requestMatchList(engine::Ref* target, engine::SEL_CallFuncO handler) {
    ServerLib::getInstance()->callMatchMakingGameListRefresh(
        PlayerStatLayer::sharedLayer()->getMatchSummariesServerTime(), target, handler);
}

engine::Size LobbyScreenParts::screenSize() {
    const engine::Size window = engine::Director::sharedDirector()->getWinSize();
    return {window.width - PlayerStatLayer::sharedLayer()->getContentSize().width, window.height};
}

void LobbyScreenParts::addBackground(engine::Node* screen, const engine::Size& size, int z) {
    engine::Sprite* background = engine::Sprite::create("MainLayerBG.png");
    if (!background) return;
    background->setPosition(size.width / 2, size.height / 2);
    const engine::Size picture = background->getContentSize();
    if (picture.width > 0 && picture.height > 0)
        background->setScale(size.width / picture.width, size.height / picture.height);
    screen->addChild(background, z);
}

TouchCaptureLayerColor* LobbyScreenParts::addDimLayer(engine::Node* screen, int priority, int z) {
    TouchCaptureLayerColor* layer = TouchCaptureLayerColor::create();
    layer->setHandlerPriority(priority);
    layer->setOpacity(0);
    layer->setVisible(false);
    layer->setTouchEnabled(false);
    layer->setColor({0, 0, 0});
    screen->addChild(layer, z);
    return layer;
}
