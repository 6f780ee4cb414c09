#include "battle/BattleScreens.h"

#include "engine/Platform.h"

namespace {
BattleScreens::CodexScene& codex() {
    static BattleScreens::CodexScene make;
    return make;
}
BattleScreens::TacticalMenuScene& tacticalMenu() {
    static BattleScreens::TacticalMenuScene make;
    return make;
}
}  // namespace

void BattleScreens::setCodexScene(CodexScene make) { codex() = std::move(make); }

engine::Scene* BattleScreens::codexScene(const engine::Size& size, int unitDataID, bool topBar) {
    if (!codex()) {
        engine::platform::log(engine::platform::LogLevel::Warn, "BattleScreens", "no codex screen registered");
        return nullptr;
    }
    return codex()(size, unitDataID, topBar);
}

void BattleScreens::setTacticalMenuScene(TacticalMenuScene make) { tacticalMenu() = std::move(make); }

engine::Scene* BattleScreens::tacticalMenuScene(BattleScene* battle) {
    if (!tacticalMenu()) {
        engine::platform::log(engine::platform::LogLevel::Warn, "BattleScreens", "no tactical menu registered");
        return nullptr;
    }
    return tacticalMenu()(battle);
}

void BattleScreens::reset() {
    codex() = nullptr;
    tacticalMenu() = nullptr;
}
