#pragma once

#include <functional>

namespace engine {
class Scene;
}

// What the UI kit needs of the screens above it, which it may not include:
// the way back to the login screen. Start-up installs the real ones
// (StartupHooks); until then each call does nothing or answers its default.
class UiHooks {
public:
    struct Table {
        // Empties the match list and its server time and scrolls the
        // sidebar back to its top.
        std::function<void()> clearSessionLists;
        // Whether the scene shows the existing-account login screen.
        std::function<bool(engine::Scene* scene)> isLoginExistingAccountScreen;
        // A new scene holding the existing-account login screen.
        std::function<engine::Scene*()> loginExistingAccountScene;
    };

    // The installed hooks, to fill in or change one.
    static Table& table();
    // Nothing installed.
    static void reset();

    static void clearSessionLists();
    static bool isLoginExistingAccountScreen(engine::Scene* scene);  // false; null scenes too
    static engine::Scene* loginExistingAccountScene();               // null
};
