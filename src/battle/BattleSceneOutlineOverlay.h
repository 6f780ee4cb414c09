#pragma once

#include <vector>

#include "engine/Geometry.h"
#include "engine/Layer.h"

class Faction;

// A thin frame of four bands along the window's edges in the player's
// colour, drawn from the window's corners like the flat overlay. Black and
// fully clear until set.
class BattleSceneOutlineOverlay : public engine::LayerRGBA {
public:
    ENGINE_CREATE_FUNC(BattleSceneOutlineOverlay)
    bool init() override;

    // The faction's colour; white without a faction.
    void setColorForFaction(const Faction* faction);
    // The UI scale truncated, never below 1.
    int getBandWidth() const { return bandWidth_; }

    void draw(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) override;
    // The four bands' corners in this node's space: top, bottom, left, right.
    std::vector<std::vector<engine::Point>> bands() const;

private:
    int bandWidth_ = 1;
    engine::Size windowSize_;
};
