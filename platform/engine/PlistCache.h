#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "engine/Containers.h"
#include "engine/Ref.h"

namespace engine {

// Dictionary plists read once and kept by name (and the low-resolution
// switch) until the cache is purged (Director::purgeCachedData): the unit
// files that every unit of a kind would read again at each round's rebuild.
// A hit asks the file system nothing. The dictionaries are shared; callers
// read them and never change them.
class PlistCache {
public:
    static PlistCache* sharedPlistCache();

    // The file's dictionary, read on the first ask. Null for a file that is
    // missing (no alert: callers say what it means) or unreadable; an
    // unreadable file is read again at the next ask, a missing one is looked
    // for again after the purge (FileUtils keeps the miss).
    Dictionary* dictionaryForFile(const std::string& filename);

    void removeAll() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::map<std::string, RefPtr<Dictionary>> entries_;
};

}  // namespace engine
