#pragma once

#include <vector>

#include "engine/Geometry.h"
#include "engine/Layer.h"

// A darkening sheet over the whole window, drawn as one polygon from the
// window's corners, so it covers the window wherever the node that holds it
// is moved or scaled. Black and fully clear until set.
class BattleSceneFlatOverlay : public engine::LayerRGBA {
public:
    ENGINE_CREATE_FUNC(BattleSceneFlatOverlay)
    bool init() override;

    void draw(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) override;
    // The sheet's corners in this node's space, as drawn.
    std::vector<engine::Point> corners() const;

private:
    engine::Size windowSize_;
};
