/*
 * Creates the game's scenes and layers on request and recognises ones that already exist, so
 * callers can work with plain engine pointers instead of concrete screen classes. Creation
 * forwards to the screen's own create or scene function; recognition is a dynamic_cast to that
 * class. sidebarScreen() and isSidebarScreen() switch over the same enum and must stay paired: the
 * class one creates for a value is the class the other looks for. The main menu functions take a
 * node and pass the request on only if it really is a MainMenuScene.
 */
#include "app/startup/GameScreenFactory.h"

#include "battle/BattleTutorialPhase.h"
#include "campaign/BrigadeSummary.h"
#include "campaign/CodexMenuLayer.h"
#include "campaign/ContractsLayer.h"
#include "engine/Scene.h"
#include "frontend/CompanyStandardLayer.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/LoginSetUsername.h"
#include "frontend/MainMenuScene.h"
#include "frontend/MainMenuTutorialLayer.h"
#include "frontend/OptionsMenuLayer.h"
#include "frontend/StoreLayer.h"
#include "lobby/MultiplayerLayer.h"
#include "profile/sidebar/PlayerStatLayer.h"

engine::Scene* GameScreenFactory::loginExistingAccountScene() { return LoginExistingAccountScene::scene(); }

// The scene must not be null. It is the child under the tag that gets tested, not the scene; if
// there is no such child, the cast of null gives false.
bool GameScreenFactory::isLoginExistingAccountScreen(engine::Scene* scene) {
    return dynamic_cast<LoginExistingAccountScene*>(scene->getChildByTag(LoginExistingAccountScene::kLayerTag)) !=
           nullptr;
}

// Rows and scroll offsets go together, so no offset outlives the list it was scrolled on.
void GameScreenFactory::clearSessionLists() {
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    sidebar->clearMatchSummaries();
    sidebar->resetScrollOffsets();
}

engine::Scene* GameScreenFactory::commanderNameScene() { return LoginSetUsername::scene(); }

engine::Scene* GameScreenFactory::battleTutorialScene(int matchId, bool showMap) {
    return BattleTutorialPhase::scene(matchId, showMap);
}

// The layer is put in before the scene is handed over. If the scene can't be created, the result
// is null and mainLayer is left untouched.
engine::Scene* GameScreenFactory::mainMenuScene(engine::Node* mainLayer) {
    MainMenuScene* scene = MainMenuScene::create();
    if (scene) scene->transitionToMainLayer(mainLayer);
    return scene;
}

bool GameScreenFactory::isMainMenuScene(engine::Node* node) { return dynamic_cast<MainMenuScene*>(node) != nullptr; }

engine::Node* GameScreenFactory::mainLayerOf(engine::Node* mainMenuScene) {
    auto* scene = dynamic_cast<MainMenuScene*>(mainMenuScene);
    return scene ? scene->getMainLayer() : nullptr;
}

// For any other node, or null, nothing happens and the layer is not attached anywhere.
void GameScreenFactory::transitionToMainLayer(engine::Node* mainMenuScene, engine::Node* layer) {
    if (auto* scene = dynamic_cast<MainMenuScene*>(mainMenuScene)) scene->transitionToMainLayer(layer);
}

engine::Node* GameScreenFactory::mainMenuTutorialOverlay() { return MainMenuTutorialLayer::create(); }

engine::Node* GameScreenFactory::sidebarScreen(SidebarScreen screen, const engine::Size& screenSize,
                                               const engine::Size&) {
    switch (screen) {
        // The -1 goes where multiplayerLobby() passes a match id and, in the next case, where
        // campaignMap() passes a pin; the sidebar has neither to give.
        case SidebarScreen::Multiplayer: return MultiplayerLayer::create(-1);
        case SidebarScreen::Campaign: return ContractsLayer::create(-1);
        case SidebarScreen::Store: return StoreLayer::create();
        case SidebarScreen::CompanyStandard: return CompanyStandardLayer::create();
        case SidebarScreen::Options: return OptionsMenuLayer::createWithSize(screenSize, false);
        case SidebarScreen::Codex: return CodexMenuLayer::create(screenSize, false);
    }
    // Reached only by a value outside the cases. With no default label, compilers can warn when a
    // new enumerator is not handled above.
    return nullptr;
}

bool GameScreenFactory::isSidebarScreen(SidebarScreen screen, engine::Node* layer) {
    switch (screen) {
        case SidebarScreen::Multiplayer: return dynamic_cast<MultiplayerLayer*>(layer) != nullptr;
        case SidebarScreen::Campaign: return dynamic_cast<ContractsLayer*>(layer) != nullptr;
        case SidebarScreen::Store: return dynamic_cast<StoreLayer*>(layer) != nullptr;
        case SidebarScreen::CompanyStandard: return dynamic_cast<CompanyStandardLayer*>(layer) != nullptr;
        case SidebarScreen::Options: return dynamic_cast<OptionsMenuLayer*>(layer) != nullptr;
        case SidebarScreen::Codex: return dynamic_cast<CodexMenuLayer*>(layer) != nullptr;
    }
    return false;
}

// The same class as the sidebar's Campaign screen, so isSidebarScreen() reports Campaign for this
// layer too.
engine::Node* GameScreenFactory::campaignMap(int pin) { return ContractsLayer::create(pin); }

engine::Node* GameScreenFactory::multiplayerLobby(int matchId) { return MultiplayerLayer::create(matchId); }

engine::Node* GameScreenFactory::brigadeSummary(int brigadeTypeId, int progressId) {
    return BrigadeSummary::createWithBrigadeID(brigadeTypeId, progressId);
}

engine::Scene* GameScreenFactory::codexScene(const engine::Size& size, int unitDataID, bool topBar) {
    return CodexMenuLayer::scene(size, unitDataID, topBar);
}

engine::Scene* GameScreenFactory::codexMenuScene(const engine::Size& size, bool topBar) {
    return CodexMenuLayer::scene(size, topBar);
}

engine::Scene* GameScreenFactory::optionsScene(const engine::Size& size, bool battle) {
    return OptionsMenuLayer::sceneWithSize(size, battle);
}
