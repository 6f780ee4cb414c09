#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Renderer.h"

namespace engine {

// One draw as the recording renderer saw it.
struct DrawCommand {
    enum class Kind {
        SolidRect,
        GradientRect,
        TexturedQuad,
        TexturedFan,
        Line,
        SolidPolygon,
        BeginRenderTexture,
        ClearRenderTexture,
        EndRenderTexture,
    };
    Kind kind = Kind::SolidRect;
    AffineTransform transform;  // node to world
    Rect rect;                  // rectangles and quads, node space
    std::vector<Point> points;  // line ends, polygon and fan points, node space
    // Colour with the displayed opacity as alpha (the gradient's bottom-left
    // corner); corners: bottom-left, bottom-right, top-left, top-right.
    Color4B color;
    std::array<Color4B, 4> corners{};
    std::string texture;  // the texture's name; empty when none
    unsigned textureSerial = 0;
    Rect texRect;
    bool rotated = false, flipX = false, flipY = false;
    BlendFunc blend;
    float lineWidth = 0;
    // The scissor box in force, frame pixels from the bottom left; none when off.
    std::optional<Rect> scissor;
    // The render texture drawn into (its serial), 0 for the frame.
    unsigned target = 0;

    // The draw's bounding box in world points.
    Rect worldBounds() const;
    std::string describe() const;
};

// Keeps every draw with its world transform, colour, opacity, blend and the
// scissor box in force, for tests to assert on. Each frame starts a new list
// (draws made between frames, into render textures from timers for
// instance, are kept with the next frame's).
class RecordingRenderer : public Renderer {
public:
    void beginFrame(const Size& winSize) override;
    void endFrame() override;

    void drawSolidRect(const AffineTransform& nodeToWorld, const Rect& rect, const Color4B& color) override;
    void drawTexturedQuad(const AffineTransform& nodeToWorld, const TexturedQuad& quad) override;
    void drawTexturedFan(const AffineTransform& nodeToWorld, const TexturedFan& fan) override;
    void drawGradientRect(const AffineTransform& nodeToWorld, const Rect& rect, const Color4B& bottomLeft,
                          const Color4B& bottomRight, const Color4B& topLeft, const Color4B& topRight) override;
    void drawLine(const AffineTransform& nodeToWorld, const Point& from, const Point& to, const Color4F& color,
                  float width, const BlendFunc& blend) override;
    void drawSolidPolygon(const AffineTransform& nodeToWorld, const std::vector<Point>& points, const Color4F& color,
                          const BlendFunc& blend) override;
    void pushScissor(const Rect& worldRect) override;
    void popScissor() override;
    void beginRenderTexture(Texture2D* target) override;
    void clearRenderTexture(Texture2D* target, const Color4F& color) override;
    void endRenderTexture() override;

    const std::vector<DrawCommand>& commands() const { return commands_; }
    std::size_t count(DrawCommand::Kind kind) const;
    // The draws of a texture by its name (a file name, a frame's texture).
    std::vector<DrawCommand> withTexture(const std::string& name) const;
    int framesDrawn() const { return frames_; }
    void clear();
    // One line per draw.
    std::string dump() const;

private:
    DrawCommand& add(DrawCommand::Kind kind, const AffineTransform& transform);

    std::vector<DrawCommand> commands_;
    std::size_t endOfLastFrame_ = 0;
    std::vector<unsigned> targets_;
    std::vector<Rect> pushed_;  // frame pixels
    int frames_ = 0;
};

// The scissor box in force for a draw into the frame: the GL view's box while
// its test is on, intersected with `pushed` (frame pixels) when given.
std::optional<Rect> activeScissor(const std::vector<Rect>& pushed);
// World points to frame pixels from the bottom left, through the GL view.
Rect worldToFramePixels(const Rect& worldRect);

}  // namespace engine
