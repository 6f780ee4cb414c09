/*
 * Paints one alpha-blended quad over the whole window in the layer's own colour and opacity. init
 * reads the window size once, and draw asks corners for fresh points each time, because the node's
 * transform may have changed.
 */
#include "battle/BattleSceneFlatOverlay.h"

#include "engine/BlendFunc.h"
#include "engine/Director.h"
#include "engine/GLView.h"

bool BattleSceneFlatOverlay::init() {
    if (!engine::LayerRGBA::init()) return false;
    setColor(engine::colors::black);
    setOpacity(0);
    windowSize_ = engine::Director::sharedDirector()->getWinSize();
    return true;
}

std::vector<engine::Point> BattleSceneFlatOverlay::corners() const {
    const float w = windowSize_.width;
    const float h = windowSize_.height;
    engine::Director* director = engine::Director::sharedDirector();
    std::vector<engine::Point> points;
    // Window corners, origin top left, into this node's space.
    for (const engine::Point& corner :
         {engine::Point{0, h}, engine::Point{w, h}, engine::Point{w, 0}, engine::Point{0, 0}})
        points.push_back(convertToNodeSpace(director->convertToGL(corner)));
    return points;
}

void BattleSceneFlatOverlay::draw(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) {
    engine::LayerRGBA::draw(renderer, nodeToWorld);
    engine::GLView* view = engine::GLView::sharedOpenGLView();
    view->setBlendFunc(engine::BlendFunc::alpha());
    view->drawSolidPoly(renderer, nodeToWorld, corners(), engine::Color4F::from(getColor(), getOpacity()));
}
