#pragma once

#include <functional>

#include "engine/Geometry.h"

namespace engine {
class Scene;
}
class BattleScene;

// Screens that the battle pushes over itself (the codex, the tactical menu);
// the folders that hold them also open the battle, so start-up registers
// how to make each (StartupHooks). An unregistered one is logged and not
// pushed.
class BattleScreens {
public:
    // The codex at a unit's article, with its top bar when asked.
    using CodexScene = std::function<engine::Scene*(const engine::Size& size, int unitDataID, bool topBar)>;

    static void setCodexScene(CodexScene make);
    static engine::Scene* codexScene(const engine::Size& size, int unitDataID, bool topBar);
    // The in-battle menu with the match chat, over the battle.
    using TacticalMenuScene = std::function<engine::Scene*(BattleScene* battle)>;
    static void setTacticalMenuScene(TacticalMenuScene make);
    static engine::Scene* tacticalMenuScene(BattleScene* battle);
    // Forgets every registration (tests).
    static void reset();
};
