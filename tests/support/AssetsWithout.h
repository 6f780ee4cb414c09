#pragma once

// A copy of an asset folder, made of symbolic links, that lacks the named
// files: for tests of pictures that cannot be loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace testsupport {

inline std::string assetsWithout(const std::string& assets, const std::set<std::string>& missing,
                                 const std::string& folderName) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / folderName;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(assets)) {
        const std::string name = entry.path().filename().string();
        if (!missing.count(name)) std::filesystem::create_symlink(entry.path(), folder / name);
    }
    return folder.string();
}

}  // namespace testsupport
