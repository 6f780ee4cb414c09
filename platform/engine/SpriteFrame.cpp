/*
 * Keeps a frame's measures in texture pixels and converts them to points on request. The creators
 * that take points scale them up first, while createWithTextureInPixels stores sheet values
 * unchanged. The scale is read from the Director at each conversion, so the point getters follow a
 * later change of it. Created and cloned frames are autoreleased and hold their own reference to a
 * texture they are given.
 */
#include "SpriteFrame.h"

#include "Director.h"
#include "Texture2D.h"
#include "TextureCache.h"

namespace engine {
namespace {

float scale() { return Director::sharedDirector()->getContentScaleFactor(); }
// At a scale of 2, a rectangle at (10,20) of 30x40 points becomes (20,40) of 60x80 pixels;
// toPoints is the inverse.
Rect toPixels(const Rect& r) { return {r.origin * scale(), r.size * scale()}; }
Rect toPoints(const Rect& r) { return {r.origin / scale(), r.size * (1 / scale())}; }

}  // namespace

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect) {
    return create(textureFile, rect, false, Point(), rect.size);
}

// Stores the file name without touching the texture cache; getTexture() does the loading.
SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect, bool rotated, const Point& offset,
                                 const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->textureFile_ = textureFile;
    frame->rectInPixels_ = toPixels(rect);
    frame->rotated_ = rotated;
    frame->offsetInPixels_ = offset * scale();
    frame->originalSizeInPixels_ = originalSize * scale();
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Point(), rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Point& offset,
                                            const Size& originalSize) {
    return createWithTextureInPixels(texture, toPixels(rect), rotated, offset * scale(), originalSize * scale());
}

SpriteFrame* SpriteFrame::createWithTextureInPixels(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                                    const Point& offsetInPixels, const Size& originalSizeInPixels) {
    auto* frame = new SpriteFrame();
    frame->texture_ = retained(texture);
    frame->rectInPixels_ = rectInPixels;
    frame->rotated_ = rotated;
    frame->offsetInPixels_ = offsetInPixels;
    frame->originalSizeInPixels_ = originalSizeInPixels;
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() { releaseAndNull(texture_); }

// Copies the pixel fields directly, so no rounding comes from a trip through points. The file name
// goes along too, so a clone of a frame that has not loaded its texture can still load it.
SpriteFrame* SpriteFrame::clone() const {
    auto* frame = new SpriteFrame();
    frame->texture_ = retained(texture_);
    frame->textureFile_ = textureFile_;
    frame->rectInPixels_ = rectInPixels_;
    frame->rotated_ = rotated_;
    frame->offsetInPixels_ = offsetInPixels_;
    frame->originalSizeInPixels_ = originalSizeInPixels_;
    frame->name_ = name_;
    frame->autorelease();
    return frame;
}

// Not const, because the first call may load and retain the texture. While texture_ is null and
// there is a file name, each call asks the texture cache again.
Texture2D* SpriteFrame::getTexture() {
    if (!texture_ && !textureFile_.empty())
        texture_ = retained(TextureCache::sharedTextureCache()->addImage(textureFile_));
    return texture_;
}

void SpriteFrame::setTexture(Texture2D* texture) { assignRetained(texture_, texture); }

Rect SpriteFrame::getRect() const { return toPoints(rectInPixels_); }

// Changes the rectangle alone; offset and original size keep their values, so a caller that
// changes the trim must deal with those separately.
void SpriteFrame::setRect(const Rect& rect) { rectInPixels_ = toPixels(rect); }

Point SpriteFrame::getOffset() const { return offsetInPixels_ / scale(); }

Size SpriteFrame::getOriginalSize() const { return originalSizeInPixels_ * (1 / scale()); }

}  // namespace engine
