/*
 * Makes screens through factories registered from outside, so the battle can open them without
 * including their headers. A setter moves the factory into a function-local static; the matching
 * getter calls it with the caller's arguments and returns what it made. With no factory set, the
 * getter logs a warning and returns null, which the caller has to check for. Registering again
 * replaces the earlier factory.
 */
#include "battle/BattleScreens.h"

#include "engine/Platform.h"

namespace {
// The local static is built on first use, so registering works even from another file's static
// initialiser.
BattleScreens::CodexScene& codex() {
    static BattleScreens::CodexScene make;
    return make;
}
BattleScreens::CodexMenuScene& codexMenu() {
    static BattleScreens::CodexMenuScene make;
    return make;
}
BattleScreens::OptionsScene& options() {
    static BattleScreens::OptionsScene make;
    return make;
}
BattleScreens::MainMenuTutorialOverlay& mainMenuTutorial() {
    static BattleScreens::MainMenuTutorialOverlay make;
    return make;
}
void logMissing(const char* what) {
    engine::platform::logf(engine::platform::LogLevel::Warn, "BattleScreens", "no %s screen registered", what);
}
}  // namespace

void BattleScreens::setCodexScene(CodexScene make) { codex() = std::move(make); }

engine::Scene* BattleScreens::codexScene(const engine::Size& size, int unitDataID, bool topBar) {
    // Calling an empty std::function throws std::bad_function_call, so the test comes first.
    if (!codex()) {
        logMissing("codex");
        return nullptr;
    }
    return codex()(size, unitDataID, topBar);
}

void BattleScreens::setCodexMenuScene(CodexMenuScene make) { codexMenu() = std::move(make); }

engine::Scene* BattleScreens::codexMenuScene(const engine::Size& size, bool topBar) {
    if (!codexMenu()) {
        logMissing("codex");
        return nullptr;
    }
    return codexMenu()(size, topBar);
}

void BattleScreens::setOptionsScene(OptionsScene make) { options() = std::move(make); }

engine::Scene* BattleScreens::optionsScene(const engine::Size& size, bool battle) {
    if (!options()) {
        logMissing("options");
        return nullptr;
    }
    return options()(size, battle);
}

void BattleScreens::setMainMenuTutorialOverlay(MainMenuTutorialOverlay make) { mainMenuTutorial() = std::move(make); }

engine::Node* BattleScreens::mainMenuTutorialOverlay() {
    if (!mainMenuTutorial()) {
        logMissing("main-menu tutorial");
        return nullptr;
    }
    return mainMenuTutorial()();
}

void BattleScreens::reset() {
    // Assigning null empties a std::function, which puts the getters back on their warning path.
    mainMenuTutorial() = nullptr;
    codex() = nullptr;
    codexMenu() = nullptr;
    options() = nullptr;
}
