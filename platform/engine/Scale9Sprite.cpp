/*
 * Cuts a picture into up to nine textured quads and sends them to the renderer. The create
 * functions go through one helper that runs an init method, and a file or frame reaches the sprite
 * through setPicture, which also resets the content size to the picture's own. Drawing calls
 * slices(), which works out the caps from the insets, fits them to the content size and pairs each
 * destination cell with its source cell. The quads are built afresh at each draw, so a changed
 * size, inset, colour or blend shows without any cache to refresh.
 */
#include "Scale9Sprite.h"

#include <algorithm>
#include <cmath>

#include "Director.h"
#include "SpriteFrame.h"
#include "SpriteFrameCache.h"
#include "Texture2D.h"
#include "TextureCache.h"

namespace engine {
namespace {

// Takes ownership of the new sprite: a successful init hands it to the autorelease pool, a failed
// one deletes it, and the caller gets null.
template <class Init>
Scale9Sprite* made(Scale9Sprite* sprite, Init init) {
    if (init(sprite)) return static_cast<Scale9Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

// Three spans along one axis: where the caps and the centre go at `target`,
// given the picture's caps.
struct Spans {
    float first, middle, last;
};

// Caps keep their size while they fit, and the middle takes the rest: caps 20 and 30 at target 100
// give 20, 50, 30. At target 25 the factor is 25 / 50, so they give 10, 0, 15.
Spans fit(float target, float firstCap, float lastCap) {
    float caps = firstCap + lastCap;
    if (target >= caps) return {firstCap, target - caps, lastCap};
    // The test on caps avoids a division by zero when there are no caps and the target is
    // negative.
    float f = caps > 0 ? std::max(target, 0.0f) / caps : 0.0f;
    return {firstCap * f, 0, lastCap * f};
}

}  // namespace

Scale9Sprite* Scale9Sprite::create() {
    return made(new Scale9Sprite(), [](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) { return create(file, Rect(), Rect()); }

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) { return create(file, rect, Rect()); }

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return made(new Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return create(file, Rect(), capInsets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame) { return createWithSpriteFrame(frame, Rect()); }

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return made(new Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name) {
    return createWithSpriteFrameName(name, Rect());
}

// An unknown name still gives an empty sprite rather than null. The name is kept on it so that
// describe() can report the picture as missing.
Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    Scale9Sprite* sprite = createWithSpriteFrame(frame, capInsets);
    if (sprite && !frame) sprite->imageName_ = name;
    return sprite;
}

Scale9Sprite::~Scale9Sprite() { releaseAndNull(texture_); }

bool Scale9Sprite::init() {
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

// Succeeds even when the file gives no texture. The insets are stored as given and are fitted to
// the picture later, in slices().
bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    init();
    capInsets_ = capInsets;
    Texture2D* texture = TextureCache::sharedTextureCache()->addImage(file);
    Rect whole = texture ? Rect(Point(), texture->getContentSize()) : Rect();
    // A rectangle without area stands for the whole texture, which is how the shorter create
    // overloads ask for it.
    setPicture(texture, rect.size.width > 0 && rect.size.height > 0 ? rect : whole, false, file);
    return true;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    init();
    capInsets_ = capInsets;
    if (frame) setSpriteFrame(frame);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Whether a picture was there before must be read first, because setPicture overwrites both
    // sizes. A sprite that had none takes the frame's own size instead of going back to zero.
    bool sized = originalSize_.width > 0 || originalSize_.height > 0;
    Size preferred = getContentSize();
    setPicture(frame->getTexture(), frame->getRect(), frame->isRotated(), frame->getName());
    if (sized) setContentSize(preferred);
}

// Without a texture the rectangle and size become zero, while the name stays for describe().
void Scale9Sprite::setPicture(Texture2D* texture, const Rect& rect, bool rotated, const std::string& name) {
    assignRetained(texture_, texture);
    rect_ = texture ? rect : Rect();
    rotated_ = rotated;
    originalSize_ = rect_.size;
    imageName_ = name;
    setContentSize(originalSize_);
}

void Scale9Sprite::setPreferredSize(const Size& size) { setContentSize(size); }

// Negative, infinite and NaN sizes become 0 on each axis by itself, so fit() gets finite targets
// from slices().
void Scale9Sprite::setContentSize(const Size& size) {
    auto clean = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
    Node::setContentSize({clean(size.width), clean(size.height)});
}

// A 30 by 30 picture with zero insets has caps of 10. At a content size of 100 by 50 its columns
// start at 0, 10 and 90, and its rows at 0, 10 and 40.
std::vector<TexturedQuad> Scale9Sprite::slices() const {
    std::vector<TexturedQuad> out;
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return out;
    float w = rect_.size.width, h = rect_.size.height;
    Rect insets = capInsets_;
    if (insets.size.width <= 0 && insets.size.height <= 0 && insets.origin == Point())
        insets = {w / 3, h / 3, w / 3, h / 3};
    // Caps of the picture, in points: left, centre, right; top, centre, bottom.
    float left = std::clamp(insets.origin.x, 0.0f, w);
    // Each span is limited to what the one before it left, so the three add up to the picture's
    // width. With w = 30, an inset at 20 of width 20 gives 20, 10 and 0.
    float centreW = std::clamp(insets.size.width, 0.0f, w - left);
    float right = w - left - centreW;
    float top = std::clamp(insets.origin.y, 0.0f, h);
    float centreH = std::clamp(insets.size.height, 0.0f, h - top);
    float bottom = h - top - centreH;

    const Size& size = getContentSize();
    Spans across = fit(size.width, left, right);
    // Node space runs upwards, so the bottom cap comes first here although the insets are measured
    // from the top.
    Spans up = fit(size.height, bottom, top);
    const float destX[3] = {0, across.first, across.first + across.middle};
    const float destW[3] = {across.first, across.middle, across.last};
    const float destY[3] = {0, up.first, up.first + up.middle};  // bottom row first
    const float destH[3] = {up.first, up.middle, up.last};
    const float srcX[3] = {0, left, left + centreW};
    const float srcW[3] = {left, centreW, right};
    const float srcY[3] = {top + centreH, top, 0};  // from the picture's top, bottom row first
    const float srcH[3] = {bottom, centreH, top};

    float scale = Director::sharedDirector()->getContentScaleFactor();
    Color3B c = getDisplayedColor();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Drops the centre when the caps fill an axis, and caps that the insets made empty.
            if (destW[col] <= 0 || destH[row] <= 0 || srcW[col] <= 0 || srcH[row] <= 0) continue;
            TexturedQuad q;
            q.texture = texture_;
            q.rect = {destX[col], destY[row], destW[col], destH[row]};
            // Rotated example: a picture 30 wide and 20 high stored at (100, 50) fills 20 across
            // and 30 down. Its top left part of 10 by 5 starts at x = 100 + 20 - 5 = 115, y = 50.
            Rect part{srcX[col], srcY[row], srcW[col], srcH[row]};
            // A rotated picture is stored turned clockwise: its top runs down the
            // right of the stored area.
            Point origin = rotated_ ? Point(rect_.origin.x + h - part.maxY(), rect_.origin.y + part.minX())
                                    : rect_.origin + part.origin;
            // The size stays that of the upright part even when rotated, since texturePointAt
            // swaps the axes itself. The scale turns points into texture pixels.
            q.texRect = {origin * scale, part.size * scale};
            q.rotated = rotated_;
            q.color = {c.r, c.g, c.b, getDisplayedOpacity()};
            q.blend = blend_;
            out.push_back(q);
        }
    }
    return out;
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    for (const TexturedQuad& q : slices()) renderer.drawTexturedQuad(nodeToWorld, q);
}

std::string Scale9Sprite::describe() const {
    std::string line = Node::describe();
    line += imageName_.empty() ? " image=none" : " image=\"" + imageName_ + "\"";
    if (!texture_ && !imageName_.empty()) line += " missing";
    if (getOpacity() != 255) line += " opacity=" + std::to_string(getOpacity());
    return line;
}

}  // namespace engine
