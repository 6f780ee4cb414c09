#pragma once

#include <map>
#include <string>

// Counts the users of each sprite sheet, so a sheet shared by several
// screens or abilities is loaded once and unloaded, with the textures nobody
// uses any more, when its last user lets it go.
class SpriteSheetManager {
public:
    // What loading and unloading a sheet does to the engine's caches.
    class Caches {
    public:
        virtual ~Caches() = default;
        virtual void addSpriteFramesWithFile(const std::string& plist) = 0;
        virtual void removeSpriteFramesFromFile(const std::string& plist) = 0;
        virtual void removeUnusedTextures() = 0;
    };

    static void loadSpriteSheet(const std::string& plist);
    // An unknown name does nothing.
    static void unloadSpriteSheet(const std::string& plist);
    static void printLoadedSpriteSheets();

    // 0 for a sheet that is not loaded.
    static int useCount(const std::string& plist);
    static const std::map<std::string, int>& loadedSheets();

    // Replaces the caches (not owned); null restores the engine's.
    static void setCaches(Caches* caches);
    // Forgets every count (tests).
    static void reset();
};
