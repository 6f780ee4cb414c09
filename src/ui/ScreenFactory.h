#pragma once

#include <memory>

#include "engine/Geometry.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

// The screens that the UI kit, the sidebar and the battle open but may not
// include: they sit above them, or beside them (the battle and the campaign
// open each other). Start-up implements the whole of it once
// (GameScreenFactory), so a screen it leaves out does not compile. Each
// answers null when its screen cannot be made.
class ScreenFactory {
public:
    // The screens of the sidebar's buttons.
    enum class SidebarScreen { Multiplayer, Campaign, Store, CompanyStandard, Options, Codex };

    virtual ~ScreenFactory() = default;

    // The run's factory; null until start-up installs one (a test of a lower
    // layer alone), and then nothing opens.
    static ScreenFactory* current();
    // The run owns it, in place of any earlier one.
    static void install(std::unique_ptr<ScreenFactory> factory);

    // --- the way in and out of a session ---
    virtual engine::Scene* loginExistingAccountScene() = 0;
    // Whether the scene shows the existing-account login screen; never
    // asked of null.
    virtual bool isLoginExistingAccountScreen(engine::Scene* scene) = 0;
    // Empties the match list and its server time and scrolls the sidebar back
    // to its top.
    virtual void clearSessionLists() = 0;
    virtual engine::Scene* commanderNameScene() = 0;
    // The battle tutorial that fetches and plays the match.
    virtual engine::Scene* battleTutorialScene(int matchId, bool showMap) = 0;

    // --- the main menu ---
    // A main-menu scene with the screen beside the sidebar.
    virtual engine::Scene* mainMenuScene(engine::Node* mainLayer) = 0;
    virtual bool isMainMenuScene(engine::Node* node) = 0;
    // The screen a main-menu scene shows now, or null.
    virtual engine::Node* mainLayerOf(engine::Node* mainMenuScene) = 0;
    // Puts the screen in with the scene's transition.
    virtual void transitionToMainLayer(engine::Node* mainMenuScene, engine::Node* layer) = 0;
    // The main menu's own tutorial overlay, laid over a main-menu scene.
    virtual engine::Node* mainMenuTutorialOverlay() = 0;
    // `screenSize` is the window less the sidebar's width.
    virtual engine::Node* sidebarScreen(SidebarScreen screen, const engine::Size& screenSize,
                                        const engine::Size& windowSize) = 0;
    // Whether the layer is already of that screen's class.
    virtual bool isSidebarScreen(SidebarScreen screen, engine::Node* layer) = 0;
    // The campaign map opened on the pin (-1 none).
    virtual engine::Node* campaignMap(int pin) = 0;
    // The multiplayer lobby opening the match (-1 none).
    virtual engine::Node* multiplayerLobby(int matchId) = 0;

    // --- panels and screens pushed over others ---
    virtual engine::Node* brigadeSummary(int brigadeTypeId, int progressId) = 0;
    // The codex at a unit's article, with its top bar when asked.
    virtual engine::Scene* codexScene(const engine::Size& size, int unitDataID, bool topBar) = 0;
    // The codex at its unit list.
    virtual engine::Scene* codexMenuScene(const engine::Size& size, bool topBar) = 0;
    // The options screen; the battle flag gives it its close button.
    virtual engine::Scene* optionsScene(const engine::Size& size, bool battle) = 0;
};
