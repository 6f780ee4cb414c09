#include "profile/PlayerProfile.h"

#include <algorithm>

#include "engine/Containers.h"
#include "engine/Platform.h"
#include "engine/Plist.h"

namespace {

using engine::platform::LogLevel;
using engine::platform::logf;

// One channel of a colour entry: a decimal text, kept within a byte.
std::uint8_t colourChannel(const engine::Dictionary& entry, const char* key, std::size_t index) {
    const engine::String* text = entry.valueForKey(key);
    const int value = text ? text->intValue() : 0;
    if (!text || value < 0 || value > 255)
        logf(LogLevel::Warn, "PlayerProfile", "banner colour %zu: \"%s\" is not 0 to 255; %d used", index + 1, key,
             std::clamp(value, 0, 255));
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

template <class T, class Pred>
T* firstWhere(std::vector<T>& list, Pred pred) {
    for (T& item : list)
        if (pred(item)) return &item;
    return nullptr;
}

}  // namespace

PlayerProfile& PlayerProfile::sharedProfile() {
    static PlayerProfile profile;
    return profile;
}

void PlayerProfile::resetSharedProfile() { sharedProfile() = PlayerProfile(); }

void PlayerProfile::setSceneTarget(SceneTarget target, int data) {
    sceneTarget_ = target;
    sceneTargetData_ = data;
}

Brigade* PlayerProfile::getBrigadeWithID(int progressId) {
    return firstWhere(brigades, [progressId](const Brigade& b) { return b.progressId == progressId; });
}

BrigadeType* PlayerProfile::getBrigadeTypeWithID(int brigadeTypeId) {
    return firstWhere(brigadeTypes, [brigadeTypeId](const BrigadeType& t) { return t.brigadeTypeId == brigadeTypeId; });
}

Division* PlayerProfile::getDivisionWithID(int divisionId) {
    return firstWhere(divisions, [divisionId](const Division& d) { return d.id == divisionId; });
}

// Entries keep their places even when one is unreadable, since banner values
// index the lists by position.
void PlayerProfile::loadCompanyStandard(const std::string& file) {
    sigilTypes.clear();
    bannerColours.clear();
    engine::Dictionary* root = engine::Plist::dictionaryFromFile(file);
    if (!root) {
        logf(LogLevel::Error, "PlayerProfile", "%s not read: no sigils or banner colours", file.c_str());
        return;
    }

    if (engine::Array* sigils = root->arrayForKey("SigilTypes")) {
        for (engine::Ref* item : *sigils) {
            auto* name = dynamic_cast<engine::String*>(item);
            if (!name)
                logf(LogLevel::Warn, "PlayerProfile", "sigil %zu is not an image name; not shown",
                     sigilTypes.size() + 1);
            sigilTypes.push_back(name ? name->getString() : std::string());
        }
    } else {
        logf(LogLevel::Warn, "PlayerProfile", "%s has no \"SigilTypes\" array", file.c_str());
    }

    if (engine::Array* colours = root->arrayForKey("BannerColours")) {
        for (engine::Ref* item : *colours) {
            const std::size_t index = bannerColours.size();
            auto* entry = dynamic_cast<engine::Dictionary*>(item);
            if (!entry) {
                logf(LogLevel::Warn, "PlayerProfile", "banner colour %zu is not a dictionary; white used", index + 1);
                bannerColours.push_back(engine::colors::white);
                continue;
            }
            bannerColours.push_back({colourChannel(*entry, "Red", index), colourChannel(*entry, "Green", index),
                                     colourChannel(*entry, "Blue", index)});
        }
    } else {
        logf(LogLevel::Warn, "PlayerProfile", "%s has no \"BannerColours\" array", file.c_str());
    }
}
