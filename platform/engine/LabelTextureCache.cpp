#include "engine/LabelTextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
        uncached_ = make(text, fontName, fontSize, dimensions, horizontal, vertical);
        return uncached_;
    }
    // The content scale sizes the pixels too.
    char shape[96];
    std::snprintf(shape, sizeof shape, "%a|%a|%a|%d|%d|%a|", static_cast<double>(fontSize),
                  static_cast<double>(dimensions.width), static_cast<double>(dimensions.height), horizontal, vertical,
                  static_cast<double>(Director::sharedDirector()->getContentScaleFactor()));
    std::string key;
    key.reserve(fontName.size() + text.size() + 64);
    key.append(fontName).append(1, '\0').append(shape).append(text);
    if (const auto it = entries_.find(key); it != entries_.end()) return it->second;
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
