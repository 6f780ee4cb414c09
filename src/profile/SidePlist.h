#pragma once

#include <string>

#include "engine/Containers.h"
#include "engine/Ref.h"

// A plist of the asset pack that gives extra texts and picture names of the
// records of a catalog: a dictionary keyed by the record id in decimal. It is
// read at its first lookup and kept for the whole run; a missing or broken
// plist is logged once and answers nothing.
class SidePlist {
public:
    explicit SidePlist(const char* fileName);
    SidePlist(const SidePlist&) = delete;
    SidePlist& operator=(const SidePlist&) = delete;

    // The named string of the id's entry dictionary, or null.
    const char* stringFor(int id, const char* name);
    // The id's entry itself when it is a string, or null.
    const char* entryString(int id);

    // Forgets every side plist read so far, so the next lookup reads it again
    // (tests).
    static void forgetAll();

private:
    engine::Dictionary* root();

    const char* fileName_;
    engine::RefPtr<engine::Dictionary> root_;
    bool tried_ = false;
    SidePlist* next_ = nullptr;
};
