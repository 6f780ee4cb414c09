/*
 * Maps image names to shared textures in two layers: textures_ owns a reference under a full path
 * or a caller's key, and byName_ remembers plain pointers for names already resolved. addImage()
 * tries the remembered names, then the keys, then a file lookup, and loads only when all three
 * fail. Since byName_ owns nothing, each removal path clears it along with the texture it drops.
 */
#include "TextureCache.h"

#include "FileUtils.h"
#include "Platform.h"

namespace engine {

TextureCache* TextureCache::sharedTextureCache() {
    static TextureCache* cache = new TextureCache();  // lives as long as the process
    return cache;
}

std::string TextureCache::keyFor(const std::string& name) const {
    // An exact key wins, which covers full paths and the keys of addUIImage(). Otherwise existence
    // is asked first, because fullPathForFilename() logs a miss; an unknown name comes back
    // unchanged and simply finds nothing.
    if (textures_.count(name)) return name;
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(name)) return name;
    return files->fullPathForFilename(name);
}

std::unordered_map<std::string, Texture2D*>& TextureCache::foundByName() {
    FileUtils* files = FileUtils::getInstance();
    // Once the lookup generation has moved, a name may resolve to another file, so both maps are
    // dropped.
    if (files->lookupGeneration() != byNameGeneration_) {
        forgetNames();
        byNameGeneration_ = files->lookupGeneration();
    }
    // Each resolution setting has its own map, so flipping the switch does not discard the other's
    // names.
    return byName_[files->isForceLowResolution() ? 1 : 0];
}

void TextureCache::forgetNames() {
    for (auto& names : byName_) names.clear();
}

Texture2D* TextureCache::addImage(const std::string& name) {
    if (name.empty()) return nullptr;
    auto& found = foundByName();
    if (auto it = found.find(name); it != found.end()) return it->second;
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    std::string path = FileUtils::getInstance()->fullPathForFilename(name);
    if (path.empty()) {
        // FileUtils has logged the miss.
        return nullptr;
    }
    // Two names can lead to one file: the second shares the texture, which keeps the name it was
    // first loaded under.
    if (auto it = textures_.find(path); it != textures_.end()) {
        found.emplace(name, it->second);
        return it->second;
    }
    std::string why;
    Texture2D* texture = Texture2D::createWithPngFile(path, name, &why);
    if (!texture) {
        // Marked by path, so two names for the same unreadable file log one line; loading is still
        // tried again on each request.
        if (!reportedMisses_[path]) {
            reportedMisses_[path] = true;
            platform::logf(platform::LogLevel::Error, "TextureCache", "cannot load %s: %s", name.c_str(), why.c_str());
        }
        return nullptr;
    }
    textures_[path] = retained(texture);
    found.emplace(name, texture);
    return texture;
}

Texture2D* TextureCache::addUIImage(Image image, const std::string& key) {
    // A key already in use returns the existing texture and drops the new image. With an empty key
    // the texture is not cached, and the cache takes no reference to it.
    if (!key.empty())
        if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    Texture2D* texture = Texture2D::createWithImage(std::move(image), key);
    if (!key.empty()) textures_[key] = retained(texture);
    return texture;
}

Texture2D* TextureCache::textureForKey(const std::string& name) const {
    auto it = textures_.find(keyFor(name));
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    forgetNames();
    // Searched by pointer, since entries are keyed by path or key and not by texture.
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second == texture) {
            it->second->release();
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& name) {
    auto it = textures_.find(keyFor(name));
    if (it == textures_.end()) return;
    forgetNames();
    it->second->release();
    textures_.erase(it);
}

void TextureCache::removeUnusedTextures() {
    ++removeUnusedCalls_;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 means the cache's own reference is the last.
        if (it->second->referenceCount() == 1) {
            forgetNames();
            it->second->release();
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    forgetNames();
    for (auto& [key, texture] : textures_) texture->release();
    textures_.clear();
    // A file that failed before will be logged again if it still fails.
    reportedMisses_.clear();
}

void TextureCache::resetForTests() {
    removeAllTextures();
    removeUnusedCalls_ = 0;
}

std::vector<std::string> TextureCache::names() const {
    std::vector<std::string> out;
    for (const auto& [key, texture] : textures_) out.push_back(texture->getName());
    return out;
}

}  // namespace engine
