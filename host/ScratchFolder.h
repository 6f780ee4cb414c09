#pragma once

#include <string>

// A new, empty temporary folder, removed with everything in it however the
// run ends: by the destructor or, before leaving without destructors, by
// remove().
class ScratchFolder {
public:
    ScratchFolder() = default;
    ~ScratchFolder() { remove(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Makes the folder; false, said on standard error, when it cannot.
    bool create();
    void remove();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
