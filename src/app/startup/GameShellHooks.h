#pragma once

#include "app/ShellHooks.h"

// The shell's answers from the layers above it; installed with the rest of
// start-up's wiring (StartupHooks).
class GameShellHooks : public ShellHooks::Answers {
public:
    bool isLoggedIn() override;
    void sendPushRegistration(const std::string& registrationId) override;
    void refreshMatchListSilently() override;

    std::vector<ShellHooks::StoreProduct> storeProducts() override;
    bool setStorePrice(const std::string& productId, const std::string& priceText) override;
    std::optional<std::string> storePrice(const std::string& productId) override;

    void showBusyLayer(engine::Node* node, const std::string& text, bool animation) override;
    void removeBusyLayer(engine::Node* node) override;
    bool isLoginScreen(engine::Scene* scene) override;
};
