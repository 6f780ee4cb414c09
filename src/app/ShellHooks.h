#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Node;
class Scene;
}  // namespace engine

// What the shell needs of the layers above it (the operation layer, the
// profile and its catalogs, the UI kit, the screens), which it may not
// include. Start-up installs the real ones (StartupHooks); until then each
// call does nothing or answers its default, so the shell runs and is tested
// on its own.
class ShellHooks {
public:
    // A product of the store catalog as the billing bridge sees it.
    struct StoreProduct {
        std::string productId;
        int storeType = 0;
        int itemType = 0;
        bool operator==(const StoreProduct&) const = default;
    };

    struct Table {
        // Whether a session is held.
        std::function<bool()> isLoggedIn;
        // Sends the push registration id to the game server, unanswered.
        std::function<void(const std::string& registrationId)> sendPushRegistration;
        // Asks for the match list silently when that makes sense.
        std::function<void()> refreshMatchListSilently;

        // The store products, in catalog order.
        std::function<std::vector<StoreProduct>()> storeProducts;
        // False for an unknown product.
        std::function<bool(const std::string& productId, const std::string& priceText)> setStorePrice;
        // Nothing for an unknown product.
        std::function<std::optional<std::string>(const std::string& productId)> storePrice;

        // The busy layer of the node's scene.
        std::function<void(engine::Node* node, const std::string& text, bool animation)> showBusyLayer;
        std::function<void(engine::Node* node)> removeBusyLayer;
        // Whether the scene shows one of the account login screens.
        std::function<bool(engine::Scene* scene)> isLoginScreen;
    };

    // The installed hooks, to fill in or change one.
    static Table& table();
    // Nothing installed.
    static void reset();

    static bool isLoggedIn();                                            // false
    static void sendPushRegistration(const std::string& registrationId);
    static void refreshMatchListSilently();
    static std::vector<StoreProduct> storeProducts();                    // none
    static bool setStorePrice(const std::string& productId, const std::string& priceText);  // false
    static std::optional<std::string> storePrice(const std::string& productId);            // nothing
    // Null nodes are not passed on.
    static void showBusyLayer(engine::Node* node, const std::string& text, bool animation);
    static void removeBusyLayer(engine::Node* node);
    static bool isLoginScreen(engine::Scene* scene);                     // false
};
