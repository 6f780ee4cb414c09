/*
 * Frames the window with four filled quads, drawn after the base layer's own drawing. init reads
 * the band width and the window size once; each draw has bands() convert the window's corners into
 * this node's space, so the frame follows the window's edges and not the node's position. Colour
 * and opacity are kept in the base layer and read back on each draw.
 */
#include "battle/BattleSceneOutlineOverlay.h"

#include <algorithm>

#include "app/SettingsManager.h"
#include "battle/model/Faction.h"
#include "engine/BlendFunc.h"
#include "engine/Director.h"
#include "engine/GLView.h"

bool BattleSceneOutlineOverlay::init() {
    if (!engine::LayerRGBA::init()) return false;
    setColor(engine::colors::black);
    setOpacity(0);
    // A scale of 2.5 gives bands 2 wide. 0.5, 1000 and NaN, which fails both comparisons, all give
    // 1, and the upper bound keeps the cast to int in range.
    const float scale = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    // Below a scale of 1 a truncated width would draw nothing.
    bandWidth_ = scale >= 1 && scale < 1000 ? static_cast<int>(scale) : 1;
    windowSize_ = engine::Director::sharedDirector()->getWinSize();
    return true;
}

void BattleSceneOutlineOverlay::setColorForFaction(const Faction* faction) {
    setColor(faction ? faction->getFactionColor() : engine::colors::white);
}

std::vector<std::vector<engine::Point>> BattleSceneOutlineOverlay::bands() const {
    const float w = windowSize_.width;
    const float h = windowSize_.height;
    const auto b = static_cast<float>(bandWidth_);
    // With w = 960, h = 640 and b = 2 the first band spans y 638 to 640 and the last x 958 to 960.
    const std::vector<std::vector<engine::Point>> window = {
        {{0, h}, {w, h}, {w, h - b}, {0, h - b}},
        {{0, b}, {w, b}, {w, 0}, {0, 0}},
        {{0, h}, {b, h}, {b, 0}, {0, 0}},
        {{w - b, h}, {w, h}, {w, 0}, {w - b, 0}},
    };
    engine::Director* director = engine::Director::sharedDirector();
    std::vector<std::vector<engine::Point>> out;
    for (const auto& band : window) {
        std::vector<engine::Point> points;
        for (const engine::Point& corner : band) points.push_back(convertToNodeSpace(director->convertToGL(corner)));
        out.push_back(std::move(points));
    }
    return out;
}

void BattleSceneOutlineOverlay::draw(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) {
    engine::LayerRGBA::draw(renderer, nodeToWorld);
    engine::GLView* view = engine::GLView::sharedOpenGLView();
    view->setBlendFunc(engine::BlendFunc::alpha());
    const engine::Color4F fill = engine::Color4F::from(getColor(), getOpacity());
    for (const auto& band : bands()) view->drawSolidPoly(renderer, nodeToWorld, band, fill);
}
