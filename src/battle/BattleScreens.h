#pragma once

#include <functional>

#include "engine/Geometry.h"

namespace engine {
class Node;
class Scene;
}
class BattleScene;

// Screens of other folders that the battle pushes over itself (the codex,
// the options screen);
// the folders that hold them also open the battle, so start-up registers
// how to make each (StartupHooks). An unregistered one is logged and not
// pushed.
class BattleScreens {
public:
    // The codex at a unit's article, with its top bar when asked.
    using CodexScene = std::function<engine::Scene*(const engine::Size& size, int unitDataID, bool topBar)>;

    static void setCodexScene(CodexScene make);
    static engine::Scene* codexScene(const engine::Size& size, int unitDataID, bool topBar);
    // The codex at its unit list (the tactical menu's codex button).
    using CodexMenuScene = std::function<engine::Scene*(const engine::Size& size, bool topBar)>;
    static void setCodexMenuScene(CodexMenuScene make);
    static engine::Scene* codexMenuScene(const engine::Size& size, bool topBar);
    // The options screen; the battle flag gives it its close button.
    using OptionsScene = std::function<engine::Scene*(const engine::Size& size, bool battle)>;
    static void setOptionsScene(OptionsScene make);
    static engine::Scene* optionsScene(const engine::Size& size, bool battle);
    // The main menu's own tutorial overlay, laid over a main-menu scene.
    using MainMenuTutorialOverlay = std::function<engine::Node*()>;
    static void setMainMenuTutorialOverlay(MainMenuTutorialOverlay make);
    static engine::Node* mainMenuTutorialOverlay();
    // Forgets every registration (tests).
    static void reset();
};
