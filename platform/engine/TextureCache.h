#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Image.h"
#include "Texture2D.h"

namespace engine {

// The textures loaded from image files, one per file. Names go through
// FileUtils, so the low-resolution switch and the search roots apply; the
// cache is keyed by the full path found, and a name asked for again finds
// its texture without a lookup. The cache holds a reference to every texture
// it keeps.
class TextureCache {
public:
    static TextureCache* sharedTextureCache();
    static TextureCache* getInstance() { return sharedTextureCache(); }

    // The texture of an image file, loaded on first use; null for a missing
    // or unreadable file (logged once per name until the cache is emptied).
    Texture2D* addImage(const std::string& name);
    // Keeps a picture made in code under a key of its own.
    Texture2D* addUIImage(Image image, const std::string& key);
    // The texture already loaded for that name or key, or null; loads nothing.
    Texture2D* textureForKey(const std::string& name) const;

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& name);
    // Drops every texture that only the cache still holds.
    void removeUnusedTextures();
    void removeAllTextures();
    // The calls of removeUnusedTextures so far (for tests of code that must
    // make them).
    unsigned removeUnusedTexturesCount() const { return removeUnusedCalls_; }
    // Every texture gone and the count back to 0.
    void resetForTests();

    std::size_t count() const { return textures_.size(); }
    // The names of the loaded textures, in key order.
    std::vector<std::string> names() const;

private:
    TextureCache() = default;
    std::string keyFor(const std::string& name) const;
    // The textures found so far by the names asked for, under the current
    // file lookups and low-resolution switch.
    std::unordered_map<std::string, Texture2D*>& foundByName();
    void forgetNames();

    std::map<std::string, Texture2D*> textures_;  // retained
    // Not retained: emptied whenever a texture leaves the cache.
    std::unordered_map<std::string, Texture2D*> byName_[2];
    unsigned byNameGeneration_ = 0;
    std::map<std::string, bool> reportedMisses_;
    unsigned removeUnusedCalls_ = 0;
};

}  // namespace engine
