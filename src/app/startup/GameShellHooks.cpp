/*
 * Answers the shell's questions by forwarding to the object that holds the data: the server
 * library for login and push, the shared sidebar layer for the match list, the product catalog for
 * the store. Prices are written to and read from the same catalog entry.
 */
#include "app/startup/GameShellHooks.h"

#include "engine/Scene.h"
#include "frontend/LoginCreateAccountScene.h"
#include "frontend/LoginExistingAccountScene.h"
#include "net/game/ServerLib.h"
#include "profile/IAPProduct.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"

bool GameShellHooks::isLoggedIn() { return ServerLib::getInstance()->isZKNLoggedIn(); }

void GameShellHooks::sendPushRegistration(const std::string& registrationId) {
    ServerLib::getInstance()->callPushRegisterDevice(registrationId, nullptr, nullptr);
}

void GameShellHooks::refreshMatchListSilently() {
    PlayerStatLayer::sharedLayer()->updateMatchMakingGameListRefreshSilent();
}

// Copies taken at the time of the call, without the price, which storePrice() gives.
std::vector<ShellHooks::StoreProduct> GameShellHooks::storeProducts() {
    std::vector<ShellHooks::StoreProduct> products;
    for (const IAPProduct& p : IAPProduct::getProductList()) products.push_back({p.productId, p.storeType, p.itemType});
    return products;
}

// An unknown product stores nothing and returns false.
bool GameShellHooks::setStorePrice(const std::string& productId, const std::string& priceText) {
    IAPProduct* product = IAPProduct::getProduct(productId);
    if (product) product->priceText = priceText;
    return product != nullptr;
}

// No value means an unknown product; a known one returns its text even if no price was set yet.
std::optional<std::string> GameShellHooks::storePrice(const std::string& productId) {
    const IAPProduct* product = IAPProduct::getProduct(productId);
    if (!product) return std::nullopt;
    return product->priceText;
}

void GameShellHooks::showBusyLayer(engine::Node* node, const std::string& text, bool animation) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(node, text, animation);
}

void GameShellHooks::removeBusyLayer(engine::Node* node) { KVGlobals::removeBusyLayerFromFirstSceneParent(node); }

// The login and the registration screen: both run the login themselves.
bool GameShellHooks::isLoginScreen(engine::Scene* scene) {
    // Both screens are sought under this one tag and told apart by the casts; with no such child
    // both fail.
    engine::Node* layer = scene->getChildByTag(LoginExistingAccountScene::kLayerTag);
    return dynamic_cast<LoginExistingAccountScene*>(layer) || dynamic_cast<LoginCreateAccountScene*>(layer);
}
