#pragma once

#include <string>
#include <vector>

#include "engine/Containers.h"

// The localized string table, "Localization-<locale>.plist": nested tables of
// texts looked up by a chain of keys closed by a null:
//     Localization()("Menus", "ConnectionTimedOut", nullptr)
// A gap answers "Invalid Key: " and the key at which the chain failed, so a
// missing text shows on screen instead of stopping the game.
class Localization {
public:
    static constexpr const char* kInvalidKey = "Invalid Key: ";

    [[gnu::sentinel]] std::string operator()(const char* key, ...);
    [[gnu::sentinel]] std::string getValue(const char* key, ...);
    // The object at the end of the chain (text, array or table), or null.
    [[gnu::sentinel]] engine::Ref* vGetRealValue(const char* key, ...);

    // The same lookups over a list of keys.
    static std::string lookup(const std::vector<const char*>& keys);
    static engine::Ref* lookupObject(const std::vector<const char*>& keys);

    static std::string getCurrentLocale();
    // A different name drops the loaded table; the next lookup loads the
    // new locale's file.
    static void setCurrentLocale(const std::string& locale);
    static engine::Dictionary* getCurrentLocaleDict();
    // The "Files" table's name for that file, or the name itself.
    static std::string getLocaleFile(const std::string& name);
    static std::string getLocaleSuffix() { return {}; }

    // Drops the loaded table (tests, or new assets).
    static void purge();

private:
    static engine::Dictionary* s_plistDict;
    static std::string s_curLocale;
};
