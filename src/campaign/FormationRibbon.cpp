/*
 * Draws a band between two sprites by turning the line between their positions into two filled
 * quads, a black outline and a slightly narrower coloured band over it.
 */
#include "campaign/FormationRibbon.h"

#include <cmath>

#include "app/SettingsManager.h"
#include "engine/GLView.h"
#include "engine/Sprite.h"
#include "ui/Create.h"

FormationRibbon* FormationRibbon::create(engine::Sprite* a, engine::Sprite* b) {
    return createWith(new FormationRibbon(), &FormationRibbon::init, a, b);
}

bool FormationRibbon::init(engine::Sprite* a, engine::Sprite* b) {
    if (!Node::init()) return false;
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    a_ = a;
    b_ = b;
    // Starts fully transparent, so the band shows only once its opacity is raised.
    setOpacity(0);
    return true;
}

void FormationRibbon::draw(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) {
    Node::draw(renderer, nodeToWorld);
    if (!a_ || !b_) return;
    // The ends live in the ribbon's parent; the ribbon itself stays untransformed there.
    const engine::Point p = a_->getPosition() - getPosition();
    const engine::Point q = b_->getPosition() - getPosition();
    const engine::Point v = q - p;
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // Ends at the same point give no direction and would divide by zero below; the negated test
    // also stops NaN.
    if (!(length > 0)) return;
    const float f = getDisplayedOpacity() / 255.0f;
    const engine::Color3B c = getDisplayedColor();
    engine::GLView* view = engine::GLView::sharedOpenGLView();
    const struct {
        float half;
        engine::Color4F fill;
    } layers[] = {
        {kOutlineWidth * scale_ / 2, {0, 0, 0, f}},
        {kBandWidth * scale_ / 2, {c.r * f / 255, c.g * f / 255, c.b * f / 255, f}},
    };
    for (const auto& layer : layers) {
        // Turns v by 90 degrees and scales it to half the width: v = (3, 4) with half 5 gives n =
        // (-4, 3).
        const engine::Point n = engine::Point{-v.y, v.x} * (layer.half / length);
        view->drawSolidPoly(renderer, nodeToWorld, {p + n, p - n, q - n, q + n}, layer.fill);
    }
}
