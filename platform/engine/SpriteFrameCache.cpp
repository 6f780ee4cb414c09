/*
 * Reads sprite-sheet plists into named frames and answers lookups by frame name or alias. The file
 * loaders find the sheet and its texture, then addFrames checks each entry with readFrame and
 * stores the good ones. frames_ owns a reference to each frame, aliases_ points to names in it,
 * and sheets_ records which names a plist added so that they can be removed together. Single
 * frames are dropped through forget(), which keeps frames_ and aliases_ in step.
 */
#include "SpriteFrameCache.h"

#include <cmath>
#include <cstdlib>

#include "Containers.h"
#include "Image.h"
#include "Platform.h"
#include "Plist.h"
#include "Texture2D.h"
#include "TextureCache.h"

namespace engine {
namespace {

constexpr const char* kTag = "SpriteFrameCache";

// The numbers of a "{{x,y},{w,h}}"-style text, in order; false unless there
// are exactly `count` finite ones.
bool numbersIn(const String* text, float* out, int count) {
    if (!text) return false;
    const char* p = text->getCString();
    int found = 0;
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            double value = std::strtod(p, &end);
            // A lone sign or point is no number; stepping over it keeps the loop moving.
            if (end == p) {
                ++p;
                continue;
            }
            if (found == count || !std::isfinite(value)) return false;
            out[found++] = static_cast<float>(value);
            p = end;
        } else {
            ++p;
        }
    }
    return found == count;
}

// Leaves out untouched on failure, which lets readFrame preset a default. Text after the number is
// ignored, so "12px" gives 12.
bool number(const Dictionary* d, const char* key, float& out) {
    const String* s = d->valueForKey(key);
    if (!s) return false;
    char* end = nullptr;
    double value = std::strtod(s->getCString(), &end);
    if (end == s->getCString() || !std::isfinite(value)) return false;
    out = static_cast<float>(value);
    return true;
}

// A missing key counts as false.
bool flag(const Dictionary* d, const char* key) {
    const String* s = d->valueForKey(key);
    return s && s->boolValue();
}

struct FrameEntry {
    Rect rect;
    bool rotated = false;
    Point offset;
    Size sourceSize;
};

// One frame dictionary of a sheet; false when it does not describe a frame.
bool readFrame(const Dictionary* d, int format, FrameEntry& e) {
    float r[4], p[2], s[2];
    switch (format) {
        case 0: {
            float x, y, w, h, ox = 0, oy = 0, sw, sh;
            if (!number(d, "x", x) || !number(d, "y", y) || !number(d, "width", w) || !number(d, "height", h))
                return false;
            // The results are ignored on purpose: offsets are optional and stay 0 when absent.
            number(d, "offsetX", ox);
            number(d, "offsetY", oy);
            if (!number(d, "originalWidth", sw)) sw = w;
            if (!number(d, "originalHeight", sh)) sh = h;
            // The original size may be given as negative; its absolute value is taken, as the
            // range check below would refuse -48 but accepts 48.
            e = {{x, y, w, h}, false, {ox, oy}, {std::fabs(sw), std::fabs(sh)}};
            break;
        }
        case 1:
        case 2:
            if (!numbersIn(d->valueForKey("frame"), r, 4)) return false;
            e.rect = {r[0], r[1], r[2], r[3]};
            // Format 1 shares this layout but has no rotation, so a "rotated" key in it is
            // ignored.
            e.rotated = format == 2 && flag(d, "rotated");
            e.offset = numbersIn(d->valueForKey("offset"), p, 2) ? Point(p[0], p[1]) : Point();
            // Without a readable source size the frame counts as untrimmed.
            e.sourceSize = numbersIn(d->valueForKey("sourceSize"), s, 2) ? Size(s[0], s[1]) : e.rect.size;
            break;
        case 3:
            if (!numbersIn(d->valueForKey("textureRect"), r, 4)) return false;
            e.rect = {r[0], r[1], r[2], r[3]};
            e.rotated = flag(d, "textureRotated");
            e.offset = numbersIn(d->valueForKey("spriteOffset"), p, 2) ? Point(p[0], p[1]) : Point();
            e.sourceSize = numbersIn(d->valueForKey("spriteSourceSize"), s, 2) ? Size(s[0], s[1]) : e.rect.size;
            break;
        default: return false;
    }
    // Everything must fit a texture we would load.
    auto within = [](float v) { return v >= 0 && v <= Image::kMaxSide; };
    // Offsets run from centre to centre, so unlike positions and sizes they may be negative.
    auto offset = [](float v) { return v >= -Image::kMaxSide && v <= Image::kMaxSide; };
    return within(e.rect.origin.x) && within(e.rect.origin.y) && within(e.rect.size.width) &&
           within(e.rect.size.height) && within(e.sourceSize.width) && within(e.sourceSize.height) &&
           offset(e.offset.x) && offset(e.offset.y);
}

// Keeps the slash, so a file name can be appended directly: "ui/menu.plist" gives "ui/", and a
// bare name gives an empty string.
std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A dot counts as an extension just when it comes after the last slash: "ui/menu.plist" gives
// "ui/menu.png", while "art.v2/menu" gives "art.v2/menu.png".
std::string withPngExtension(const std::string& plist) {
    auto dot = plist.rfind('.');
    auto slash = plist.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return plist + ".png";
    return plist.substr(0, dot) + ".png";
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::sharedSpriteFrameCache() {
    static SpriteFrameCache* cache = new SpriteFrameCache();  // lives as long as the process
    return cache;
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    addSpriteFramesWithFile(plist, std::string());
}

// The picture is chosen in this order: the caller's file name as given, the metadata name taken
// relative to the plist's folder, then the plist's own name with ".png". A sheet whose plist or
// texture fails to load is not recorded in sheets_, so a later call tries again.
void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    if (sheets_.count(plist)) return;
    Dictionary* sheet = Plist::dictionaryFromFile(plist);
    if (!sheet) {
        platform::logf(platform::LogLevel::Error, kTag, "cannot read the sprite sheet %s", plist.c_str());
        return;
    }
    std::string picture = textureFile;
    if (picture.empty()) {
        const Dictionary* meta = sheet->dictionaryForKey("metadata");
        const String* name = meta ? meta->valueForKey("textureFileName") : nullptr;
        picture = name && name->length() ? directoryOf(plist) + name->getString() : withPngExtension(plist);
    }
    Texture2D* texture = TextureCache::sharedTextureCache()->addImage(picture);
    if (!texture) {
        platform::logf(platform::LogLevel::Error, kTag, "the sheet %s has no texture %s", plist.c_str(),
                       picture.c_str());
        return;
    }
    // Records just the names this sheet added. A frame that was already known from elsewhere is
    // not listed, so removing this sheet leaves it alone.
    sheets_[plist] = addFrames(sheet, texture, plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (sheets_.count(plist) || !texture) return;
    Dictionary* sheet = Plist::dictionaryFromFile(plist);
    if (!sheet) {
        platform::logf(platform::LogLevel::Error, kTag, "cannot read the sprite sheet %s", plist.c_str());
        return;
    }
    sheets_[plist] = addFrames(sheet, texture, plist);
}

std::size_t SpriteFrameCache::addSpriteFramesWithDictionary(Dictionary* sheet, Texture2D* texture,
                                                            const std::string& origin) {
    return addFrames(sheet, texture, origin).size();
}

// Answers the names newly stored, which is what the callers record or count. A null argument, an
// unsupported format or a missing "frames" dictionary gives an empty list.
std::vector<std::string> SpriteFrameCache::addFrames(Dictionary* sheet, Texture2D* texture, const std::string& origin) {
    std::vector<std::string> added;
    if (!sheet || !texture) return added;
    int format = 2;
    if (const Dictionary* meta = sheet->dictionaryForKey("metadata"))
        if (const String* f = meta->valueForKey("format")) format = f->intValue();
    if (format < 0 || format > 3) {
        platform::logf(platform::LogLevel::Error, kTag, "%s: sheet format %d is not one we read", origin.c_str(),
                       format);
        return added;
    }
    Dictionary* frames = sheet->dictionaryForKey("frames");
    if (!frames) {
        platform::logf(platform::LogLevel::Error, kTag, "%s has no \"frames\" dictionary", origin.c_str());
        return added;
    }
    for (const auto& [name, value] : frames->entries()) {
        // Keeps the first definition; the aliases of the repeated entry are not read either.
        if (frames_.count(name)) continue;
        auto* entry = dynamic_cast<Dictionary*>(value);
        FrameEntry e;
        if (!entry || !readFrame(entry, format, e)) {
            platform::logf(platform::LogLevel::Warn, kTag, "%s: frame %s is malformed; skipped", origin.c_str(),
                           name.c_str());
            continue;
        }
        SpriteFrame* frame = SpriteFrame::createWithTextureInPixels(texture, e.rect, e.rotated, e.offset, e.sourceSize);
        frame->setName(name);
        // The new frame is autoreleased, so the cache takes its own reference to keep it.
        frames_[name] = retained(frame);
        // Once the name is known its miss is forgotten, so a miss after a later removal is logged
        // again.
        reportedMisses_.erase(name);
        added.push_back(name);
        if (format == 3)
            if (Array* aliases = entry->arrayForKey("aliases"))
                for (Ref* alias : *aliases)
                    if (auto* text = dynamic_cast<String*>(alias)) aliases_[text->getString()] = name;
    }
    return added;
}

// Unlike a sheet load, this replaces a frame already stored under the name. The frame's own name
// is set just when it is empty, so a frame stored under a second name keeps its first.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame || name.empty()) return;
    auto it = frames_.find(name);
    if (it != frames_.end()) {
        assignRetained(it->second, frame);
    } else {
        frames_[name] = retained(frame);
    }
    if (frame->getName().empty()) frame->setName(name);
    reportedMisses_.erase(name);
}

// A real frame name wins over an alias of the same text. The returned frame still belongs to the
// cache, so a caller that keeps it beyond a removal must retain it.
SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) {
    auto it = frames_.find(name);
    if (it == frames_.end())
        if (auto alias = aliases_.find(name); alias != aliases_.end()) it = frames_.find(alias->second);
    if (it != frames_.end()) return it->second;
    // Looking up a new name inserts false, so the first miss logs and later ones stay quiet.
    if (!reportedMisses_[name])
        platform::logf(platform::LogLevel::Warn, kTag, "no sprite frame named %s", name.c_str());
    reportedMisses_[name] = true;
    return nullptr;
}

bool SpriteFrameCache::hasSpriteFrame(const std::string& name) const {
    return frames_.count(name) > 0 || aliases_.count(name) > 0;
}

// Gives up the cache's reference and drops the aliases that led to the frame. An unknown name does
// nothing. Sprites showing the frame keep their texture, as they retain it themselves.
void SpriteFrameCache::forget(const std::string& name) {
    auto it = frames_.find(name);
    if (it == frames_.end()) return;
    it->second->release();
    frames_.erase(it);
    for (auto a = aliases_.begin(); a != aliases_.end();) a = a->second == name ? aliases_.erase(a) : std::next(a);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (auto alias = aliases_.find(name); alias != aliases_.end()) {
        // A copy is needed: forget() erases this very alias entry while it still compares against
        // the name, so a reference into the entry would dangle.
        std::string target = alias->second;
        forget(target);
        return;
    }
    forget(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto sheet = sheets_.find(plist);
    if (sheet == sheets_.end()) return;
    // The names are read from the sheet's own list, which forget() does not touch, so the entry is
    // erased after the loop.
    for (const std::string& name : sheet->second) forget(name);
    sheets_.erase(sheet);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    // Names are collected first because forget() erases from frames_, which would invalidate the
    // iterator of a running loop.
    std::vector<std::string> names;
    for (const auto& [name, frame] : frames_)
        if (frame->getTexture() == texture) names.push_back(name);
    for (const std::string& name : names) forget(name);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    std::vector<std::string> names;
    for (const auto& [name, frame] : frames_)
        if (frame->referenceCount() == 1) names.push_back(name);
    for (const std::string& name : names) forget(name);
}

// Clearing sheets_ as well lets the same plists be loaded again, and clearing the misses lets them
// be logged afresh.
void SpriteFrameCache::removeSpriteFrames() {
    for (auto& [name, frame] : frames_) frame->release();
    frames_.clear();
    aliases_.clear();
    sheets_.clear();
    reportedMisses_.clear();
}

}  // namespace engine
