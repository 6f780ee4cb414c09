/*
 * Draws a rectangle whose corners are blended from a start and an end colour along a direction.
 * The start colour is the base layer's own colour, while the end colour, both opacities and the
 * direction are fields of this class. draw asks cornerColors for the blend each time, so the
 * setters take effect without a further call.
 */
#include "LayerGradient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Renderer.h"

namespace engine {

LayerGradient* LayerGradient::create() {
    auto* layer = new LayerGradient();
    if (layer->init()) return static_cast<LayerGradient*>(layer->autorelease());
    delete layer;
    return nullptr;
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) { return create(start, end, {0, -1}); }

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Point& direction) {
    auto* layer = new LayerGradient();
    if (layer->initWithColor(start, end, direction)) return static_cast<LayerGradient*>(layer->autorelease());
    delete layer;
    return nullptr;
}

bool LayerGradient::init() { return initWithColor({0, 0, 0, 255}, {0, 0, 0, 255}); }

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, {0, -1});
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Point& direction) {
    // The base opacity starts at 255 because the start colour's alpha goes into startOpacity_;
    // passing it here too would apply it twice.
    if (!LayerColor::initWithColor({start.r, start.g, start.b, 255})) return false;
    endColor_ = end.rgb();
    startOpacity_ = start.a;
    endOpacity_ = end.a;
    direction_ = direction;
    compressed_ = true;
    return true;
}

void LayerGradient::setStartColor(const Color3B& color) { setColor(color); }

LayerGradient::Corners LayerGradient::cornerColors() const {
    float opacity = getDisplayedOpacity() / 255.0f;
    Color3B s = getDisplayedColor();
    float sa = startOpacity_ * opacity, ea = endOpacity_ * opacity;
    float length = direction_.length();
    // A zero direction cannot be normalised, so the whole rectangle gets the start colour.
    if (length == 0) {
        Color4B flat{s.r, s.g, s.b, static_cast<std::uint8_t>(std::lround(sa))};
        return {flat, flat, flat, flat};
    }
    const float c = std::sqrt(2.0f);
    Point u = direction_ / length;
    // Stretches u until |x| + |y| equals c, so that f below reaches exactly 1 and 0 at opposite
    // corners. Without this, the direction (0, -1) only runs from about 0.85 at the top to 0.15 at
    // the bottom.
    if (compressed_) u = u * (c / (std::fabs(u.x) + std::fabs(u.y)));
    // The share of the start colour at a corner (x, y each -1 or 1): the
    // direction points from the start colour to the end colour.
    auto mix = [&](float x, float y) {
        float f = (c - x * u.x - y * u.y) / (2.0f * c);
        auto channel = [f](float from, float to) {
            // Rounding can carry a value slightly past the range, and the clamp keeps it within a
            // byte.
            return static_cast<std::uint8_t>(std::lround(std::clamp(to + (from - to) * f, 0.0f, 255.0f)));
        };
        return Color4B{channel(s.r, endColor_.r), channel(s.g, endColor_.g), channel(s.b, endColor_.b),
                       channel(sa, ea)};
    };
    // The order must match the fields of Corners: bottom left, bottom right, top left, top right.
    return {mix(-1, -1), mix(1, -1), mix(-1, 1), mix(1, 1)};
}

void LayerGradient::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    Corners k = cornerColors();
    renderer.drawGradientRect(nodeToWorld, Rect(Point(), getContentSize()), k.bottomLeft, k.bottomRight, k.topLeft,
                              k.topRight);
}

std::string LayerGradient::describe() const {
    char text[96];
    Color3B s = getColor();
    std::snprintf(text, sizeof text, " gradient=(%d,%d,%d,%d)->(%d,%d,%d,%d)", s.r, s.g, s.b, startOpacity_,
                  endColor_.r, endColor_.g, endColor_.b, endOpacity_);
    // Calls Layer::describe, not LayerColor's, so the line shows the gradient in place of the
    // single colour.
    return Layer::describe() + text;
}

}  // namespace engine
