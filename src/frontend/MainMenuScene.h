#pragma once

#include <string>
#include <vector>

#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "ui/DissolveCurtain.h"

namespace engine {
class Layer;
class LayerColor;
}  // namespace engine
class TouchCaptureLayerColor;

// The main-menu host: the sidebar on the left and one screen layer beside
// it. A screen swap covers the screen area with black squares for 0.4 s,
// changing the screen halfway, and holds every touch meanwhile.
class MainMenuScene : public engine::Scene, public engine::TouchDelegate {
public:
    static constexpr int kSidebarZOrder = 40;
    static constexpr int kMainLayerZOrder = 50;
    static constexpr int kTutorialZOrder = 61;
    static constexpr int kCaptureZOrder = 100;
    static constexpr int kCapturePriority = -150;
    static constexpr int kTouchPriority = -202;
    static constexpr float kSquareSide = DissolveCurtain::kTileSide;
    static constexpr float kSwapStep = 0.2f;
    static constexpr const char* kMusic = "BRFD_BGM_Main.mp3";

    ENGINE_CREATE_FUNC(MainMenuScene)
    ~MainMenuScene() override;
    // Takes the sidebar singleton over from any earlier main-menu scene.
    bool init() override;

    // Shows the layer beside the sidebar in place of the one shown: at once
    // for the first, under the squares after that. The scene takes it over.
    void transitionToMainLayer(engine::Node* layer);
    void midTransitionToMainLayer();
    void endTransitionToMainLayer();

    engine::Node* getMainLayer() const { return mainLayer_; }
    engine::Layer* getTutorialLayer() const { return tutorialLayer_; }
    TouchCaptureLayerColor* getCaptureLayer() const { return captureLayer_; }
    const std::vector<engine::LayerColor*>& getSquares() const { return squares_->getTiles(); }

    // The end-of-tutorial boxes of the campaign, shown on every enter.
    void runTutorial();
    void endTutorial(engine::Ref* box = nullptr);
    void onTutorialSetState(engine::Ref* operation);
    void returnToLoginScene(engine::Ref* box = nullptr);

    void onEnter() override;
    void onExit() override;
    // Registered only to sit in the dispatcher's order; takes no touch.
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

private:
    void tutorialBox(const std::string& text, engine::SEL_CallFuncO action);

    float uiScale_ = 1;
    TouchCaptureLayerColor* captureLayer_ = nullptr;
    engine::Node* mainLayer_ = nullptr;
    engine::Node* pendingLayer_ = nullptr;
    engine::Layer* tutorialLayer_ = nullptr;
    DissolveCurtain* squares_ = nullptr;  // on the capture layer
};
