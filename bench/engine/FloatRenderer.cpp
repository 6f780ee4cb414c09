/*
 * Draws shapes on the processor into 8-bit RGBA images, working out each pixel's colour in
 * floating point and rounding it only when it is blended. The draw methods hand an outline and a
 * shading callback to fill, which asks current for the image to paint and walks the pixels of the
 * outline's bounding box. The callback decides whether a pixel centre lies in the shape and gives
 * its colour and blend factors, and blend writes the result. The stacks of render textures and
 * scissor boxes steer where painting lands, and beginFrame empties both, so it must run before a
 * frame's drawing.
 */
#include "FloatRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/Platform.h"
#include "engine/RecordingRenderer.h"
#include "engine/Texture2D.h"

namespace engine {
namespace {

Color4F toFloat(const Color4B& c) { return Color4F::from(c); }

// A determinant this close to zero means the transform flattens the shape and has no usable
// inverse, which the shading callbacks need. A scale of 0.001 on both axes gives 1e-6 and passes;
// 1e-7 gives 1e-14 and is skipped.
bool singular(const AffineTransform& t) { return std::fabs(t.a * t.d - t.b * t.c) < 1e-12f; }

// The colour factors use the value of the channel being blended, while the alpha factors use the
// same alpha for all four channels. A value outside the enum counts as zero.
float factor(BlendFactor f, float source, float sourceAlpha, float dest, float destAlpha) {
    switch (f) {
        case BlendFactor::Zero: return 0;
        case BlendFactor::One: return 1;
        case BlendFactor::SrcColor: return source;
        case BlendFactor::OneMinusSrcColor: return 1 - source;
        case BlendFactor::SrcAlpha: return sourceAlpha;
        case BlendFactor::OneMinusSrcAlpha: return 1 - sourceAlpha;
        case BlendFactor::DstAlpha: return destAlpha;
        case BlendFactor::OneMinusDstAlpha: return 1 - destAlpha;
        case BlendFactor::DstColor: return dest;
        case BlendFactor::OneMinusDstColor: return 1 - dest;
    }
    return 0;
}

// Even-odd test of a point against a polygon.
bool insidePolygon(const std::vector<Point>& poly, const Point& p) {
    bool in = false;
    // j trails i by one and starts at the last point, so the closing edge is tested too.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        // Counts edges crossed by a ray going right from p. The strict comparison on both ends
        // skips horizontal edges, so the division is never by zero, and counts a vertex shared by
        // two edges once. For the square (0,0) to (4,4) and p = (1,2), only the edge at x = 4 lies
        // to the right: one crossing, so inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// The nearest texel, clamped to the edge.
Color4B texelAt(const Image& image, const Point& p) {
    // Coordinates are in texels, not 0 to 1. NaN and infinities become 0 because casting them to
    // int is undefined. In an image 4 wide, 2.9 reads column 2 and 7 reads column 3. The image
    // must not be empty, or the clamp's upper bound would fall below its lower one.
    float x = std::isfinite(p.x) ? std::clamp(p.x, 0.0f, image.width - 1.0f) : 0.0f;
    float y = std::isfinite(p.y) ? std::clamp(p.y, 0.0f, image.height - 1.0f) : 0.0f;
    return image.pixel(static_cast<int>(x), static_cast<int>(y));
}

// Twice the signed area of the triangle a, b, p: the sign tells on which side of the line a-b the
// point lies, and zero means on it. For (0,0), (4,0), (0,3) it is 12.
float edge(const Point& a, const Point& b, const Point& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

}  // namespace

FloatRenderer::FloatRenderer(Color4B background) : background_(background) {}

void FloatRenderer::beginFrame(const Size& winSize) {
    Size size = winSize * Director::sharedDirector()->getContentScaleFactor();
    // A view with a real frame size overrides the size derived from the window and the content
    // scale.
    if (GLView* view = Director::sharedDirector()->getOpenGLView()) {
        Size f = view->getFrameSize();
        if (f.width > 0 && f.height > 0) size = f;
    }
    int w = std::clamp(static_cast<int>(std::lround(size.width)), 0, Image::kMaxSide);
    int h = std::clamp(static_cast<int>(std::lround(size.height)), 0, Image::kMaxSide);
    // The pixel buffer is allocated anew only when the size changes; otherwise it is just cleared.
    if (frame_.width != w || frame_.height != h) frame_ = Image(w, h, background_);
    else frame_.fill(background_);
    if (!targets_.empty())
        platform::log(platform::LogLevel::Warn, "FloatRenderer", "a render texture pass was never ended");
    // Leftovers of an unbalanced frame are dropped, or this frame would be drawn into an old
    // texture or clipped by an old box.
    targets_.clear();
    pushed_.clear();
}

FloatRenderer::Target FloatRenderer::current() const {
    Target t;
    if (!targets_.empty()) {
        Texture2D* texture = targets_.back();
        // A null image here makes fill return at once, so a pass on an unusable texture paints
        // nothing instead of reaching the frame. Scissor boxes are not applied inside a pass.
        t.image = texture ? texture->renderTargetImage() : nullptr;
        float s = Director::sharedDirector()->getContentScaleFactor();
        // The texture's rows run from the bottom, as a framebuffer's.
        t.worldToPixels = AffineTransform::scaling(s, s);
        return t;
    }
    t.image = const_cast<Image*>(&frame_);
    float h = static_cast<float>(frame_.height);
    float sx = 1, sy = 1, vx = 0, vy = 0;
    if (GLView* view = Director::sharedDirector()->getOpenGLView()) {
        sx = view->getScaleX();
        sy = view->getScaleY();
        vx = view->getViewPortRect().origin.x;
        vy = view->getViewPortRect().origin.y;
    }
    // World y grows upwards but the frame's rows run from the top, hence the negative scale. With
    // h = 768, scale 1 and no viewport offset, world y 0 maps to 768 and y 768 to row 0.
    t.worldToPixels = {sx, 0, 0, -sy, vx, h - vy};
    if (std::optional<Rect> box = activeScissor(pushed_)) {
        t.clipped = true;
        t.clipX0 = box->minX();
        t.clipX1 = box->maxX();
        // The box is measured from the bottom, so its upper edge becomes the smaller row: with h =
        // 768, a box from 100 to 300 covers rows 468 to 668.
        t.clipY0 = h - box->maxY();
        t.clipY1 = h - box->minY();
    }
    return t;
}

void FloatRenderer::blend(std::uint8_t* px, const Color4F& s, const BlendFunc& func) {
    // The old pixel is copied first, because the factors of later channels still need the
    // destination alpha from before any write.
    float d[4] = {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
    float src[4] = {s.r, s.g, s.b, s.a};
    for (int i = 0; i < 4; ++i) {
        float fs = factor(func.src, src[i], s.a, d[i], d[3]);
        float fd = factor(func.dst, src[i], s.a, d[i], d[3]);
        // With SrcAlpha and OneMinusSrcAlpha, a source of 1 at alpha 0.5 over 0 gives 0.5, stored
        // as 128. The clamp keeps additive sums from wrapping round in the byte.
        float v = std::clamp(src[i] * fs + d[i] * fd, 0.0f, 1.0f);
        px[i] = static_cast<std::uint8_t>(std::lround(v * 255));
    }
}

// The outline serves only for its bounding box; the callback must reject pixels outside the real
// shape by returning false. It also receives the node-to-pixel transform, which stays the same for
// the whole call.
template <class Shade>
void FloatRenderer::fill(const AffineTransform& nodeToWorld, const std::vector<Point>& outline, Shade shade) {
    Target t = current();
    if (!t.image || t.image->empty() || outline.empty()) return;
    AffineTransform toPixels = nodeToWorld.concat(t.worldToPixels);
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Point& p : outline) {
        Point q = toPixels.apply(p);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    // A transform or size gone wrong (NaN, infinities) paints nothing.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    // A scissor box that misses the shape leaves the lower bound above the upper one, and no pixel
    // centre passes the test below.
    if (t.clipped) {
        x0 = std::max(x0, t.clipX0);
        x1 = std::min(x1, t.clipX1);
        y0 = std::max(y0, t.clipY0);
        y1 = std::min(y1, t.clipY1);
    }
    float w = static_cast<float>(t.image->width), h = static_cast<float>(t.image->height);
    // Clamping to the image comes before the cast to int, so huge coordinates neither overflow nor
    // index outside the pixels. Floor and ceil take in partly covered pixels, which the centre
    // test then sorts out.
    int cx0 = static_cast<int>(std::floor(std::clamp(x0, 0.0f, w)));
    int cy0 = static_cast<int>(std::floor(std::clamp(y0, 0.0f, h)));
    int cx1 = static_cast<int>(std::ceil(std::clamp(x1, 0.0f, w)));
    int cy1 = static_cast<int>(std::ceil(std::clamp(y1, 0.0f, h)));
    for (int y = cy0; y < cy1; ++y) {
        for (int x = cx0; x < cx1; ++x) {
            Point centre{x + 0.5f, y + 0.5f};
            // The range is half-open, so shapes meeting at a pixel edge don't both paint it.
            // Bounds 10.6 to 12.5 visit columns 10 to 12 but paint only 11, whose centre is 11.5.
            if (centre.x < x0 || centre.x >= x1 || centre.y < y0 || centre.y >= y1) continue;
            Color4F color;
            BlendFunc func;
            if (!shade(centre, toPixels, color, func)) continue;
            blend(&t.image->pixels[(static_cast<std::size_t>(y) * t.image->width + x) * 4], color, func);
        }
    }
}

// Gives the shader u and v, running from 0 at the rectangle's minimum edges to 1 at its maximum,
// even when it is rotated. Callers must first turn away singular transforms and sizes of zero or
// less, since this inverts the one and divides by the other.
template <class RectShade>
void FloatRenderer::fillRect(const AffineTransform& nodeToWorld, const Rect& rect, RectShade shade) {
    AffineTransform toLocal;
    bool first = true;
    fill(nodeToWorld, {rect.origin, {rect.maxX(), rect.minY()}, {rect.maxX(), rect.maxY()}, {rect.minX(), rect.maxY()}},
         [&](const Point& p, const AffineTransform& toPixels, Color4F& out, BlendFunc& func) {
             // The inverse is computed at the first pixel visited and reused, so a rectangle
             // wholly off the image costs no inversion.
             if (first) toLocal = toPixels.inverted(), first = false;
             Point l = toLocal.apply(p);
             float u = (l.x - rect.minX()) / rect.size.width, v = (l.y - rect.minY()) / rect.size.height;
             if (u < 0 || u >= 1 || v < 0 || v >= 1) return false;
             shade(u, v, out, func);
             return true;
         });
}

void FloatRenderer::drawSolidRect(const AffineTransform& nodeToWorld, const Rect& rect, const Color4B& color) {
    if (singular(nodeToWorld) || color.a == 0 || rect.size.width <= 0 || rect.size.height <= 0) return;
    Color4F c = toFloat(color);
    fillRect(nodeToWorld, rect, [&](float, float, Color4F& out, BlendFunc& func) {
        out = c;
        func = BlendFunc::alpha();
    });
}

void FloatRenderer::drawTexturedQuad(const AffineTransform& nodeToWorld, const TexturedQuad& quad) {
    if (!quad.texture || singular(nodeToWorld) || quad.rect.size.width <= 0 || quad.rect.size.height <= 0) return;
    const Image* texels = quad.texture->image();
    if (!texels || texels->empty()) return;
    Color4F tint = toFloat(quad.color);
    fillRect(nodeToWorld, quad.rect, [&](float u, float v, Color4F& out, BlendFunc& func) {
        Color4B s = texelAt(*texels, texturePointAt(quad, u, v));
        // The tint scales alpha as well as colour. The product stays in floating point, so
        // rounding happens once, in blend.
        out = {s.r / 255.0f * tint.r, s.g / 255.0f * tint.g, s.b / 255.0f * tint.b, s.a / 255.0f * tint.a};
        func = quad.blend;
    });
}

void FloatRenderer::drawTexturedFan(const AffineTransform& nodeToWorld, const TexturedFan& fan) {
    if (!fan.texture || singular(nodeToWorld) || fan.positions.size() < 3 ||
        fan.texCoords.size() != fan.positions.size())
        return;
    const Image* texels = fan.texture->image();
    if (!texels || texels->empty()) return;
    Color4F tint = toFloat(fan.color);
    // Each triangle joins point 0 with two neighbouring points, so five points give three
    // triangles.
    for (std::size_t i = 1; i + 1 < fan.positions.size(); ++i) {
        const Point* pos[3] = {&fan.positions[0], &fan.positions[i], &fan.positions[i + 1]};
        const Point* tex[3] = {&fan.texCoords[0], &fan.texCoords[i], &fan.texCoords[i + 1]};
        Point dev[3];
        bool first = true;
        float area = 0;
        fill(nodeToWorld, {*pos[0], *pos[1], *pos[2]},
             [&](const Point& p, const AffineTransform& toPixels, Color4F& out, BlendFunc& func) {
                 if (first) {
                     for (int k = 0; k < 3; ++k) dev[k] = toPixels.apply(*pos[k]);
                     area = edge(dev[0], dev[1], dev[2]);
                     first = false;
                 }
                 if (std::fabs(area) < 1e-9f) return false;
                 // The weights tell how near the pixel is to each corner and add up to 1. Dividing
                 // by the signed area keeps them positive inside for either winding. For pixel
                 // corners (0,0), (4,0), (0,4) and p = (1,1), they are 0.5, 0.25 and 0.25.
                 float w0 = edge(dev[1], dev[2], p) / area, w1 = edge(dev[2], dev[0], p) / area;
                 float w2 = 1 - w0 - w1;
                 if (w0 < 0 || w1 < 0 || w2 < 0) return false;
                 Color4B s = texelAt(*texels, *tex[0] * w0 + *tex[1] * w1 + *tex[2] * w2);
                 out = {s.r / 255.0f * tint.r, s.g / 255.0f * tint.g, s.b / 255.0f * tint.b, s.a / 255.0f * tint.a};
                 func = fan.blend;
                 return true;
             });
    }
}

void FloatRenderer::drawGradientRect(const AffineTransform& nodeToWorld, const Rect& rect, const Color4B& bottomLeft,
                                     const Color4B& bottomRight, const Color4B& topLeft, const Color4B& topRight) {
    if (singular(nodeToWorld) || rect.size.width <= 0 || rect.size.height <= 0) return;
    Color4F bl = toFloat(bottomLeft), br = toFloat(bottomRight), tl = toFloat(topLeft), tr = toFloat(topRight);
    fillRect(nodeToWorld, rect, [&](float u, float v, Color4F& out, BlendFunc& func) {
        auto mix = [&](float a, float b, float c, float d) {
            // Mixes left to right along the bottom and top edges, then between the two by v; at
            // the centre each corner counts for a quarter.
            return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
        };
        out = {mix(bl.r, br.r, tl.r, tr.r), mix(bl.g, br.g, tl.g, tr.g), mix(bl.b, br.b, tl.b, tr.b),
               mix(bl.a, br.a, tl.a, tr.a)};
        func = BlendFunc::alpha();
    });
}

void FloatRenderer::drawLine(const AffineTransform& nodeToWorld, const Point& from, const Point& to,
                             const Color4F& color, float width, const BlendFunc& blend) {
    Target t = current();
    AffineTransform toPixels = nodeToWorld.concat(t.worldToPixels);
    Point a = toPixels.apply(from), b = toPixels.apply(to);
    // The width is in target pixels and isn't scaled by the node transform; anything thinner than
    // one pixel is drawn one pixel wide.
    float half = std::max(width, 1.0f) / 2;
    Point d = b - a;
    float length2 = d.x * d.x + d.y * d.y;
    // The outline is in pixels here: draw with an identity node transform
    // over the target's pixel space.
    AffineTransform pixelsToWorld = t.worldToPixels.inverted();
    // Two opposite corners are enough because fill uses only the bounds and the target's transform
    // has no rotation. fill maps them back to the same pixels.
    std::vector<Point> box{pixelsToWorld.apply({std::min(a.x, b.x) - half, std::min(a.y, b.y) - half}),
                           pixelsToWorld.apply({std::max(a.x, b.x) + half, std::max(a.y, b.y) + half})};
    fill(AffineTransform::identity(), box, [&](const Point& p, const AffineTransform&, Color4F& out, BlendFunc& func) {
        // Projects the pixel onto the segment and clamps to its ends, which makes the ends round.
        // A line of zero length becomes a dot around its start.
        float s = length2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / length2, 0.0f, 1.0f) : 0;
        Point nearest = a + d * s;
        if ((p - nearest).length() > half) return false;
        out = color;
        func = blend;
        return true;
    });
}

void FloatRenderer::drawSolidPolygon(const AffineTransform& nodeToWorld, const std::vector<Point>& points,
                                     const Color4F& color, const BlendFunc& blend) {
    if (points.size() < 3 || singular(nodeToWorld)) return;
    AffineTransform toLocal;
    bool first = true;
    fill(nodeToWorld, points, [&](const Point& p, const AffineTransform& toPixels, Color4F& out, BlendFunc& func) {
        if (first) toLocal = toPixels.inverted(), first = false;
        // The pixel is taken back into the polygon's own space, so the points are tested
        // untransformed. By the even-odd rule, doubly overlapped areas stay unpainted.
        if (!insidePolygon(points, toLocal.apply(p))) return false;
        out = color;
        func = blend;
        return true;
    });
}

void FloatRenderer::pushScissor(const Rect& worldRect) {
    Rect box = worldToFramePixels(worldRect);
    // Intersecting with the enclosing box means a nested scissor can only narrow the area, and
    // popping restores the outer one as it was.
    pushed_.push_back(pushed_.empty() ? box : pushed_.back().intersection(box));
}

void FloatRenderer::popScissor() {
    if (!pushed_.empty()) pushed_.pop_back();
}

void FloatRenderer::beginRenderTexture(Texture2D* target) {
    // A texture that is no render target still opens a pass (that paints
    // nothing), so the pass's end matches.
    if (!target || !target->renderTargetImage())
        platform::log(platform::LogLevel::Error, "FloatRenderer", "drawing into a texture that is no render target");
    targets_.push_back(target);
}

// Overwrites the whole image without blending, whether or not a pass on it is open.
void FloatRenderer::clearRenderTexture(Texture2D* target, const Color4F& c) {
    Image* image = target ? target->renderTargetImage() : nullptr;
    if (!image) return;
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    image->fill({byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
}

void FloatRenderer::endRenderTexture() {
    // Drawing returns to the enclosing pass, or to the frame when none is left.
    if (!targets_.empty()) targets_.pop_back();
}

bool FloatRenderer::writePng(const std::string& path, std::string* why) const {
    // Works on a copy, so the frame keeps the alpha that later blending may read; the saved
    // picture is fully opaque.
    Image opaque = frame_;
    for (std::size_t i = 3; i < opaque.pixels.size(); i += 4) opaque.pixels[i] = 255;
    return opaque.writePng(path, why);
}

}  // namespace engine
