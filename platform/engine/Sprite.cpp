/*
 * Builds sprites and turns their texture, rectangle, offset and flips into the quad the renderer
 * draws. The create functions go through made() to an init method, and the init paths meet in the
 * three-argument initWithTexture, which resets the state and calls setTextureRect. A change of
 * rectangle or flip ends in updateOffset, so offsetPosition_ is ready when quad() reads it for
 * drawing. Rectangles and offsets are held in points; quad() converts the texture part to pixels.
 */
#include "Sprite.h"

#include <cstdio>

#include "Director.h"
#include "SpriteFrame.h"
#include "SpriteFrameCache.h"
#include "Texture2D.h"
#include "TextureCache.h"

namespace engine {
namespace {

// Runs one init on a new sprite. On success the sprite is handed to the autorelease pool, so a
// caller that keeps it must retain it or add it to a parent; on failure it is deleted here, as no
// pool holds it yet.
template <class Init>
Sprite* made(Init init) {
    auto* sprite = new Sprite();
    if (init(sprite)) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

}  // namespace

Sprite* Sprite::create() {
    return made([](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& file) {
    return made([&](Sprite* s) { return s->initWithFile(file); });
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    return made([&](Sprite* s) { return s->initWithFile(file, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return made([&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    return made([&](Sprite* s) { return s->initWithTexture(texture, rect); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return made([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    return made([&](Sprite* s) { return s->initWithSpriteFrameName(frameName); });
}

Sprite::~Sprite() { releaseAndNull(texture_); }

bool Sprite::init() { return initWithTexture(nullptr, Rect()); }

// Shows the whole texture; with a null one the rectangle is empty, and so is the content size.
bool Sprite::initWithTexture(Texture2D* texture) {
    return initWithTexture(texture, texture ? Rect(Point(), texture->getContentSize()) : Rect());
}

// Flips and offset are cleared before setTextureRect, because that call runs updateOffset, which
// reads them. The content size becomes the rectangle's own size, as for an untrimmed picture.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    setAnchorPoint({0.5f, 0.5f});
    flipX_ = flipY_ = false;
    unflippedOffset_ = Point();
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    // A name that is already set, such as the file name from initWithFile, is kept.
    if (texture && imageName_.empty()) imageName_ = texture->getName();
    return true;
}

// The name goes in first, so that initWithTexture does not copy the
// texture's name only for it to be replaced; it is set again after, as an
// override may have changed it.
bool Sprite::initWithFile(const std::string& file) {
    Texture2D* texture = TextureCache::sharedTextureCache()->addImage(file);
    imageName_ = file;
    initWithTexture(texture);
    imageName_ = file;
    return true;
}

// When the file gives no texture, the caller's rectangle is dropped, so the sprite has size zero
// instead of an empty area of the requested size. The name stays, and describe() then reports it
// as missing.
bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
    Texture2D* texture = TextureCache::sharedTextureCache()->addImage(file);
    imageName_ = file;
    initWithTexture(texture, texture ? rect : Rect());
    imageName_ = file;
    return true;
}

// Works in two passes: initWithTexture resets anchor and flips, then setDisplayFrame puts in what
// the first pass lacks, the trim offset, the untrimmed size and the frame's name.
bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return init();
    initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated());
    setDisplayFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName);
    initWithSpriteFrame(frame);
    // Set last, since setDisplayFrame has stored the frame's own name. The sprite thus reports the
    // name it was asked for, even if that was an alias or was not found.
    imageName_ = frameName;
    return true;
}

// --- picture ---

void Sprite::setTexture(Texture2D* texture) { assignRetained(texture_, texture); }

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

// The rectangle and content size must both be in place before updateOffset, which centres one in
// the other.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    rotated_ = rotated;
    rect_ = rect;
    setContentSize(untrimmedSize);
    updateOffset();
}

// Finds the corner of the trimmed rectangle inside the content rectangle: half the size difference
// centres it, and the frame's offset then shifts it. With content 100x80, rectangle 60x40 and
// offset (5,-3), the corner is (5+20, -3+20) = (25,17). With flipX the offset turns to -5 and x to
// 15, which swaps the left and right margins.
void Sprite::updateOffset() {
    Point relative = unflippedOffset_;
    if (flipX_) relative.x = -relative.x;
    if (flipY_) relative.y = -relative.y;
    const Size& size = getContentSize();
    offsetPosition_ = {relative.x + (size.width - rect_.size.width) / 2,
                       relative.y + (size.height - rect_.size.height) / 2};
}

// Switches the picture but keeps flips and anchor. A null frame leaves the sprite as it is.
void Sprite::setDisplayFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Holds the frame until the end of the method, even if a step below drops the last other
    // reference to it.
    RefPtr<SpriteFrame> keep(frame);
    // Goes before setTextureRect, whose updateOffset reads it.
    unflippedOffset_ = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    if (texture != texture_) setTexture(texture);
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
    imageName_ = frame->getName().empty() ? (texture ? texture->getName() : std::string()) : frame->getName();
}

// Compares by value, so a different frame object with the same texture, rectangle, offset and
// rotation counts as displayed. Name and untrimmed size are not compared.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    return frame && frame->getTexture() == texture_ && frame->getRect() == rect_ &&
           frame->getOffset() == unflippedOffset_ && frame->isRotated() == rotated_;
}

// Passes on the unflipped offset and leaves the flips out, so showing the frame on a flipped
// sprite mirrors the offset once, not twice. The frame is autoreleased.
SpriteFrame* Sprite::displayFrame() const {
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture_, rect_, rotated_, unflippedOffset_, getContentSize());
    frame->setName(imageName_);
    return frame;
}

// Mirroring the pixels is left to the flag in quad(); here just the offset has to follow, as a
// trimmed picture may sit off centre.
void Sprite::setFlipX(bool flip) {
    if (flip == flipX_) return;
    flipX_ = flip;
    updateOffset();
}

void Sprite::setFlipY(bool flip) {
    if (flip == flipY_) return;
    flipY_ = flip;
    updateOffset();
}

// The position stays in points, while the texture part is scaled to pixels: at a scale of 2, a
// rectangle at (10,20) of 30x40 reads texels from (20,40), 60x80. Colour and opacity are the
// displayed values, unlike in describe(), which prints the node's own.
TexturedQuad Sprite::quad() const {
    float scale = Director::sharedDirector()->getContentScaleFactor();
    Color3B c = getDisplayedColor();
    TexturedQuad q;
    q.texture = texture_;
    q.rect = {offsetPosition_, rect_.size};
    q.texRect = {rect_.origin * scale, rect_.size * scale};
    q.rotated = rotated_;
    q.flipX = flipX_;
    q.flipY = flipY_;
    q.color = {c.r, c.g, c.b, getDisplayedOpacity()};
    q.blend = blend_;
    return q;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return;
    renderer.drawTexturedQuad(nodeToWorld, quad());
}

std::string Sprite::describe() const {
    std::string line = Node::describe();
    line += imageName_.empty() ? " image=none" : " image=\"" + imageName_ + "\"";
    // A name without a texture marks a picture that was asked for but is not there.
    if (!texture_ && !imageName_.empty()) line += " missing";
    if (flipX_) line += " flipX";
    if (flipY_) line += " flipY";
    Color3B c = getColor();
    if (!(c == colors::white)) {
        char text[40];
        std::snprintf(text, sizeof text, " color=(%d,%d,%d)", c.r, c.g, c.b);
        line += text;
    }
    if (getOpacity() != 255) line += " opacity=" + std::to_string(getOpacity());
    return line;
}

}  // namespace engine
