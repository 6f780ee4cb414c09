/*
 * Keeps one use count per sheet name and touches the caches only when a count starts or ends. The
 * first load adds the frames, later loads only count up, and the unload that brings the count to
 * zero removes the frames and then the unused textures. Loads and unloads must therefore come in
 * pairs under exactly the same name. The counts and the chosen caches live in one process-wide
 * state.
 */
#include "app/SpriteSheetManager.h"

#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

namespace {

// The engine's sprite-frame and texture caches.
class EngineCaches : public SpriteSheetManager::Caches {
public:
    void addSpriteFramesWithFile(const std::string& plist) override {
        engine::SpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plist);
    }
    void removeSpriteFramesFromFile(const std::string& plist) override {
        engine::SpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFramesFromFile(plist);
    }
    void removeUnusedTextures() override { engine::TextureCache::sharedTextureCache()->removeUnusedTextures(); }
};

struct State {
    std::map<std::string, int> counts;
    SpriteSheetManager::Caches* caches = nullptr;
};

State& state() {
    static State s;
    return s;
}

SpriteSheetManager::Caches& caches() {
    static EngineCaches engineCaches;
    // Looked up on each call, so a replacement set between a load and its unload receives the
    // unload.
    auto* c = state().caches;
    return c ? *c : engineCaches;
}

}  // namespace

void SpriteSheetManager::loadSpriteSheet(const std::string& plist) {
    auto& counts = state().counts;
    auto it = counts.find(plist);
    if (it != counts.end()) {
        ++it->second;
        return;
    }
    // The frames are added before the count is stored, so an exception from the caches leaves no
    // entry for a sheet that did not load.
    caches().addSpriteFramesWithFile(plist);
    counts.emplace(plist, 1);
}

void SpriteSheetManager::unloadSpriteSheet(const std::string& plist) {
    auto& counts = state().counts;
    auto it = counts.find(plist);
    if (it == counts.end()) return;
    // With two loads the count is 2: the first unload leaves 1 and returns here, the second
    // reaches 0 and goes on.
    if (--it->second > 0) return;
    // The entry is erased, not left at 0, because loadSpriteSheet takes an existing entry as proof
    // that the frames are loaded.
    counts.erase(it);
    caches().removeSpriteFramesFromFile(plist);
    // Runs after the frames are removed, since textures they still hold would not count as unused.
    caches().removeUnusedTextures();
}

// Kept as a hook for debugging sessions; a normal run prints nothing.
void SpriteSheetManager::printLoadedSpriteSheets() {}

int SpriteSheetManager::useCount(const std::string& plist) {
    auto it = state().counts.find(plist);
    return it == state().counts.end() ? 0 : it->second;
}

const std::map<std::string, int>& SpriteSheetManager::loadedSheets() { return state().counts; }

void SpriteSheetManager::setCaches(Caches* c) { state().caches = c; }

// Clears the counts alone: frames already in the caches stay there, and so does a replacement
// given to setCaches.
void SpriteSheetManager::reset() { state().counts.clear(); }
