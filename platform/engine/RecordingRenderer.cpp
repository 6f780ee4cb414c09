/*
 * Turns each renderer call into a DrawCommand instead of drawing. Every command passes through
 * add, which stamps it with the transform, the current render target and, for draws into the
 * frame, the scissor box; the caller then fills in what its kind needs. Two stacks supply that
 * state: targets_ for nested render textures and pushed_ for nested scissors. The list stays
 * readable after endFrame, until the next beginFrame drops the finished frame.
 */
#include "RecordingRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Director.h"
#include "GLView.h"
#include "Texture2D.h"

namespace engine {
namespace {

Color4B toBytes(const Color4F& c) {
    // Clamped first, so out-of-range colours cannot wrap around in a byte; 0.5 gives 127.5,
    // rounded to 128.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

const char* kindName(DrawCommand::Kind kind) {
    switch (kind) {
        case DrawCommand::Kind::SolidRect: return "rect";
        case DrawCommand::Kind::GradientRect: return "gradient";
        case DrawCommand::Kind::TexturedQuad: return "quad";
        case DrawCommand::Kind::TexturedFan: return "fan";
        case DrawCommand::Kind::Line: return "line";
        case DrawCommand::Kind::SolidPolygon: return "polygon";
        case DrawCommand::Kind::BeginRenderTexture: return "begin-target";
        case DrawCommand::Kind::ClearRenderTexture: return "clear-target";
        case DrawCommand::Kind::EndRenderTexture: return "end-target";
    }
    return "?";
}

}  // namespace

Rect worldToFramePixels(const Rect& worldRect) {
    GLView* view = Director::sharedDirector()->getOpenGLView();
    // Without a view, world points stand as frame pixels.
    if (!view) return worldRect;
    const Rect& vp = view->getViewPortRect();
    // The viewport's offset moves only the origin. With scale 2 and a viewport at (10, 0), a
    // rectangle at (5, 5) of 20x10 becomes (20, 10) of 40x20.
    return {worldRect.origin.x * view->getScaleX() + vp.origin.x, worldRect.origin.y * view->getScaleY() + vp.origin.y,
            worldRect.size.width * view->getScaleX(), worldRect.size.height * view->getScaleY()};
}

std::optional<Rect> activeScissor(const std::vector<Rect>& pushed) {
    std::optional<Rect> box;
    GLView* view = Director::sharedDirector()->getOpenGLView();
    if (view && view->isScissorTestEnabled()) box = view->getScissorBox();
    // The top entry is enough: pushScissor has already cut it to the entries below.
    if (!pushed.empty()) box = box ? box->intersection(pushed.back()) : pushed.back();
    return box;
}

Rect DrawCommand::worldBounds() const {
    if (points.empty()) return transform.applyToRect(rect);
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Point& p : points) {
        // Each point is transformed before it is measured, so the box fits tightly under rotation
        // too.
        Point w = transform.apply(p);
        minX = std::min(minX, w.x);
        minY = std::min(minY, w.y);
        maxX = std::max(maxX, w.x);
        maxY = std::max(maxY, w.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

std::string DrawCommand::describe() const {
    char text[256];
    Rect b = worldBounds();
    std::snprintf(text, sizeof text, "%s world=(%g,%g %gx%g) color=(%d,%d,%d,%d)", kindName(kind), b.origin.x,
                  b.origin.y, b.size.width, b.size.height, color.r, color.g, color.b, color.a);
    // The name is appended to a string rather than printed into the buffer, so its length is not
    // limited by it.
    std::string line = text;
    if (!texture.empty()) line += " texture=\"" + texture + "\"";
    if (scissor) {
        std::snprintf(text, sizeof text, " scissor=(%g,%g %gx%g)", scissor->origin.x, scissor->origin.y,
                      scissor->size.width, scissor->size.height);
        line += text;
    }
    if (target) line += " target=" + std::to_string(target);
    return line;
}

void RecordingRenderer::beginFrame(const Size&) {
    // Keep what was drawn since the last frame ended (render textures filled
    // by timers and actions); drop the frames before.
    commands_.erase(commands_.begin(), commands_.begin() + static_cast<std::ptrdiff_t>(endOfLastFrame_));
    // What remains was recorded after the last endFrame: with 10 commands at that point and 2
    // since, the 2 stay. The zero also means a second beginFrame without an endFrame drops
    // nothing.
    endOfLastFrame_ = 0;
    // A begin or push left open in the last frame must not mark this frame's draws.
    targets_.clear();
    pushed_.clear();
}

void RecordingRenderer::endFrame() {
    endOfLastFrame_ = commands_.size();
    ++frames_;
}

void RecordingRenderer::clear() {
    commands_.clear();
    // Must go with the list, or the next beginFrame would erase past its end. The frame count and
    // both stacks are kept.
    endOfLastFrame_ = 0;
}

DrawCommand& RecordingRenderer::add(DrawCommand::Kind kind, const AffineTransform& transform) {
    // The returned reference points into the vector and holds only until the next add, so callers
    // fill it at once.
    DrawCommand& c = commands_.emplace_back();
    c.kind = kind;
    c.transform = transform;
    c.target = targets_.empty() ? 0 : targets_.back();
    // Inside a render texture no scissor is recorded. A target of 0, also left by a begin with
    // null, counts as the frame.
    if (!c.target) c.scissor = activeScissor(pushed_);
    return c;
}

void RecordingRenderer::drawSolidRect(const AffineTransform& t, const Rect& rect, const Color4B& color) {
    DrawCommand& c = add(DrawCommand::Kind::SolidRect, t);
    c.rect = rect;
    c.color = color;
}

void RecordingRenderer::drawTexturedQuad(const AffineTransform& t, const TexturedQuad& quad) {
    DrawCommand& c = add(DrawCommand::Kind::TexturedQuad, t);
    c.rect = quad.rect;
    c.color = quad.color;
    if (quad.texture) {
        // Name and serial are copied, so the command needs no hold on the texture.
        c.texture = quad.texture->getName();
        c.textureSerial = quad.texture->getSerial();
    }
    c.texRect = quad.texRect;
    c.rotated = quad.rotated;
    c.flipX = quad.flipX;
    c.flipY = quad.flipY;
    c.blend = quad.blend;
}

void RecordingRenderer::drawTexturedFan(const AffineTransform& t, const TexturedFan& fan) {
    DrawCommand& c = add(DrawCommand::Kind::TexturedFan, t);
    // Copied because the caller may reuse its fan, as ProgressTimer does; the texture coordinates
    // are not recorded.
    c.points = fan.positions;
    c.color = fan.color;
    if (fan.texture) {
        c.texture = fan.texture->getName();
        c.textureSerial = fan.texture->getSerial();
    }
    c.blend = fan.blend;
}

void RecordingRenderer::drawGradientRect(const AffineTransform& t, const Rect& rect, const Color4B& bottomLeft,
                                         const Color4B& bottomRight, const Color4B& topLeft, const Color4B& topRight) {
    DrawCommand& c = add(DrawCommand::Kind::GradientRect, t);
    c.rect = rect;
    c.color = bottomLeft;
    c.corners = {bottomLeft, bottomRight, topLeft, topRight};
}

void RecordingRenderer::drawLine(const AffineTransform& t, const Point& from, const Point& to, const Color4F& color,
                                 float width, const BlendFunc& blend) {
    DrawCommand& c = add(DrawCommand::Kind::Line, t);
    c.points = {from, to};
    c.color = toBytes(color);
    c.lineWidth = width;
    c.blend = blend;
}

void RecordingRenderer::drawSolidPolygon(const AffineTransform& t, const std::vector<Point>& points,
                                         const Color4F& color, const BlendFunc& blend) {
    DrawCommand& c = add(DrawCommand::Kind::SolidPolygon, t);
    c.points = points;
    c.color = toBytes(color);
    c.blend = blend;
}

void RecordingRenderer::pushScissor(const Rect& worldRect) {
    Rect box = worldToFramePixels(worldRect);
    // A nested scissor can only shrink the one around it, and popping brings the outer box back
    // unchanged.
    pushed_.push_back(pushed_.empty() ? box : pushed_.back().intersection(box));
}

void RecordingRenderer::popScissor() {
    if (!pushed_.empty()) pushed_.pop_back();
}

void RecordingRenderer::beginRenderTexture(Texture2D* target) {
    // Recorded before the push, so the command's own target is the surrounding one, while its
    // texture names the one being opened.
    DrawCommand& c = add(DrawCommand::Kind::BeginRenderTexture, {});
    if (target) {
        c.texture = target->getName();
        c.textureSerial = target->getSerial();
    }
    // A null target is pushed as well, to keep each end matched with its begin.
    targets_.push_back(target ? target->getSerial() : 0);
}

void RecordingRenderer::clearRenderTexture(Texture2D* target, const Color4F& color) {
    DrawCommand& c = add(DrawCommand::Kind::ClearRenderTexture, {});
    c.color = toBytes(color);
    if (target) {
        c.texture = target->getName();
        c.textureSerial = target->getSerial();
        // A clear names its texture itself and may come outside begin and end, so it replaces the
        // target and scissor that add took from the current state.
        c.target = target->getSerial();
        c.scissor.reset();
    }
}

void RecordingRenderer::endRenderTexture() {
    // Recorded before the pop, so it still carries the target that is being closed.
    add(DrawCommand::Kind::EndRenderTexture, {});
    if (!targets_.empty()) targets_.pop_back();
}

std::size_t RecordingRenderer::count(DrawCommand::Kind kind) const {
    return static_cast<std::size_t>(
        std::count_if(commands_.begin(), commands_.end(), [kind](const DrawCommand& c) { return c.kind == kind; }));
}

std::vector<DrawCommand> RecordingRenderer::withTexture(const std::string& name) const {
    // Copies, which outlive the next beginFrame. The kind is tested because begin and clear
    // commands carry texture names too.
    std::vector<DrawCommand> out;
    for (const DrawCommand& c : commands_)
        if (c.texture == name &&
            (c.kind == DrawCommand::Kind::TexturedQuad || c.kind == DrawCommand::Kind::TexturedFan))
            out.push_back(c);
    return out;
}

std::string RecordingRenderer::dump() const {
    std::string out;
    for (const DrawCommand& c : commands_) out += c.describe() + "\n";
    return out;
}

}  // namespace engine
