/*
 * Makes a uniquely named folder under the system's temporary path, and remove() later deletes it
 * by the path that a successful create() recorded.
 */
#include "ScratchFolder.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

bool ScratchFolder::create() {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) {
        std::fprintf(stderr, "vosk-host: no temporary folder (%s)\n", ec.message().c_str());
        return false;
    }
    // mkdtemp writes over the six X's in place, so pattern must be writable.
    std::string pattern = (temp / "vosk-host-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("vosk-host: mkdtemp");
        return false;
    }
    path_ = pattern;
    return true;
}

void ScratchFolder::remove() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}
