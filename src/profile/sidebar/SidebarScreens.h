#pragma once

#include <functional>

#include "engine/Geometry.h"

namespace engine {
class Node;
}

// The screens the sidebar opens (options, match list, campaign map, codex,
// store, banner editor) and the main-menu scene that shows them sit above the
// sidebar, which may not include them. Start-up registers how to make each
// screen and how the scene swaps its main layer (StartupHooks); a button
// whose screen is not registered logs and does nothing.
class SidebarScreens {
public:
    // The main-menu scene as the sidebar sees its parent.
    struct Host {
        // Whether the node is a main-menu scene.
        std::function<bool(engine::Node* parent)> isMainMenuScene;
        // The screen the scene shows now, or null.
        std::function<engine::Node*(engine::Node* parent)> getMainLayer;
        // Puts the new screen in with the scene's transition.
        std::function<void(engine::Node* parent, engine::Node* layer)> transitionToMainLayer;
    };

    // One button's screen.
    struct Screen {
        // A new screen; `screenSize` is the window less the sidebar's width,
        // `windowSize` the whole window. Null when it cannot be made.
        std::function<engine::Node*(const engine::Size& screenSize, const engine::Size& windowSize)> create;
        // Whether the layer is already of this screen's class.
        std::function<bool(engine::Node* layer)> isShowing;
    };

    static void setHost(Host host);
    // Null when start-up registered none, or one without its three functions.
    static const Host* host();

    static void registerScreen(int buttonId, Screen screen);
    // Null when none (or an incomplete one) is registered for the button.
    static const Screen* screen(int buttonId);

    // Nothing registered (tests).
    static void reset();
};
