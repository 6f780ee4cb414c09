/*
 * Ties two test resources to the lifetime of an object. One class creates a uniquely named folder,
 * resolves the names given to it against that folder and deletes the tree at the end; the other
 * installs itself as the engine's log sink and takes the sink out again. Neither can be copied,
 * since a copy's destructor would undo what the first object still uses.
 */
#pragma once

// Shared by the tests of the file services: a scratch folder and log capture.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Platform.h"

namespace servicetest {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the X's in place, so it needs a writable buffer; if it fails, path_
        // stays empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "vosk-svc-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) path_ = std::string(made) + "/";
    }
    ~TempFolder() {
        // Taking an error code keeps remove_all from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Ends with '/'.
    const std::string& path() const { return path_; }
    std::string write(const std::string& name, std::string_view bytes) const {
        std::filesystem::path full = std::filesystem::path(path_) / name;
        // Lets a name hold subfolders, as in "ui/a.png".
        std::filesystem::create_directories(full.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before the path is returned.
        std::ofstream(full, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return full.string();
    }
    std::string read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(std::filesystem::path(path_) / name); }

private:
    std::string path_;
};

// Collects log lines as "tag: text" while alive.
class LogCapture {
public:
    LogCapture() {
        // The sink holds a pointer to this object, so the destructor has to replace it before the
        // lines vector is gone.
        engine::platform::setLogSink([this](engine::platform::LogLevel, std::string_view tag, std::string_view text) {
            lines.push_back(std::string(tag) + ": " + std::string(text));
        });
    }
    ~LogCapture() { engine::platform::setLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(std::string_view piece) const {
        for (const auto& line : lines)
            if (line.find(piece) != std::string::npos) return true;
        return false;
    }
    // Counts lines, not occurrences: a line holding the piece twice adds one. The tag is searched
    // too.
    std::size_t count(std::string_view piece) const {
        std::size_t n = 0;
        for (const auto& line : lines)
            if (line.find(piece) != std::string::npos) ++n;
        return n;
    }

    std::vector<std::string> lines;
};

}  // namespace servicetest
