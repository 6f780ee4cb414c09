/*
 * Covers an area with black tiles and flips their visibility at random moments. The tiles are
 * built once as hidden children, and show and hide both go through flip, which gives each tile its
 * own delayed action. The node must be in a running scene for those actions to advance.
 */
#include "ui/DissolveCurtain.h"

#include <cmath>

#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Layer.h"
#include "engine/Platform.h"
#include "ui/Create.h"

DissolveCurtain* DissolveCurtain::create(const engine::Rect& area, float tileSide) {
    return createWith(new DissolveCurtain(), &DissolveCurtain::initWithArea, area, tileSide);
}

bool DissolveCurtain::initWithArea(const engine::Rect& area, float tileSide) {
    if (!Node::init()) return false;
    if (tileSide <= 0) return true;
    // Rounding up covers the remainder: a width of 110 with tiles of 25 gives 4.4, so 5 columns,
    // the last reaching 15 past the edge.
    const int rows = static_cast<int>(std::ceil(area.size.height / tileSide));
    const int columns = static_cast<int>(std::ceil(area.size.width / tileSide));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            engine::LayerColor* tile = engine::LayerColor::create({0, 0, 0, 255}, tileSide, tileSide);
            tile->setVisible(false);
            // Layers ignore their anchor by default; without this call the top-left anchor set
            // next would not affect the position.
            tile->ignoreAnchorPointForPosition(false);
            tile->setAnchorPoint({0, 1});
            tile->setPosition(area.minX() + static_cast<float>(c) * tileSide,
                              area.maxY() - static_cast<float>(r) * tileSide);
            addChild(tile);
            tiles_.push_back(tile);
        }
    }
    return true;
}

void DissolveCurtain::show() { flip(true, Waiting::Dropped); }

void DissolveCurtain::hide(Waiting earlier) { flip(false, earlier); }

void DissolveCurtain::flip(bool show, Waiting earlier) {
    for (engine::LayerColor* tile : tiles_) {
        // Skipping the stop leaves an earlier flip running beside the new one, each on its own
        // wait.
        if (earlier == Waiting::Dropped) tile->stopAllActions();
        // The remainder runs from 0 to kDelaySteps - 1, so the waits go from 0 to 0.14 s in steps
        // of 0.01.
        const float delay = static_cast<float>(engine::platform::randomU32() % kDelaySteps) * kDelayStep;
        // Show and Hide are different types, so the conditional needs both cast to their common
        // base.
        engine::FiniteTimeAction* flip = show ? static_cast<engine::FiniteTimeAction*>(engine::Show::create())
                                              : static_cast<engine::FiniteTimeAction*>(engine::Hide::create());
        tile->runAction(engine::Sequence::create(engine::DelayTime::create(delay), flip));
    }
}
