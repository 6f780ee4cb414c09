#pragma once

#include <vector>

#include "engine/Geometry.h"
#include "engine/Node.h"

namespace engine {
class LayerColor;
}

// The black curtain a screen swaps its contents under: an area broken into
// square tiles, hidden at first, that appear one by one when it shows and
// vanish one by one when it hides, each after its own random wait of up to
// 0.14 s. The screen times the swap itself; TransitionDissolve does the same
// for whole scenes.
class DissolveCurtain : public engine::Node {
public:
    // Before the UI scale.
    static constexpr float kTileSide = 25;
    static constexpr int kDelaySteps = 15;
    static constexpr float kDelayStep = 0.01f;
    // Over the rest of the screen.
    static constexpr int kZOrder = 2147483647;
    // The longest wait of a tile.
    static constexpr float kLongestDelay = (kDelaySteps - 1) * kDelayStep;

    // Tiles of that side from the area's top left corner, in the parent's
    // space, enough to cover it; none for a side of 0 or less.
    static DissolveCurtain* create(const engine::Rect& area, float tileSide);
    bool initWithArea(const engine::Rect& area, float tileSide);

    // What becomes of a tile's earlier flip still waiting: dropped, the later
    // one wins; or kept, so it still happens before the later one (the
    // battle's curtain, whose hide comes right as the last tiles show).
    enum class Waiting { Dropped, Kept };

    void show();
    void hide(Waiting earlier = Waiting::Dropped);

    const std::vector<engine::LayerColor*>& getTiles() const { return tiles_; }

private:
    void flip(bool show, Waiting earlier);

    std::vector<engine::LayerColor*> tiles_;  // children
};
