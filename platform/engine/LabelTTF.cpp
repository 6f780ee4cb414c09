/*
 * Shows text as a sprite by fetching a drawn texture for the current text, font, size, box and
 * alignments. The factories and setters clean their input, store it and end in updateTexture, the
 * one place where the texture, texture rectangle and layout are replaced together. The drawing
 * comes from the shared LabelTextureCache, so setters return early when nothing has changed and
 * spare a lookup.
 */
#include "LabelTTF.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Director.h"
#include "LabelTextureCache.h"
#include "Platform.h"
#include "Texture2D.h"

namespace engine {
namespace {

// Negative, infinite or NaN measures mean "none".
Size cleanDimensions(const Size& d) {
    // Each side is handled alone: (200, -5) becomes (200, 0), which fixes the width and leaves the
    // height open. Large sides are cut to the greatest picture side.
    auto clean = [](float v) { return std::isfinite(v) && v > 0 ? std::min(v, float(Image::kMaxSide)) : 0.0f; };
    return {clean(d.width), clean(d.height)};
}

// Glyphs are rasterised at this size: a huge one would ask FreeType for an
// enormous bitmap.
constexpr float kMaxFontSize = 1024;

// Returns 0 for a size that cannot be used, and leaves the choice of what to do to the caller.
float cleanFontSize(float size) {
    if (!std::isfinite(size) || size <= 0) return 0;
    if (size > kMaxFontSize) {
        platform::logf(platform::LogLevel::Warn, "LabelTTF", "font size %g is too large; %g is used", size,
                       kMaxFontSize);
        return kMaxFontSize;
    }
    return size;
}

}  // namespace

LabelTTF* LabelTTF::create() {
    auto* label = new LabelTTF();
    if (label->init()) return static_cast<LabelTTF*>(label->autorelease());
    delete label;
    return nullptr;
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize) {
    return create(text, fontName, fontSize, Size(), kTextAlignmentCenter, kVerticalTextAlignmentTop);
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize, const Size& dimensions,
                           TextAlignment horizontal) {
    return create(text, fontName, fontSize, dimensions, horizontal, kVerticalTextAlignmentTop);
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize, const Size& dimensions,
                           TextAlignment horizontal, VerticalTextAlignment vertical) {
    auto* label = new LabelTTF();
    if (label->initWithString(text, fontName, fontSize, dimensions, horizontal, vertical))
        return static_cast<LabelTTF*>(label->autorelease());
    delete label;
    return nullptr;
}

bool LabelTTF::init() { return initWithString("", "Helvetica", 12); }

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextAlignment horizontal, VerticalTextAlignment vertical) {
    if (!Sprite::init()) return false;
    text_ = text;
    fontName_ = fontName;
    float cleanSize = cleanFontSize(fontSize);
    // A new label has no earlier size to keep, so an unusable one becomes 12.
    fontSize_ = cleanSize > 0 ? cleanSize : 12.0f;
    dimensions_ = cleanDimensions(dimensions);
    horizontal_ = horizontal;
    vertical_ = vertical;
    // Must follow all the assignments above, since it reads every one of these fields.
    updateTexture();
    return true;
}

void LabelTTF::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    updateTexture();
}

void LabelTTF::setFontName(const std::string& fontName) {
    if (fontName == fontName_) return;
    fontName_ = fontName;
    updateTexture();
}

void LabelTTF::setFontSize(float size) {
    size = cleanFontSize(size);
    // The comparison uses the cleaned size: 3000 becomes 1024 and changes nothing if that is
    // already set. An unusable size arrives as 0 and leaves the old one in place.
    if (size == fontSize_ || size <= 0) return;
    fontSize_ = size;
    updateTexture();
}

void LabelTTF::setDimensions(const Size& dimensions) {
    Size clean = cleanDimensions(dimensions);
    if (clean == dimensions_) return;
    dimensions_ = clean;
    updateTexture();
}

void LabelTTF::setHorizontalAlignment(TextAlignment alignment) {
    if (alignment == horizontal_) return;
    horizontal_ = alignment;
    updateTexture();
}

void LabelTTF::setVerticalAlignment(VerticalTextAlignment alignment) {
    if (alignment == vertical_) return;
    vertical_ = alignment;
    updateTexture();
}

// Call this after changing any field that affects the drawing.
void LabelTTF::updateTexture() {
    if (text_.empty()) {
        // Clears the old layout too, so that getLineCount gives 0 for empty text; the box alone
        // then sets the size.
        layout_ = {};
        setTexture(nullptr);
        setTextureRect(Rect(Point(), dimensions_));
        return;
    }
    const LabelTextureCache::Entry& drawn = LabelTextureCache::sharedLabelTextureCache()->entryFor(
        text_, fontName_, fontSize_, dimensions_, horizontal_, vertical_);
    layout_ = drawn.layout;
    setTexture(drawn.texture.get());
    // Uses the size stored with the drawing, which can differ from dimensions_ when a side was
    // left at 0.
    setTextureRect(Rect(Point(), drawn.size));
}

// Adds to the node's description, naming line count, colour and opacity only when they differ from
// one line, white and 255.
std::string LabelTTF::describe() const {
    std::string line = Node::describe();
    char text[96];
    std::snprintf(text, sizeof text, " font=\"%s\" %g", fontName_.c_str(), fontSize_);
    // The text is appended as a string, not through the fixed buffer, so long text is kept whole.
    line += " text=\"" + text_ + "\"" + text;
    if (layout_.lines.size() > 1) line += " lines=" + std::to_string(layout_.lines.size());
    Color3B c = getColor();
    if (!(c == colors::white)) {
        std::snprintf(text, sizeof text, " color=(%d,%d,%d)", c.r, c.g, c.b);
        line += text;
    }
    if (getOpacity() != 255) line += " opacity=" + std::to_string(getOpacity());
    return line;
}

}  // namespace engine
