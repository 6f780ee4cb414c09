#pragma once

#include <string>
#include <vector>

#include "engine/Image.h"
#include "engine/Renderer.h"

namespace engine {

// The software renderer as it was before it composited through pixman:
// every pixel's centre mapped back into the shape, sampled and blended in
// float. Kept beside the benchmark to compare pictures and times with.
class FloatRenderer : public Renderer {
public:
    explicit FloatRenderer(Color4B background = {0, 0, 0, 255});

    void beginFrame(const Size& winSize) override;
    void endFrame() override {}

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

    // The last frame painted (rows from the top).
    const Image& frame() const { return frame_; }
    // The frame as an opaque PNG (the window shows no alpha).
    bool writePng(const std::string& path, std::string* why = nullptr) const;

private:
    // Where draws go now: the picture, world to its pixel space (x right,
    // y down the rows), and the clip in those pixels.
    struct Target {
        Image* image = nullptr;
        AffineTransform worldToPixels;
        bool clipped = false;
        float clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    };
    Target current() const;
    // Visits the pixels whose centres the shape covers; `inside` gets the
    // centre in node space and answers whether to paint it and with what.
    template <class Shade>
    void fill(const AffineTransform& nodeToWorld, const std::vector<Point>& outline, Shade shade);
    // Fills a rectangle of node space; shade(u, v, out, func) gets the
    // pixel's place in it as fractions from the bottom-left corner.
    template <class RectShade>
    void fillRect(const AffineTransform& nodeToWorld, const Rect& rect, RectShade shade);
    static void blend(std::uint8_t* pixel, const Color4F& source, const BlendFunc& func);

    Color4B background_;
    Image frame_;
    std::vector<Texture2D*> targets_;  // not retained: a pass lies within a render texture's life
    std::vector<Rect> pushed_;
};

}  // namespace engine
