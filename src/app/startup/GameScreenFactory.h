/*
 * Declares the ScreenFactory implementation that knows the concrete screens, while its users see
 * only the base interface and engine types. It declares no fields, so what it returns depends on
 * the arguments and on the screens themselves.
 */
#pragma once

#include "ui/ScreenFactory.h"

// The game's screens for the layers below them; installed with the rest of
// start-up's wiring (StartupHooks).
class GameScreenFactory : public ScreenFactory {
public:
    engine::Scene* loginExistingAccountScene() override;
    bool isLoginExistingAccountScreen(engine::Scene* scene) override;
    void clearSessionLists() override;
    engine::Scene* commanderNameScene() override;
    engine::Scene* battleTutorialScene(int matchId, bool showMap) override;

    engine::Scene* mainMenuScene(engine::Node* mainLayer) override;
    bool isMainMenuScene(engine::Node* node) override;
    // Null if the node is not a main menu scene, so it can be asked of whatever scene is at hand.
    engine::Node* mainLayerOf(engine::Node* mainMenuScene) override;
    void transitionToMainLayer(engine::Node* mainMenuScene, engine::Node* layer) override;
    engine::Node* mainMenuTutorialOverlay() override;
    engine::Node* sidebarScreen(SidebarScreen screen, const engine::Size& screenSize,
                                const engine::Size& windowSize) override;
    // Judges by type alone, not by how the layer was opened; a null layer gives false.
    bool isSidebarScreen(SidebarScreen screen, engine::Node* layer) override;
    engine::Node* campaignMap(int pin) override;
    engine::Node* multiplayerLobby(int matchId) override;

    engine::Node* brigadeSummary(int brigadeTypeId, int progressId) override;
    engine::Scene* codexScene(const engine::Size& size, int unitDataID, bool topBar) override;
    engine::Scene* codexMenuScene(const engine::Size& size, bool topBar) override;
    engine::Scene* optionsScene(const engine::Size& size, bool battle) override;
};
