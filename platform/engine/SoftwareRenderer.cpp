/*
 * Paints the renderer calls into 32-bit pixels in memory with pixman. Each draw asks current() for
 * the target (the frame, or the innermost render texture), joins node-to-world with
 * world-to-pixels into a Map, and builds a pixman source whose transform leads back from target
 * pixels. Shapes then go through composite() for boxes or compositeTriangles() for the rest, and
 * blends that have no pixman operator fall to blendByHand(). beginFrame must come first to set up
 * and clear the frame image, and frame() copies the result out. Boxes and triangles share one
 * rule, that a pixel belongs to a shape when its centre does.
 */
#include "SoftwareRenderer.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "Director.h"
#include "GLView.h"
#include "Platform.h"
#include "RecordingRenderer.h"
#include "Texture2D.h"

namespace engine {
namespace {

// An affine map in doubles: pixman's 16.16 transforms are made from it, and
// float products of several maps lose texels on a large frame.
struct Map {
    // A point maps to x = a * px + c * py + tx and y = b * px + d * py + ty.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Map of(const AffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }
    // This applied first, then o.
    Map then(const Map& o) const {
        // Order matters: doubling and then moving by 10 takes 3 to 16, while moving first takes it
        // to 26.
        return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
                c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
    double x(double px, double py) const { return a * px + c * py + tx; }
    double y(double px, double py) const { return b * px + d * py + ty; }
    double determinant() const { return a * d - b * c; }
    // Answers false and leaves `out` alone when the map flattens the plane or holds values that
    // are not finite.
    bool inverted(Map& out) const {
        const double det = determinant();
        if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
        out = {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
        return true;
    }
    // Straight or turned a quarter: rectangles stay rectangles of pixels.
    bool axisAligned() const {
        return (std::fabs(b) < 1e-9 && std::fabs(c) < 1e-9) || (std::fabs(a) < 1e-9 && std::fabs(d) < 1e-9);
    }
    // Fails when a value does not fit 16.16 fixed point, so callers must check the answer before
    // using the transform.
    bool toPixman(pixman_transform_t& out) const {
        pixman_f_transform_t f;
        f.m[0][0] = a, f.m[0][1] = c, f.m[0][2] = tx;
        f.m[1][0] = b, f.m[1][1] = d, f.m[1][2] = ty;
        f.m[2][0] = 0, f.m[2][1] = 0, f.m[2][2] = 1;
        return pixman_transform_from_pixman_f_transform(&out, &f);
    }
};

// The map taking the unit square's corners (0, 0), (1, 0) and (0, 1) to p0, p1 and p2.
Map spanning(const Point& p0, const Point& p1, const Point& p2) {
    // The columns are the two edges from p0. Inverting one such map and chaining it with another
    // carries one triangle onto another.
    return {double(p1.x) - p0.x, double(p1.y) - p0.y, double(p2.x) - p0.x, double(p2.y) - p0.y, p0.x, p0.y};
}

bool singular(const AffineTransform& t) { return std::fabs(t.a * t.d - t.b * t.c) < 1e-12f; }

// The first pixel whose centre is at or after v, kept in range.
int firstCentreAtOrAfter(double v) {
    // Pixel 2 has its centre at 2.5, so 2.5 gives 2 and 2.6 gives 3. Box ends are exclusive and
    // use the same rounding, so two rectangles sharing an edge neither overlap nor leave a gap.
    // The negated test also catches NaN, which could not be cast to int.
    if (!(v > -1e6)) return -1000000;
    if (v > 1e6) return 1000000;
    return static_cast<int>(std::ceil(v - 0.5));
}

// Gives the 16-bit premultiplied colour pixman expects. Red 1 at alpha 0.5 becomes 32768 in both
// red and alpha; values that are not finite count as 0.
pixman_color_t premultiplied(float r, float g, float b, float a) {
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    const float alpha = unit(a);
    auto channel = [&](float v) { return static_cast<std::uint16_t>(std::lround(unit(v) * alpha * 65535)); };
    return {channel(r), channel(g), channel(b), static_cast<std::uint16_t>(std::lround(alpha * 65535))};
}
pixman_color_t premultiplied(const Color4B& c) {
    return premultiplied(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// No value means that pixman has no operator chosen here for the pair, and the caller must blend
// by hand.
std::optional<pixman_op_t> pixmanOperator(const BlendFunc& f) {
    // Our colours are straight and pixman's premultiplied: (source alpha,
    // one minus source alpha) on the one is over on the other.
    if (f == BlendFunc::alpha()) return PIXMAN_OP_OVER;
    if (f == BlendFunc::additive()) return PIXMAN_OP_ADD;
    if (f == BlendFunc{BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha}) return PIXMAN_OP_OUT_REVERSE;
    if (f == BlendFunc{BlendFactor::Zero, BlendFactor::One}) return PIXMAN_OP_DST;
    return std::nullopt;
}

// Called once per channel: `source` and `dest` are that channel's straight values, while the two
// alphas are the same for the whole pixel.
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

// A pixel of a 32-bit pixman picture as straight channels 0..1 (r, g, b, a).
struct Layout {
    int r, g, b, a;  // bit shifts
    bool hasAlpha;
    // Knows three formats: red in the low byte for a8b8g8r8, otherwise blue in the low byte, with
    // or without alpha.
    static Layout of(pixman_format_code_t format) {
        if (format == PIXMAN_a8b8g8r8) return {0, 8, 16, 24, true};
        return {16, 8, 0, 24, format != PIXMAN_x8r8g8b8};
    }
    void read(std::uint32_t p, float out[4]) const {
        // A format without alpha reads as opaque, whatever its spare byte holds.
        const float a8 = hasAlpha ? float((p >> a) & 0xff) : 255.0f;
        // Undoes the premultiplication: a red of 64 under an alpha of 128 reads as 0.5. At alpha 0
        // the colour is taken as black instead of dividing by zero.
        const float k = a8 > 0 ? 1.0f / a8 : 0.0f;
        out[0] = float((p >> r) & 0xff) * k;
        out[1] = float((p >> g) & 0xff) * k;
        out[2] = float((p >> b) & 0xff) * k;
        out[3] = a8 / 255.0f;
    }
    std::uint32_t write(const float in[4]) const {
        // Multiplies the alpha back in after the blend. A format without alpha gets 255 in its
        // spare byte and its colours unscaled.
        const float alpha = hasAlpha ? in[3] : 1.0f;
        auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        return byte(in[0] * alpha) << r | byte(in[1] * alpha) << g | byte(in[2] * alpha) << b | byte(alpha) << a;
    }
};

pixman_point_fixed_t fixedPoint(const Point& p) {
    // 16.16 fixed point cannot hold 32768 or more, so far-off corners are pulled in to 30000
    // before the conversion.
    auto fx = [](float v) { return pixman_double_to_fixed(std::clamp(double(v), -30000.0, 30000.0)); };
    return {fx(p.x), fx(p.y)};
}

// Takes three corners per triangle; a remainder of one or two points is ignored.
std::vector<pixman_triangle_t> fixedTriangles(const std::vector<Point>& corners) {
    std::vector<pixman_triangle_t> out(corners.size() / 3);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = {fixedPoint(corners[3 * i]), fixedPoint(corners[3 * i + 1]), fixedPoint(corners[3 * i + 2])};
    return out;
}

// Triangles in pixels covering the points within `half` of the segment a-b.
std::vector<Point> capsule(const Point& a, const Point& b, float half) {
    // The result is two triangles for the body and eight for each round end, 18 in all.
    constexpr int kCapSteps = 8;  // per half turn
    std::vector<Point> out;
    const Point d = b - a;
    const float length = d.length();
    // A segment of no length gets heading 0: the body has no area and the two half circles make a
    // dot.
    const double heading = length > 0 ? std::atan2(d.y, d.x) : 0.0;
    auto around = [&](const Point& centre, double angle) {
        return Point{centre.x + half * static_cast<float>(std::cos(angle)),
                     centre.y + half * static_cast<float>(std::sin(angle))};
    };
    const double quarter = std::numbers::pi / 2;
    const Point a1 = around(a, heading + quarter), a2 = around(a, heading - quarter);
    const Point b1 = around(b, heading + quarter), b2 = around(b, heading - quarter);
    out.insert(out.end(), {a1, a2, b2, a1, b2, b1});
    for (int cap = 0; cap < 2; ++cap) {
        const Point& centre = cap == 0 ? a : b;
        // The cap at `a` sweeps from a quarter turn left of the heading round the back; the one at
        // `b` starts half a turn later and sweeps round the front.
        const double start = heading + quarter + cap * std::numbers::pi;
        for (int i = 0; i < kCapSteps; ++i) {
            const double s0 = start + std::numbers::pi * i / kCapSteps,
                         s1 = start + std::numbers::pi * (i + 1) / kCapSteps;
            out.insert(out.end(), {centre, around(centre, s0), around(centre, s1)});
        }
    }
    return out;
}

// Lets unique_ptr own a pixman reference, so the early returns in the drawing code release their
// temporary images.
struct Unref {
    void operator()(pixman_image_t* image) const {
        if (image) pixman_image_unref(image);
    }
};
using Picture = std::unique_ptr<pixman_image_t, Unref>;

Picture solid(const pixman_color_t& color) { return Picture(pixman_image_create_solid_fill(&color)); }

}  // namespace

SoftwareRenderer::SoftwareRenderer(Color4B background) : background_(background) {}

SoftwareRenderer::~SoftwareRenderer() {
    if (frameImage_) pixman_image_unref(frameImage_);
}

// Sets the memory for the frames to come; it is taken up at the next beginFrame. The stride is in
// bytes, must hold four per pixel and be a multiple of 4. Arguments that break this switch back to
// the renderer's own buffer.
void SoftwareRenderer::paintInto(void* pixels, int width, int height, int stride) {
    // The last frame may lie in memory the caller is taking back.
    if (frameImage_ && frameBits_ == external_.pixels && pixels != external_.pixels) {
        pixman_image_unref(frameImage_);
        frameImage_ = nullptr;
        frameBits_ = nullptr;
    }
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4 || stride % 4 != 0) external_ = {};
    else external_ = {pixels, width, height, stride};
}

// The view's frame size, when there is one with an area, wins over the window size times the
// content scale.
void SoftwareRenderer::beginFrame(const Size& winSize) {
    Size size = winSize * Director::sharedDirector()->getContentScaleFactor();
    if (GLView* view = Director::sharedDirector()->getOpenGLView()) {
        Size f = view->getFrameSize();
        if (f.width > 0 && f.height > 0) size = f;
    }
    const int w = std::clamp(static_cast<int>(std::lround(size.width)), 0, Image::kMaxSide);
    const int h = std::clamp(static_cast<int>(std::lround(size.height)), 0, Image::kMaxSide);
    Memory memory = external_;
    // The caller's memory is used only when its size matches the frame exactly; otherwise the
    // frame goes to own_.
    if (!memory.pixels || memory.width != w || memory.height != h) {
        own_.resize(static_cast<std::size_t>(w) * h);
        memory = {own_.data(), w, h, w * 4};
    }
    // The pixman image is kept from frame to frame while memory, size and stride stay the same.
    // The pointer is compared because the resize above may have moved own_.
    const bool same = frameImage_ && memory.pixels == frameBits_ && pixman_image_get_width(frameImage_) == w &&
                      pixman_image_get_height(frameImage_) == h &&
                      pixman_image_get_stride(frameImage_) == memory.stride;
    if (!same) {
        if (frameImage_) pixman_image_unref(frameImage_);
        frameImage_ = nullptr;
        frameBits_ = nullptr;
        if (w > 0 && h > 0) {
            frameImage_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, static_cast<std::uint32_t*>(memory.pixels),
                                                   memory.stride);
            frameBits_ = memory.pixels;
        }
        // A new image has no clip, so the remembered one must go or current() would skip setting
        // it.
        frameClip_.reset();
    }
    if (frameImage_) {
        const std::uint32_t fill =
            0xff000000u | std::uint32_t(background_.r) << 16 | std::uint32_t(background_.g) << 8 | background_.b;
        // pixman_fill counts its stride in 32-bit words, hence the division. It writes to the bits
        // directly, so a clip left by the last frame's scissor does not hold it back.
        pixman_fill(pixman_image_get_data(frameImage_), memory.stride / 4, 32, 0, 0, w, h, fill);
    }
    if (!targets_.empty())
        platform::log(platform::LogLevel::Warn, "SoftwareRenderer", "a render texture pass was never ended");
    // Passes and scissors left open end here, so they cannot redirect or cut the new frame.
    targets_.clear();
    pushed_.clear();
}

// Answers where to paint, how world points become pixels, and which pixels may be touched. A null
// image means there is nothing to paint into, and the draw calls return on it.
SoftwareRenderer::Target SoftwareRenderer::current() {
    Target t;
    if (!targets_.empty()) {
        Texture2D* texture = targets_.back();
        t.image = texture ? texture->compositeImage() : nullptr;
        if (!t.image) return t;
        float s = Director::sharedDirector()->getContentScaleFactor();
        // The texture's rows run from the bottom, as a framebuffer's.
        t.worldToPixels = AffineTransform::scaling(s, s);
        // In a texture pass the clip is the whole texture; the scissor stack is applied to the
        // frame alone.
        t.clip = {0, 0, pixman_image_get_width(t.image), pixman_image_get_height(t.image)};
        return t;
    }
    if (!frameImage_) return t;
    t.image = frameImage_;
    const int w = pixman_image_get_width(frameImage_), h = pixman_image_get_height(frameImage_);
    float sx = 1, sy = 1, vx = 0, vy = 0;
    if (GLView* view = Director::sharedDirector()->getOpenGLView()) {
        sx = view->getScaleX();
        sy = view->getScaleY();
        vx = view->getViewPortRect().origin.x;
        vy = view->getViewPortRect().origin.y;
    }
    // The frame's rows run down while world y runs up, hence the negative scale. At height 600,
    // scale 2 and no viewport offset, world y 0 maps to 600 and y 100 to 400.
    t.worldToPixels = {sx, 0, 0, -sy, vx, static_cast<float>(h) - vy};
    t.clip = {0, 0, w, h};
    if (std::optional<Rect> box = activeScissor(pushed_)) {
        // The pixels whose centres the box holds (its y from the bottom).
        t.clip.x0 = std::max(t.clip.x0, firstCentreAtOrAfter(box->minX()));
        t.clip.x1 = std::min(t.clip.x1, firstCentreAtOrAfter(box->maxX()));
        // On a frame 600 high, a box from y 100 to 200 gives y0 = 400 and y1 = 500, which is rows
        // 400 to 499.
        t.clip.y0 = std::max(t.clip.y0, firstCentreAtOrAfter(double(h) - box->maxY()));
        t.clip.y1 = std::min(t.clip.y1, firstCentreAtOrAfter(double(h) - box->minY()));
    }
    // Triangles find their own extent, so the frame carries the clip too.
    if (!frameClip_ || frameClip_->x0 != t.clip.x0 || frameClip_->y0 != t.clip.y0 || frameClip_->x1 != t.clip.x1 ||
        frameClip_->y1 != t.clip.y1) {
        pixman_region32_t region;
        // A scissor outside the frame can leave x1 below x0. The size is held at 0, since a
        // negative one would become huge as unsigned.
        pixman_region32_init_rect(&region, t.clip.x0, t.clip.y0,
                                  static_cast<unsigned>(std::max(t.clip.x1 - t.clip.x0, 0)),
                                  static_cast<unsigned>(std::max(t.clip.y1 - t.clip.y0, 0)));
        // pixman keeps its own copy of the region, so the local one is released right after.
        pixman_image_set_clip_region32(frameImage_, &region);
        pixman_region32_fini(&region);
        frameClip_ = t.clip;
    }
    return t;
}

// Paints `source`, through `mask` if given, into the pixels of `box` that lie inside the target's
// clip. The box is in target pixels, with its far edges exclusive.
void SoftwareRenderer::composite(const Target& t, const BlendFunc& blend, pixman_image* source, pixman_image* mask,
                                 Box box) {
    box.x0 = std::max(box.x0, t.clip.x0);
    box.y0 = std::max(box.y0, t.clip.y0);
    box.x1 = std::min(box.x1, t.clip.x1);
    box.y1 = std::min(box.y1, t.clip.y1);
    if (box.empty()) return;
    std::optional<pixman_op_t> op = pixmanOperator(blend);
    if (!op) return blendByHand(t, blend, source, mask, box, nullptr);
    // Source and mask are sampled at the target's own pixel coordinates.
    pixman_image_composite32(*op, source, mask, t.image, box.x0, box.y0, box.x0, box.y0, box.x0, box.y0,
                             box.x1 - box.x0, box.y1 - box.y0);
}

// Takes corners in target pixels, three to a triangle. pixman's own triangle call has no box
// argument and relies on the clip that current() set on the frame.
void SoftwareRenderer::compositeTriangles(const Target& t, const BlendFunc& blend, pixman_image* source,
                                          const std::vector<Point>& triangles) {
    if (triangles.size() < 3) return;
    std::optional<pixman_op_t> op = pixmanOperator(blend);
    if (!op) {
        // Blending by hand needs explicit limits: the bounds of all the corners, cut to the clip.
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const Point& p : triangles) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        Box box{std::max(t.clip.x0, firstCentreAtOrAfter(x0)), std::max(t.clip.y0, firstCentreAtOrAfter(y0)),
                std::min(t.clip.x1, firstCentreAtOrAfter(x1)), std::min(t.clip.y1, firstCentreAtOrAfter(y1))};
        if (!box.empty()) blendByHand(t, blend, source, nullptr, box, &triangles);
        return;
    }
    const std::vector<pixman_triangle_t> tris = fixedTriangles(triangles);
    // One-bit coverage: a pixel is in when its centre is, as the GPU decides.
    pixman_composite_triangles(*op, source, t.image, PIXMAN_a1, 0, 0, 0, 0, static_cast<int>(tris.size()), tris.data());
}

// Works in three stages: render the source colours into a scratch picture, render the triangles
// into a coverage picture, then combine pixel by pixel. The box must already lie inside the
// target, because the loop writes to the bits with no further check.
void SoftwareRenderer::blendByHand(const Target& t, const BlendFunc& blend, pixman_image* source, pixman_image* mask,
                                   Box box, const std::vector<Point>* triangles) {
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    Picture colours(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, nullptr, w * 4));
    Picture shape;
    if (!colours) return;
    // SRC copies the sampled and masked colours as they are, moving the box's corner to (0, 0) of
    // the scratch picture.
    pixman_image_composite32(PIXMAN_OP_SRC, source, mask, colours.get(), box.x0, box.y0, box.x0, box.y0, 0, 0, w, h);
    if (triangles) {
        // Rows of an 8-bit picture must fill whole 32-bit words: a width of 5 gives a stride of 8.
        // pixman clears the memory it allocates, so uncovered pixels stay 0.
        shape.reset(pixman_image_create_bits(PIXMAN_a8, w, h, nullptr, (w + 3) / 4 * 4));
        if (!shape) return;
        const std::vector<pixman_triangle_t> tris = fixedTriangles(*triangles);
        Picture white = solid({0xffff, 0xffff, 0xffff, 0xffff});
        // The negative offsets move the triangles from target coordinates into the scratch
        // picture's.
        pixman_composite_triangles(PIXMAN_OP_ADD, white.get(), shape.get(), PIXMAN_a1, 0, 0, -box.x0, -box.y0,
                                   static_cast<int>(tris.size()), tris.data());
    }
    const Layout source32 = Layout::of(PIXMAN_a8r8g8b8);
    const Layout dest32 = Layout::of(pixman_image_get_format(t.image));
    auto* destBits = pixman_image_get_data(t.image);
    // pixman gives strides in bytes; the pointer steps in 32-bit pixels.
    const int destStride = pixman_image_get_stride(t.image) / 4;
    const auto* colourBits = pixman_image_get_data(colours.get());
    const auto* shapeBits = shape ? reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(shape.get())) : nullptr;
    const int shapeStride = shape ? pixman_image_get_stride(shape.get()) : 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // With one-bit coverage a pixel is fully in or out, so any threshold between the two
            // serves.
            if (shapeBits && shapeBits[y * shapeStride + x] < 128) continue;
            float s[4], d[4], out[4];
            source32.read(colourBits[y * w + x], s);
            std::uint32_t& pixel = destBits[(box.y0 + y) * destStride + box.x0 + x];
            dest32.read(pixel, d);
            // Alpha goes through the same formula as the colours, with its own value as the
            // channel. Results above 1 are cut off in write().
            for (int i = 0; i < 4; ++i)
                out[i] =
                    s[i] * factor(blend.src, s[i], s[3], d[i], d[3]) + d[i] * factor(blend.dst, s[i], s[3], d[i], d[3]);
            pixel = dest32.write(out);
        }
    }
}

// The corners must go round the quad in order, since the second branch splits it along the line
// from corner 0 to corner 2. When it is aligned to the axes its bounds are the quad itself, and
// one box does.
void SoftwareRenderer::fillQuad(const Target& t, pixman_image* paint, const std::vector<Point>& corners,
                                bool axisAligned) {
    if (axisAligned) {
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const Point& p : corners) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        composite(
            t, BlendFunc::alpha(), paint, nullptr,
            {firstCentreAtOrAfter(x0), firstCentreAtOrAfter(y0), firstCentreAtOrAfter(x1), firstCentreAtOrAfter(y1)});
        return;
    }
    compositeTriangles(t, BlendFunc::alpha(), paint,
                       {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]});
}

void SoftwareRenderer::drawSolidRect(const AffineTransform& nodeToWorld, const Rect& rect, const Color4B& color) {
    if (singular(nodeToWorld) || color.a == 0 || rect.size.width <= 0 || rect.size.height <= 0) return;
    Target t = current();
    if (!t.image) return;
    // World-to-pixels differs between the frame and a texture, so the map is made after the target
    // is known.
    const Map toPixels = Map::of(nodeToWorld).then(Map::of(t.worldToPixels));
    Picture paint = solid(premultiplied(color));
    const Point corners[4] = {
        rect.origin, {rect.maxX(), rect.minY()}, {rect.maxX(), rect.maxY()}, {rect.minX(), rect.maxY()}};
    std::vector<Point> pixels;
    for (const Point& p : corners) pixels.push_back({float(toPixels.x(p.x, p.y)), float(toPixels.y(p.x, p.y))});
    fillQuad(t, paint.get(), pixels, toPixels.axisAligned());
}

// Draws by inverse mapping: for each target pixel, the transform finds the texel to show. The map
// runs from pixels to node space, to fractions of the quad, to texture pixels, and finally into
// the cut-out part.
void SoftwareRenderer::drawTexturedQuad(const AffineTransform& nodeToWorld, const TexturedQuad& quad) {
    if (!quad.texture || singular(nodeToWorld) || quad.rect.size.width <= 0 || quad.rect.size.height <= 0) return;
    // Transparent under a blend that only adds what the source has: nothing.
    if (quad.color.a == 0 && (quad.blend == BlendFunc::alpha() || quad.blend == BlendFunc::additive())) return;
    pixman_image_t* texels = quad.texture->compositeImage();
    if (!texels) return;
    Target t = current();
    if (!t.image) return;
    const Map toPixels = Map::of(nodeToWorld).then(Map::of(t.worldToPixels));
    Map fromPixels;
    // A map that cannot be inverted gives no way back from pixels to texels, so the quad is
    // skipped.
    if (!toPixels.inverted(fromPixels)) return;

    // The part of the texture shown, in whole texels.
    const Rect& r = quad.texRect;
    // A rotated part lies on its side in the texture, so its width across is the upright height.
    const float partW = quad.rotated ? r.size.height : r.size.width;
    const float partH = quad.rotated ? r.size.width : r.size.height;
    const int texW = pixman_image_get_width(texels), texH = pixman_image_get_height(texels);
    if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) || !std::isfinite(partW) || !std::isfinite(partH))
        return;
    // Rounds outwards and stays within the texture: from 10.5 with a width of 20, texels 10 to 30
    // are used.
    const int px0 = std::clamp(static_cast<int>(std::floor(r.origin.x)), 0, texW);
    const int py0 = std::clamp(static_cast<int>(std::floor(r.origin.y)), 0, texH);
    const int px1 = std::clamp(static_cast<int>(std::ceil(r.origin.x + partW)), px0, texW);
    const int py1 = std::clamp(static_cast<int>(std::ceil(r.origin.y + partH)), py0, texH);
    if (px1 <= px0 || py1 <= py0) return;

    // Node space to texture pixels, through the quad's corners.
    const Rect& q = quad.rect;
    // Three corners fix the whole map, and with them the flips and the rotation that
    // texturePointAt applies.
    const Map unitToTexture =
        spanning(texturePointAt(quad, 0, 0), texturePointAt(quad, 1, 0), texturePointAt(quad, 0, 1));
    const Map nodeToUnit{1.0 / q.size.width,         0, 0, 1.0 / q.size.height, -q.origin.x / q.size.width,
                         -q.origin.y / q.size.height};
    // A pixel centre on a texel's edge takes the texel after it, as on a
    // GPU; pixman's nearest takes the one before: nudge by its epsilon.
    const double nudge = 1.0 / 65536;
    // Subtracting px0 and py0 makes the part's first texel the origin, as the picture below starts
    // there.
    const Map pixelsToPart =
        fromPixels.then(nodeToUnit).then(unitToTexture).then({1, 0, 0, 1, nudge - px0, nudge - py0});
    pixman_transform_t transform;
    if (!pixelsToPart.toPixman(transform)) return;

    const int stride = pixman_image_get_stride(texels);
    auto* bits = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(texels)) + py0 * stride + px0 * 4;
    // Wraps the texture's own pixels without copying them. The transform, filter and repeat set
    // below stay on this wrapper and off the texture's image, and repeating stops at the part's
    // edge, not the sheet's.
    Picture part(pixman_image_create_bits(pixman_image_get_format(texels), px1 - px0, py1 - py0,
                                          reinterpret_cast<std::uint32_t*>(bits), stride));
    if (!part) return;
    Picture tinted, opacity;
    pixman_image_t* source = part.get();
    const Color4B& c = quad.color;
    if (c.r != 255 || c.g != 255 || c.b != 255) {
        // Colour times texels, once into a picture of the part's size.
        tinted.reset(pixman_image_create_bits(PIXMAN_a8r8g8b8, px1 - px0, py1 - py0, nullptr, (px1 - px0) * 4));
        if (!tinted) return;
        // The opacity is folded into this colour, so a tinted quad needs no separate mask.
        Picture times = solid(premultiplied(c));
        // Makes each mask channel multiply its own colour channel; otherwise only the mask's alpha
        // would count and the tint would be lost.
        pixman_image_set_component_alpha(times.get(), 1);
        pixman_image_composite32(PIXMAN_OP_SRC, part.get(), times.get(), tinted.get(), 0, 0, 0, 0, 0, 0, px1 - px0,
                                 py1 - py0);
        source = tinted.get();
    } else if (c.a != 255) {
        // Widens 8 bits to 16 exactly: 255 becomes 65535 and 128 becomes 32896.
        opacity = solid({0, 0, 0, static_cast<std::uint16_t>(c.a * 257)});
    }
    // Set only now, because the tinting above must read the part texel for texel and not through
    // the transform.
    pixman_image_set_transform(source, &transform);
    pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    // Straight, the box is the quad and the edge texels repeat past rounding;
    // turned, the part's outside is transparent and cuts the quad's shape.
    const bool straight = toPixels.axisAligned();
    pixman_image_set_repeat(source, straight ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);

    // The bounds of the four mapped corners limit the work. For a turned quad this box is larger
    // than the shape, and the transparent surroundings of the part fill the rest.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Point& p : {q.origin, Point{q.maxX(), q.minY()}, Point{q.maxX(), q.maxY()}, Point{q.minX(), q.maxY()}}) {
        const double x = toPixels.x(p.x, p.y), y = toPixels.y(p.x, p.y);
        x0 = std::min(x0, x), y0 = std::min(y0, y);
        x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    composite(t, quad.blend, source, opacity.get(),
              {firstCentreAtOrAfter(x0), firstCentreAtOrAfter(y0), firstCentreAtOrAfter(x1), firstCentreAtOrAfter(y1)});
}

// Paints the fan as separate triangles around point 0, each with its own pixel-to-texture map.
// Positions and texture points must match in number.
void SoftwareRenderer::drawTexturedFan(const AffineTransform& nodeToWorld, const TexturedFan& fan) {
    if (!fan.texture || singular(nodeToWorld) || fan.positions.size() < 3 ||
        fan.texCoords.size() != fan.positions.size())
        return;
    pixman_image_t* texels = fan.texture->compositeImage();
    if (!texels) return;
    Target t = current();
    if (!t.image) return;
    const Map toPixels = Map::of(nodeToWorld).then(Map::of(t.worldToPixels));
    Picture tinted;
    pixman_image_t* source = texels;
    const Color4B& c = fan.color;
    // Tints the whole texture once, opacity included, since the triangles may show any part of it.
    if (c != Color4B{255, 255, 255, 255}) {
        const int w = pixman_image_get_width(texels), h = pixman_image_get_height(texels);
        tinted.reset(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, nullptr, w * 4));
        if (!tinted) return;
        Picture times = solid(premultiplied(c));
        pixman_image_set_component_alpha(times.get(), 1);
        pixman_image_composite32(PIXMAN_OP_SRC, texels, times.get(), tinted.get(), 0, 0, 0, 0, 0, 0, w, h);
        source = tinted.get();
    }
    // A second image over the same pixels, so that the sampling settings do not stick to the
    // texture's own image.
    Picture view(pixman_image_create_bits(pixman_image_get_format(source), pixman_image_get_width(source),
                                          pixman_image_get_height(source), pixman_image_get_data(source),
                                          pixman_image_get_stride(source)));
    if (!view) return;
    pixman_image_set_filter(view.get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(view.get(), PIXMAN_REPEAT_PAD);
    auto pixel = [&](const Point& p) { return Point{float(toPixels.x(p.x, p.y)), float(toPixels.y(p.x, p.y))}; };
    // Five positions give three triangles: (0, 1, 2), (0, 2, 3) and (0, 3, 4).
    for (std::size_t i = 1; i + 1 < fan.positions.size(); ++i) {
        const Point d0 = pixel(fan.positions[0]), d1 = pixel(fan.positions[i]), d2 = pixel(fan.positions[i + 1]);
        // Pixels to texture through the triangle's corners.
        Map fromUnit;
        // A triangle without area on the target has no inverse and covers nothing, so the next one
        // is tried.
        if (!spanning(d0, d1, d2).inverted(fromUnit)) continue;
        const Map pixelsToTexture = fromUnit.then(spanning(fan.texCoords[0], fan.texCoords[i], fan.texCoords[i + 1]));
        pixman_transform_t transform;
        if (!pixelsToTexture.toPixman(transform)) continue;
        pixman_image_set_transform(view.get(), &transform);
        // Composited before the next round, which replaces the transform on the shared view.
        compositeTriangles(t, fan.blend, view.get(), {d0, d1, d2});
    }
}

void SoftwareRenderer::drawGradientRect(const AffineTransform& nodeToWorld, const Rect& rect, const Color4B& bottomLeft,
                                        const Color4B& bottomRight, const Color4B& topLeft, const Color4B& topRight) {
    if (singular(nodeToWorld) || rect.size.width <= 0 || rect.size.height <= 0) return;
    Target t = current();
    if (!t.image) return;
    const Map toPixels = Map::of(nodeToWorld).then(Map::of(t.worldToPixels));
    Map fromPixels;
    if (!toPixels.inverted(fromPixels)) return;
    // Two by two corner colours, interpolated between their centres.
    std::uint32_t corners[4];
    // Image rows run down, so the top corners come first.
    const Color4B order[4] = {topLeft, topRight, bottomLeft, bottomRight};
    for (int i = 0; i < 4; ++i) {
        // Premultiplied before the blending across, so a transparent corner does not bleed its
        // colour into the others.
        const pixman_color_t p = premultiplied(order[i]);
        corners[i] = std::uint32_t(p.alpha >> 8) << 24 | std::uint32_t(p.red >> 8) << 16 |
                     std::uint32_t(p.green >> 8) << 8 | std::uint32_t(p.blue >> 8);
    }
    // The image reads `corners` in place, so that array must outlive it.
    Picture paint(pixman_image_create_bits(PIXMAN_a8r8g8b8, 2, 2, corners, 8));
    if (!paint) return;
    // Maps the rectangle onto the span between the four texel centres: left to 0.5 and right to
    // 1.5, top to 0.5 and bottom to 1.5. Bilinear filtering then gives the pure corner colour at
    // each corner.
    const Map nodeToCorners{1.0 / rect.size.width,
                            0,
                            0,
                            -1.0 / rect.size.height,
                            0.5 - rect.origin.x / rect.size.width,
                            1.5 + rect.origin.y / rect.size.height};
    pixman_transform_t transform;
    if (!fromPixels.then(nodeToCorners).toPixman(transform)) return;
    pixman_image_set_transform(paint.get(), &transform);
    pixman_image_set_filter(paint.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(paint.get(), PIXMAN_REPEAT_PAD);
    std::vector<Point> pixels;
    for (const Point& p : {rect.origin, Point{rect.maxX(), rect.minY()}, Point{rect.maxX(), rect.maxY()},
                           Point{rect.minX(), rect.maxY()}})
        pixels.push_back({float(toPixels.x(p.x, p.y)), float(toPixels.y(p.x, p.y))});
    fillQuad(t, paint.get(), pixels, toPixels.axisAligned());
}

// The thickness is added in target pixels after the mapping, so scaling the node does not widen
// the line. This is also why a flattening transform is not refused here: the line it leaves still
// has a width.
void SoftwareRenderer::drawLine(const AffineTransform& nodeToWorld, const Point& from, const Point& to,
                                const Color4F& color, float width, const BlendFunc& blend) {
    Target t = current();
    if (!t.image) return;
    const Map toPixels = Map::of(nodeToWorld).then(Map::of(t.worldToPixels));
    const Point a{float(toPixels.x(from.x, from.y)), float(toPixels.y(from.x, from.y))};
    const Point b{float(toPixels.x(to.x, to.y)), float(toPixels.y(to.x, to.y))};
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    // A line is at least one pixel wide: a width of 0.25, or one that is not finite, gives a half
    // width of 0.5.
    const float half = (std::isfinite(width) ? std::max(width, 1.0f) : 1.0f) / 2;
    Picture paint = solid(premultiplied(color.r, color.g, color.b, color.a));
    compositeTriangles(t, blend, paint.get(), capsule(a, b, half));
}

void SoftwareRenderer::drawSolidPolygon(const AffineTransform& nodeToWorld, const std::vector<Point>& points,
                                        const Color4F& color, const BlendFunc& blend) {
    if (points.size() < 3 || singular(nodeToWorld)) return;
    Target t = current();
    if (!t.image) return;
    const Map toPixels = Map::of(nodeToWorld).then(Map::of(t.worldToPixels));
    std::vector<Point> pixels;
    for (const Point& p : points) {
        pixels.push_back({float(toPixels.x(p.x, p.y)), float(toPixels.y(p.x, p.y))});
        // One corner that is not finite drops the whole polygon, as its triangles could not be
        // placed.
        if (!std::isfinite(pixels.back().x) || !std::isfinite(pixels.back().y)) return;
    }
    // A fan, as the GPU draws a polygon.
    std::vector<Point> triangles;
    for (std::size_t i = 1; i + 1 < pixels.size(); ++i)
        triangles.insert(triangles.end(), {pixels[0], pixels[i], pixels[i + 1]});
    Picture paint = solid(premultiplied(color.r, color.g, color.b, color.a));
    compositeTriangles(t, blend, paint.get(), triangles);
}

// The box is turned into frame pixels at the push and stored already cut by the one below it. The
// top entry alone is therefore the pushed clip, and a pop needs no recomputing.
void SoftwareRenderer::pushScissor(const Rect& worldRect) {
    Rect box = worldToFramePixels(worldRect);
    pushed_.push_back(pushed_.empty() ? box : pushed_.back().intersection(box));
}

// A pop without a push is ignored.
void SoftwareRenderer::popScissor() {
    if (!pushed_.empty()) pushed_.pop_back();
}

void SoftwareRenderer::beginRenderTexture(Texture2D* target) {
    // A texture that is no render target still opens a pass (that paints
    // nothing), so the pass's end matches.
    if (!target || !target->renderTargetImage())
        platform::log(platform::LogLevel::Error, "SoftwareRenderer", "drawing into a texture that is no render target");
    // A null target is pushed as well: current() then finds no image and the draws of that pass do
    // nothing.
    targets_.push_back(target);
}

// Acts on the texture it is given, not on the current pass, so it works outside a pass too and
// ignores scissors.
void SoftwareRenderer::clearRenderTexture(Texture2D* target, const Color4F& c) {
    Image* image = target ? target->renderTargetImage() : nullptr;
    if (!image) return;
    // The texture stores premultiplied colours, so the clear colour is converted first. The shift
    // keeps the high byte: 65535 gives 255 and 32768 gives 128.
    const pixman_color_t p = premultiplied(c.r, c.g, c.b, c.a);
    image->fill({static_cast<std::uint8_t>(p.red >> 8), static_cast<std::uint8_t>(p.green >> 8),
                 static_cast<std::uint8_t>(p.blue >> 8), static_cast<std::uint8_t>(p.alpha >> 8)});
}

// Returns to the pass around this one, or to the frame after the last.
void SoftwareRenderer::endRenderTexture() {
    if (!targets_.empty()) targets_.pop_back();
}

// Returns a copy, or an empty image when no frame has been set up. The pixels come out opaque,
// because the frame's format carries no alpha.
Image SoftwareRenderer::frame() const {
    if (!frameImage_) return {};
    const int w = pixman_image_get_width(frameImage_), h = pixman_image_get_height(frameImage_);
    Image out(w, h);
    // Lets pixman write straight into the result's pixels, changing the channel order as it
    // copies; releasing this wrapper leaves the pixels with `out`.
    Picture into(
        pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, reinterpret_cast<std::uint32_t*>(out.pixels.data()), w * 4));
    if (!into) return {};
    // Read past any scissor the last draw left on the frame.
    pixman_image_t* whole = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, pixman_image_get_data(frameImage_),
                                                     pixman_image_get_stride(frameImage_));
    if (whole) {
        pixman_image_composite32(PIXMAN_OP_SRC, whole, nullptr, into.get(), 0, 0, 0, 0, 0, 0, w, h);
        pixman_image_unref(whole);
    }
    return out;
}

bool SoftwareRenderer::writePng(const std::string& path, std::string* why) const { return frame().writePng(path, why); }

}  // namespace engine
