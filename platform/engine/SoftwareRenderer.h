#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Image.h"
#include "Renderer.h"

union pixman_image;

namespace engine {

// Paints frames through the GL view's fit at its frame size (pixels), so a
// snapshot looks as the window would: textured and coloured quads,
// nine-slice pieces, labels (FreeType), gradients, lines and polygons,
// clipped to the scissor box; render textures are painted into their own
// pictures. Compositing is pixman's, on premultiplied pixels: the blends it
// names (alpha, additive, erase) go through its SIMD paths, any other blend
// through a slower loop of our own. Textures are sampled at the nearest
// texel, gradients interpolated between their corners.
//
// The scissor box clips draws into the frame only, not into render textures.
class SoftwareRenderer : public Renderer {
public:
    explicit SoftwareRenderer(Color4B background = {0, 0, 0, 255});
    ~SoftwareRenderer() override;
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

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

    // Frames from the next one on are painted straight into memory the
    // caller owns (a window's surface), while it is the frame's size: rows
    // from the top, `stride` bytes apart, pixels of four bytes blue, green,
    // red and one unused. Null pixels go back to the renderer's own picture.
    void paintInto(void* pixels, int width, int height, int stride);
    // Whether the last frame went into the memory given to paintInto.
    bool paintedIntoCaller() const { return frameBits_ && frameBits_ == external_.pixels; }

    // The last frame painted (rows from the top), opaque.
    Image frame() const;
    // The frame as a PNG.
    bool writePng(const std::string& path, std::string* why = nullptr) const;

private:
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x0 >= x1 || y0 >= y1; }
    };
    // Where draws go now: the picture, world to its pixel space (x right,
    // y down the rows), and the pixels the clip leaves.
    struct Target {
        pixman_image* image = nullptr;
        AffineTransform worldToPixels;
        Box clip;
    };
    struct Memory {
        void* pixels = nullptr;
        int width = 0, height = 0, stride = 0;
    };
    Target current();
    void composite(const Target& t, const BlendFunc& blend, pixman_image* source, pixman_image* mask, Box box);
    // Source (sampled in the target's pixels) through triangles given in them.
    void compositeTriangles(const Target& t, const BlendFunc& blend, pixman_image* source,
                            const std::vector<Point>& triangles);
    // Paint over a quad given by its four corners in the target's pixels: a
    // box of the pixel centres inside it when it is axis-aligned, else two
    // triangles.
    void fillQuad(const Target& t, pixman_image* paint, const std::vector<Point>& corners, bool axisAligned);
    // The blends pixman has no operator for: source and shape through
    // temporary pictures, then the blend equation pixel by pixel.
    void blendByHand(const Target& t, const BlendFunc& blend, pixman_image* source, pixman_image* mask, Box box,
                     const std::vector<Point>* triangles);

    Color4B background_;
    std::vector<std::uint32_t> own_;
    Memory external_;
    void* frameBits_ = nullptr;
    pixman_image* frameImage_ = nullptr;
    std::optional<Box> frameClip_;     // the clip region set on frameImage_
    std::vector<Texture2D*> targets_;  // not retained: a pass lies within a render texture's life
    std::vector<Rect> pushed_;
};

}  // namespace engine
