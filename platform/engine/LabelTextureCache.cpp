/*
 * Hands out a laid-out text together with its texture, built once for each distinct mix of text,
 * font, size, box, alignment and content scale while that entry stays in the map. entryFor packs
 * these into a byte key, looks it up and calls make on a miss. make computes the layout at once
 * but leaves the drawing to a callback stored in the texture.
 */
#include "engine/LabelTextureCache.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Director.h"
#include "engine/Image.h"

namespace engine {

LabelTextureCache* LabelTextureCache::sharedLabelTextureCache() {
    static LabelTextureCache cache;
    return &cache;
}

const LabelTextureCache::Entry& LabelTextureCache::entryFor(const std::string& text, const std::string& fontName,
                                                            float fontSize, const Size& dimensions,
                                                            TextAlignment horizontal, VerticalTextAlignment vertical) {
    if (text.size() > kMaxTextLength) {
        // There is one spare slot, overwritten by the next long text, so the returned reference
        // describes this text only until then.
        uncached_ = make(text, fontName, fontSize, dimensions, horizontal, vertical);
        return uncached_;
    }
    // The content scale sizes the pixels too.
    const float shape[] = {fontSize, dimensions.width, dimensions.height,
                           Director::sharedDirector()->getContentScaleFactor()};
    const char aligned[] = {static_cast<char>(horizontal), static_cast<char>(vertical)};
    std::string key;
    key.reserve(sizeof shape + sizeof aligned + fontName.size() + 1 + text.size());
    // The fixed-size fields come first and a zero byte ends the font name, so font "A" with text
    // "BC" cannot give the same key as font "AB" with text "C".
    key.append(reinterpret_cast<const char*>(shape), sizeof shape)
        .append(aligned, sizeof aligned)
        .append(fontName)
        .append(1, '\0')
        .append(text);
    if (const auto it = entries_.find(key); it != entries_.end()) return it->second;
    // Clearing ends the references returned by earlier calls. A plain insertion does not, because
    // an unordered_map keeps its elements in place when it rehashes.
    if (entries_.size() >= kMaxEntries) entries_.clear();
    return entries_.emplace(std::move(key), make(text, fontName, fontSize, dimensions, horizontal, vertical))
        .first->second;
}

LabelTextureCache::Entry LabelTextureCache::make(const std::string& text, const std::string& fontName, float fontSize,
                                                 const Size& dimensions, TextAlignment horizontal,
                                                 VerticalTextAlignment vertical) {
    Entry entry;
    entry.layout = Font::layout(text, fontName, fontSize, dimensions.width);
    const Size size{dimensions.width > 0 ? dimensions.width : std::ceil(entry.layout.width),
                    dimensions.height > 0 ? dimensions.height : std::ceil(entry.layout.height)};
    entry.size = size;
    const float scale = Director::sharedDirector()->getContentScaleFactor();
    // As large as the rendered picture can be (a very long line is cut there).
    auto pixels = [scale](float points) {
        // At scale 2, 10.2 points give ceil(20.4) = 21 pixels. Zero is raised to 1, and infinity
        // or NaN also gives 1, since casting those to int is undefined.
        float p = std::ceil(points * scale);
        return std::isfinite(p) ? static_cast<int>(std::clamp(p, 1.0f, float(Image::kMaxSide))) : 1;
    };
    // The glyphs are drawn only when a renderer asks for the pixels.
    entry.texture = Texture2D::createWithSource(
        pixels(size.width), pixels(size.height),
        [layout = entry.layout, font = fontName, fontSize, size, horizontal, vertical, scale](Image& out) {
            out = Font::render(layout, font, fontSize, size, horizontal, vertical, scale);
            return true;
        },
        "label:" + text.substr(0, 32));
    return entry;
}

}  // namespace engine
