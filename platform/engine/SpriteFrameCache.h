#pragma once

#include <map>
#include <string>
#include <vector>

#include "SpriteFrame.h"

namespace engine {

class Dictionary;
class Texture2D;

// Named sprite frames, most of them from sprite-sheet plists.
//
// Sheet plists: the common layout with a "frames" dictionary (frame name ->
// frame dictionary) and a "metadata" dictionary. What we read of it:
//   metadata "format"           0, 1, 2 (the default) or 3
//   metadata "textureFileName"  the sheet's picture, beside the plist; when
//                               absent, the plist's name with ".png"
//   format 1 and 2: "frame" "{{x,y},{w,h}}" (pixels in the texture),
//     "offset" "{x,y}", "rotated" (format 2), "sourceSize" "{w,h}"
//   format 3: "textureRect", "spriteOffset", "textureRotated",
//     "spriteSourceSize", and "aliases" (more names for the frame)
//   format 0: "x", "y", "width", "height", "offsetX", "offsetY",
//     "originalWidth", "originalHeight"
// A frame whose entries are missing or malformed is skipped (logged); the
// others of the sheet still load. A frame that is already known keeps its
// first definition.
class SpriteFrameCache {
public:
    static SpriteFrameCache* sharedSpriteFrameCache();
    static SpriteFrameCache* getInstance() { return sharedSpriteFrameCache(); }

    // Loads a sheet once; adding a loaded sheet again does nothing.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // The frames of a sheet dictionary on that texture; answers how many were added.
    std::size_t addSpriteFramesWithDictionary(Dictionary* sheet, Texture2D* texture,
                                              const std::string& origin = "sheet");
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);

    // The frame, or null (logged once per name until it is known again).
    SpriteFrame* spriteFrameByName(const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) { return spriteFrameByName(name); }
    bool hasSpriteFrame(const std::string& name) const;

    void removeSpriteFrameByName(const std::string& name);
    // The frames that sheet added, and the sheet is forgotten.
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromTexture(Texture2D* texture);
    // Frames that only the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();

    std::size_t count() const { return frames_.size(); }
    bool isSheetLoaded(const std::string& plist) const { return sheets_.count(plist) > 0; }

private:
    SpriteFrameCache() = default;
    void forget(const std::string& name);
    std::vector<std::string> addFrames(Dictionary* sheet, Texture2D* texture, const std::string& origin);

    std::map<std::string, SpriteFrame*> frames_;              // retained
    std::map<std::string, std::string> aliases_;              // alias -> frame name
    std::map<std::string, std::vector<std::string>> sheets_;  // plist -> frame names it added
    std::map<std::string, bool> reportedMisses_;
};

}  // namespace engine
