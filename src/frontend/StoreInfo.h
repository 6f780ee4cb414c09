#pragma once

#include <string>

#include "engine/Containers.h"
#include "engine/Ref.h"

namespace engine {
class Dictionary;
}

// "StoreInfo.plist": per product key (the last dot-separated part of a
// product id) a dictionary whose "Image" names the product's icon.
class StoreInfo {
public:
    static constexpr const char* kFile = "StoreInfo.plist";

    // A missing or unreadable file leaves every product without an icon (logged).
    explicit StoreInfo(const std::string& file = kFile);

    static std::string productKey(const std::string& productId);
    // The icon's file name; empty (logged) for a key without one, or for a
    // name that is not a bare file name.
    std::string iconName(const std::string& key) const;

private:
    engine::RefPtr<engine::Dictionary> info_;
};
