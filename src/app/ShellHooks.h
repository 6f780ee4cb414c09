#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Node;
class Scene;
}  // namespace engine

// What the shell needs of the layers above it (the operation layer, the
// profile and its catalogs, the UI kit, the screens), which it may not
// include. Start-up installs the answers (GameShellHooks); until then each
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

    // Start-up's side: every answer is pure, so none can be left out.
    class Answers {
    public:
        virtual ~Answers() = default;
        // Whether a session is held.
        virtual bool isLoggedIn() = 0;
        // Sends the push registration id to the game server, unanswered.
        virtual void sendPushRegistration(const std::string& registrationId) = 0;
        // Asks for the match list silently when that makes sense.
        virtual void refreshMatchListSilently() = 0;

        // The store products, in catalog order.
        virtual std::vector<StoreProduct> storeProducts() = 0;
        // False for an unknown product.
        virtual bool setStorePrice(const std::string& productId, const std::string& priceText) = 0;
        // Nothing for an unknown product.
        virtual std::optional<std::string> storePrice(const std::string& productId) = 0;

        // The busy layer of the node's scene; never given null.
        virtual void showBusyLayer(engine::Node* node, const std::string& text, bool animation) = 0;
        virtual void removeBusyLayer(engine::Node* node) = 0;
        // Whether the scene shows one of the account login screens; never
        // asked of null.
        virtual bool isLoginScreen(engine::Scene* scene) = 0;
    };

    // The run owns them, in place of any earlier ones; null for none.
    static void install(std::unique_ptr<Answers> answers);

    static bool isLoggedIn();  // false
    static void sendPushRegistration(const std::string& registrationId);
    static void refreshMatchListSilently();
    static std::vector<StoreProduct> storeProducts();                                       // none
    static bool setStorePrice(const std::string& productId, const std::string& priceText);  // false
    static std::optional<std::string> storePrice(const std::string& productId);             // nothing
    // Null nodes are not passed on.
    static void showBusyLayer(engine::Node* node, const std::string& text, bool animation);
    static void removeBusyLayer(engine::Node* node);
    static bool isLoginScreen(engine::Scene* scene);  // false
};
