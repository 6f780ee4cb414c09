#pragma once

#include <vector>

#include "battle/model/MapArray.h"
#include "engine/Geometry.h"
#include "engine/Layer.h"

class BattleBoard;

// The layer of the terrain node that outlines the auras of the selected
// unit, following the heights of the map, in a colour that pulses between
// red and white. The outline is recomputed every frame: the mask of tiles in
// reach first, then the lines around it.
class AuraLayer : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(AuraLayer)

    // One straight line of the outline, in the terrain node's space.
    struct Line {
        enum Kind { FullEdge, HalfEdge, Vertical };
        engine::Point from;
        engine::Point to;
        Kind kind = FullEdge;
    };

    // 1 on every tile within the Manhattan range of (x, y) (of each tile of
    // the 2 x 2 block for a swarm unit), 0 elsewhere.
    static MapArray auraMask(int width, int height, int x, int y, int range, bool swarm);
    // The outline of a mask of the board's size over the board's heights; w
    // and h are the half tile width and height.
    static std::vector<Line> outline(const MapArray& mask, const BattleBoard& board, float w, float h);

    void draw(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) override;
    // The lines drawn for one aura, with the last draw's tile size.
    std::vector<Line> drawAuraAt(int x, int y, int range, bool swarm) const;

    // The pulse of the outline's colour; runs on across battles, within [0, 2π).
    static float getPulsePhase();
    static void setPulsePhase(float phase);
    // Advances the pulse by one frame and answers the colour for it.
    static engine::Color4F nextPulseColour();

private:
    BattleBoard* board() const;
};
