/*
 * Answers repeated asks for a dictionary plist from a map; only a successful read is stored, so a
 * null result sends the next ask back to FileUtils.
 */
#include "engine/PlistCache.h"

#include "engine/FileUtils.h"
#include "engine/Plist.h"

#include <utility>

namespace engine {

PlistCache* PlistCache::sharedPlistCache() {
    static PlistCache cache;
    return &cache;
}

Dictionary* PlistCache::dictionaryForFile(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    // Forced low resolution may find another file under the same name.
    std::string key = (files->isForceLowResolution() ? "1:" : "0:") + filename;
    if (const auto it = entries_.find(key); it != entries_.end()) return it->second.get();
    if (!files->isFileExist(filename)) return nullptr;
    Dictionary* dictionary = Plist::dictionaryFromFile(filename);
    // The map's reference keeps the autoreleased dictionary alive after the pool drains.
    if (dictionary) entries_[std::move(key)] = dictionary;
    return dictionary;
}

}  // namespace engine
