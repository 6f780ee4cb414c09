#pragma once

#include "Color.h"
#include "Geometry.h"

namespace engine {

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
    virtual void drawSolidRect(const AffineTransform& /*nodeToWorld*/, const Rect& /*rect*/,
                               const Color4B& /*color*/) {}

    // Clipping to a rectangle in world (window) points; pushes intersect with
    // the rectangle already in force, pops restore it.
    virtual void pushScissor(const Rect& /*worldRect*/) {}
    virtual void popScissor() {}
};

// Draws nothing: the director's renderer until another is set.
class NullRenderer final : public Renderer {};

}  // namespace engine
