/*
 * Looks up product icon names in a property list, keyed by the tail of the product id. Callers
 * pass an id through productKey first, then give the key to iconName, which answers with an empty
 * string when there is nothing usable.
 */
#include "frontend/StoreInfo.h"

#include "engine/Platform.h"
#include "engine/Plist.h"

namespace {
constexpr const char* kTag = "StoreInfo";
}

StoreInfo::StoreInfo(const std::string& file) : info_(engine::Plist::dictionaryFromFile(file)) {
    if (!info_)
        engine::platform::logf(engine::platform::LogLevel::Error, kTag, "%s not read: no product icons", file.c_str());
}

// "a.b.silver1" gives "silver1"; an id without a dot comes back whole, and one ending in a dot
// gives an empty key.
std::string StoreInfo::productKey(const std::string& productId) {
    const std::size_t dot = productId.rfind('.');
    return dot == std::string::npos ? productId : productId.substr(dot + 1);
}

std::string StoreInfo::iconName(const std::string& key) const {
    // Each lookup tolerates a null from the one before, so an unread file and an absent entry end
    // in the same warning.
    const engine::Dictionary* entry = info_ ? info_->dictionaryForKey(key) : nullptr;
    const engine::String* image = entry ? entry->valueForKey("Image") : nullptr;
    if (!image || image->getString().empty()) {
        engine::platform::logf(engine::platform::LogLevel::Warn, kTag, "%s has no \"Image\" for %s; no icon shown",
                               kFile, key.c_str());
        return {};
    }
    const std::string& name = image->getString();
    // Icons live beside the other pictures of the package: no folders.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." || name == "..") {
        engine::platform::logf(engine::platform::LogLevel::Warn, kTag,
                               "%s names an icon for %s that is not a bare file name; no icon shown", kFile,
                               key.c_str());
        return {};
    }
    return name;
}
