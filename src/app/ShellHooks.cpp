#include "app/ShellHooks.h"

ShellHooks::Table& ShellHooks::table() {
    static Table hooks;
    return hooks;
}

void ShellHooks::reset() { table() = Table{}; }

bool ShellHooks::isLoggedIn() { return table().isLoggedIn && table().isLoggedIn(); }

void ShellHooks::sendPushRegistration(const std::string& registrationId) {
    if (table().sendPushRegistration) table().sendPushRegistration(registrationId);
}

void ShellHooks::refreshMatchListSilently() {
    if (table().refreshMatchListSilently) table().refreshMatchListSilently();
}

std::vector<ShellHooks::StoreProduct> ShellHooks::storeProducts() {
    return table().storeProducts ? table().storeProducts() : std::vector<StoreProduct>{};
}

bool ShellHooks::setStorePrice(const std::string& productId, const std::string& priceText) {
    return table().setStorePrice && table().setStorePrice(productId, priceText);
}

std::optional<std::string> ShellHooks::storePrice(const std::string& productId) {
    return table().storePrice ? table().storePrice(productId) : std::nullopt;
}

void ShellHooks::showBusyLayer(engine::Node* node, const std::string& text, bool animation) {
    if (node && table().showBusyLayer) table().showBusyLayer(node, text, animation);
}

void ShellHooks::removeBusyLayer(engine::Node* node) {
    if (node && table().removeBusyLayer) table().removeBusyLayer(node);
}

bool ShellHooks::isLoginScreen(engine::Scene* scene) {
    return scene && table().isLoginScreen && table().isLoginScreen(scene);
}
