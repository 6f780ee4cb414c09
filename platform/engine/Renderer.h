#pragma once

#include <vector>

#include "BlendFunc.h"
#include "Color.h"
#include "Geometry.h"

namespace engine {

class Texture2D;

// A rectangle of a node showing part of a texture.
struct TexturedQuad {
    Texture2D* texture = nullptr;
    // Where it goes, in the node's space.
    Rect rect;
    // What it shows, in texture pixels from the top left. Rotated: the part
    // is stored turned 90 degrees clockwise, filling texRect.size.height
    // across and texRect.size.width down (as sheets pack frames).
    Rect texRect;
    bool rotated = false;
    bool flipX = false, flipY = false;
    // Displayed colour and opacity, multiplied into the texture.
    Color4B color;
    BlendFunc blend;
};

// The texture point a quad shows at (u, v), fractions of its rectangle with
// u rightwards and v upwards.
inline Point texturePointAt(const TexturedQuad& quad, float u, float v) {
    if (quad.flipX) u = 1 - u;
    if (quad.flipY) v = 1 - v;
    const Rect& t = quad.texRect;
    if (quad.rotated) return {t.origin.x + v * t.size.height, t.origin.y + u * t.size.width};
    return {t.origin.x + u * t.size.width, t.origin.y + (1 - v) * t.size.height};
}

// A fan of triangles around positions[0], each position with its texture
// point (texture pixels from the top left): a part of a sprite cut to a shape.
struct TexturedFan {
    Texture2D* texture = nullptr;
    std::vector<Point> positions;  // node space
    std::vector<Point> texCoords;
    Color4B color;
    BlendFunc blend;
};

// Where Node::visit sends what it draws. Each call carries the node's
// node-to-world transform; sizes and rectangles are in the node's own space,
// design points. Every operation does nothing by default, so a renderer
// overrides only what it records or paints. The visual node kinds (sprites,
// labels) add their own calls here.
class Renderer {
public:
    virtual ~Renderer() = default;

    virtual void beginFrame(const Size& /*winSize*/) {}
    virtual void endFrame() {}

    // A filled rectangle (a colour layer); the alpha is the displayed opacity.
    virtual void drawSolidRect(const AffineTransform& /*nodeToWorld*/, const Rect& /*rect*/, const Color4B& /*color*/) {
    }

    // Clipping to a rectangle in world (window) points; pushes intersect with
    // the rectangle already in force, pops restore it.
    virtual void pushScissor(const Rect& /*worldRect*/) {}
    virtual void popScissor() {}

    // --- the visual node kinds ---
    virtual void drawTexturedQuad(const AffineTransform& /*nodeToWorld*/, const TexturedQuad& /*quad*/) {}
    virtual void drawTexturedFan(const AffineTransform& /*nodeToWorld*/, const TexturedFan& /*fan*/) {}
    // A rectangle whose corner colours are blended across it (a gradient layer).
    virtual void drawGradientRect(const AffineTransform& /*nodeToWorld*/, const Rect& /*rect*/,
                                  const Color4B& /*bottomLeft*/, const Color4B& /*bottomRight*/,
                                  const Color4B& /*topLeft*/, const Color4B& /*topRight*/) {}
    // Immediate drawing (GLView::drawLine and friends); the width is in
    // pixels; the blend is the one in force when drawn.
    virtual void drawLine(const AffineTransform& /*nodeToWorld*/, const Point& /*from*/, const Point& /*to*/,
                          const Color4F& /*color*/, float /*width*/, const BlendFunc& /*blend*/) {}
    virtual void drawSolidPolygon(const AffineTransform& /*nodeToWorld*/, const std::vector<Point>& /*points*/,
                                  const Color4F& /*color*/, const BlendFunc& /*blend*/) {}

    // Render textures: between begin and end, draws go into the target, whose
    // pixels are world points times the content scale factor with the origin
    // at its bottom left. Begins nest.
    virtual void beginRenderTexture(Texture2D* /*target*/) {}
    virtual void clearRenderTexture(Texture2D* /*target*/, const Color4F& /*color*/) {}
    virtual void endRenderTexture() {}
};

// Draws nothing: the director's renderer until another is set.
class NullRenderer final : public Renderer {};

}  // namespace engine
