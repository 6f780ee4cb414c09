#pragma once

#include "engine/Scene.h"

// The main-menu host: the sidebar on the left and one screen layer beside
// it. The least form: the swap has no cover of black squares yet.
class MainMenuScene : public engine::Scene {
public:
    static constexpr int kSidebarZOrder = 40;
    static constexpr int kMainLayerZOrder = 50;

    ENGINE_CREATE_FUNC(MainMenuScene)
    // Takes the sidebar singleton over from any earlier main-menu scene.
    bool init() override;

    // Shows the layer beside the sidebar in place of the one shown.
    void transitionToMainLayer(engine::Node* layer);
    engine::Node* getMainLayer() const { return mainLayer_; }

private:
    engine::Node* mainLayer_ = nullptr;
};
