/*
 * Answers string lookups from plist files that are read at the first lookup. Both lookups go
 * through root(), which makes the single read attempt. The constructor links each object into one
 * list, which forgetAll walks to reset them.
 */
#include "profile/SidePlist.h"

#include <string>

#include "engine/Platform.h"
#include "engine/Plist.h"

namespace {

SidePlist*& firstPlist() {
    static SidePlist* first = nullptr;
    return first;
}

}  // namespace

// next_ takes the old head before the body replaces it. Nothing unlinks an object, so it must
// outlive the last forgetAll call.
SidePlist::SidePlist(const char* fileName) : fileName_(fileName), next_(firstPlist()) { firstPlist() = this; }

engine::Dictionary* SidePlist::root() {
    if (!tried_) {
        tried_ = true;
        root_ = engine::Plist::dictionaryFromFile(fileName_);
        if (!root_)
            engine::platform::logf(engine::platform::LogLevel::Warn, "SidePlist",
                                   "%s could not be read; its lookups answer nothing", fileName_);
    }
    return root_.get();
}

const char* SidePlist::stringFor(int id, const char* name) {
    engine::Dictionary* all = root();
    if (!all) return nullptr;
    const engine::Dictionary* entry = all->dictionaryForKey(std::to_string(id));
    if (!entry) return nullptr;
    const engine::String* value = entry->valueForKey(name);
    return value ? value->getCString() : nullptr;
}

const char* SidePlist::entryString(int id) {
    engine::Dictionary* all = root();
    if (!all) return nullptr;
    const engine::String* value = all->valueForKey(std::to_string(id));
    return value ? value->getCString() : nullptr;
}

void SidePlist::forgetAll() {
    for (SidePlist* p = firstPlist(); p; p = p->next_) {
        // Both fields must be reset: with tried_ left true, root() would go on answering null.
        p->root_ = nullptr;
        p->tried_ = false;
    }
}
