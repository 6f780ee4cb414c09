#include "app/Localization.h"

#include <cstdarg>

#include "engine/Plist.h"

engine::Dictionary* Localization::s_plistDict = nullptr;
std::string Localization::s_curLocale = "Eng";

namespace {

std::vector<const char*> collect(const char* first, va_list rest) {
    std::vector<const char*> keys;
    for (const char* k = first; k; k = va_arg(rest, const char*)) keys.push_back(k);
    return keys;
}

// Walks the chain; on failure names the key at which it failed.
engine::Ref* walk(engine::Dictionary* root, const std::vector<const char*>& keys, const char** failedAt) {
    *failedAt = "";
    if (keys.empty()) return nullptr;
    engine::Dictionary* table = root;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        engine::Dictionary* next = table ? table->dictionaryForKey(keys[i]) : nullptr;
        if (!next) {
            *failedAt = keys[i];
            return nullptr;
        }
        table = next;
    }
    engine::Ref* found = table ? table->objectForKey(keys.back()) : nullptr;
    if (!found) *failedAt = keys.back();
    return found;
}

}  // namespace

std::string Localization::lookup(const std::vector<const char*>& keys) {
    const char* failedAt = "";
    engine::Ref* found = walk(getCurrentLocaleDict(), keys, &failedAt);
    if (auto* s = dynamic_cast<engine::String*>(found)) return s->getString();
    if (found) failedAt = keys.back();  // an array or a table is not a text
    return std::string(kInvalidKey) + failedAt;
}

engine::Ref* Localization::lookupObject(const std::vector<const char*>& keys) {
    const char* failedAt = "";
    return walk(getCurrentLocaleDict(), keys, &failedAt);
}

std::string Localization::operator()(const char* key, ...) {
    va_list rest;
    va_start(rest, key);
    auto keys = collect(key, rest);
    va_end(rest);
    return lookup(keys);
}

std::string Localization::getValue(const char* key, ...) {
    va_list rest;
    va_start(rest, key);
    auto keys = collect(key, rest);
    va_end(rest);
    return lookup(keys);
}

engine::Ref* Localization::vGetRealValue(const char* key, ...) {
    va_list rest;
    va_start(rest, key);
    auto keys = collect(key, rest);
    va_end(rest);
    return lookupObject(keys);
}

std::string Localization::getCurrentLocale() { return s_curLocale; }

void Localization::setCurrentLocale(const std::string& locale) {
    if (locale == s_curLocale) return;
    purge();
    s_curLocale = locale;
}

engine::Dictionary* Localization::getCurrentLocaleDict() {
    if (!s_plistDict) {
        // A missing or broken file leaves the table null (the reader logs
        // why), and every lookup then answers its gap text.
        engine::assignRetained(s_plistDict, engine::Plist::dictionaryFromFile("Localization-" + s_curLocale + ".plist"));
    }
    return s_plistDict;
}

std::string Localization::getLocaleFile(const std::string& name) {
    engine::Dictionary* root = getCurrentLocaleDict();
    engine::Dictionary* files = root ? root->dictionaryForKey("Files") : nullptr;
    const engine::String* mapped = files ? files->valueForKey(name) : nullptr;
    return mapped && mapped->length() > 0 ? mapped->getString() : name;
}

void Localization::purge() { engine::releaseAndNull(s_plistDict); }
