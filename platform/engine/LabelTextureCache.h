#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "engine/Font.h"
#include "engine/Geometry.h"
#include "engine/Ref.h"
#include "engine/Texture2D.h"

namespace engine {

// The drawn texts of short labels, kept by everything that shapes their
// pixels until the cache is purged (Director::purgeCachedData): the numbers
// and names every rebuild of a screen sets again make no new layout and no
// new texture. The textures are shared; nothing writes to them.
class LabelTextureCache {
public:
    struct Entry {
        RefPtr<Texture2D> texture;
        Font::Layout layout;
        Size size;  // the label's content size
    };

    // Longer texts are laid out and drawn for each label.
    static constexpr std::size_t kMaxTextLength = 64;
    // A full cache starts again empty.
    static constexpr std::size_t kMaxEntries = 512;

    static LabelTextureCache* sharedLabelTextureCache();

    // The texture of a non-empty text; dimensions and size are already clean.
    const Entry& entryFor(const std::string& text, const std::string& fontName, float fontSize, const Size& dimensions,
                          TextAlignment horizontal, VerticalTextAlignment vertical);

    void removeAll() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

private:
    LabelTextureCache() { entries_.reserve(kMaxEntries); }
    static Entry make(const std::string& text, const std::string& fontName, float fontSize, const Size& dimensions,
                      TextAlignment horizontal, VerticalTextAlignment vertical);

    std::unordered_map<std::string, Entry> entries_;
    Entry uncached_;
};

}  // namespace engine
