#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

// File lookup over the asset search roots, whole-file reads and the writable
// folder.
//
// Low-resolution variants: the low-resolution file of "dir/name.ext" is
// "dir/name-lowres.ext" beside it ("name" without an extension becomes
// "name-lowres"). While low resolution is forced, a lookup tries the variant
// in every root first and falls back to the name itself.
//
// Lookups over the roots are cached by name (and the low-resolution switch),
// found or not, until the cache is purged or the roots change: a cached
// answer asks the file system nothing, so a file that appears later is seen
// only after that. A cached file whose read finds it gone is looked up
// afresh.
class FileUtils {
public:
    static FileUtils* getInstance();

    // Reads refuse files above this size.
    static constexpr std::size_t kMaxFileSize = 64u << 20;

    // Roots are kept with a trailing '/' and searched in order.
    void addSearchPath(const std::string& path);
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // The first existing file of that name under the roots; an absolute path
    // is returned as it is. A miss answers "" and is recorded (and logged)
    // once per name.
    std::string fullPathForFilename(const std::string& filename);
    // Whether the name (absolute, or found under the roots) is a regular file;
    // asking records no miss, but a relative name's answer is cached.
    bool isFileExist(const std::string& filename) const;

    // The whole file, or nothing when it is missing, unreadable or too large
    // (logged). Relative names go through fullPathForFilename.
    std::vector<unsigned char> getDataFromFile(const std::string& filename);
    std::string getStringFromFile(const std::string& filename);

    void setForceLowResolution(bool force);
    bool isForceLowResolution() const { return forceLowResolution_; }
    static std::string lowResolutionName(const std::string& filename);

    // Names that could not be found or read, in order of their first miss.
    const std::vector<std::string>& misses() const { return misses_; }
    // Also forgets the alerts.
    void clearMisses() {
        misses_.clear();
        missed_.clear();
        notifiedMisses_.clear();
    }

    // The missing-file alert (on by default): while it is on, every miss
    // would show the player an alert; here each is recorded, in order.
    // Lookups that may fail by design switch it off around the attempt.
    void setPopupNotify(bool notify) { popupNotify_ = notify; }
    bool isPopupNotify() const { return popupNotify_; }
    const std::vector<std::string>& notifiedMisses() const { return notifiedMisses_; }

    // Forgets the cached lookups.
    void purgeCachedEntries();
    // Changes whenever the cached lookups are forgotten, for caches built on
    // them.
    unsigned lookupGeneration() const { return lookupGeneration_; }

    // The folder for files we write, ending with '/', created when asked for.
    // Default: $XDG_DATA_HOME/vosk/, else $HOME/.local/share/vosk/.
    std::string getWritablePath();
    // An empty path restores the default.
    void setWritablePath(const std::string& path);

    // Back to the start state: no roots, no misses, nothing cached, low
    // resolution off, the alert on, the default writable folder.
    void reset();

    enum class ReadStatus { Ok, Missing, Unreadable, TooLarge };
    // Reads the file at that exact path, with no lookup and no logging.
    static ReadStatus readFile(const std::string& path, std::vector<unsigned char>& out, int* error = nullptr);

    // Creates the folder and its parents; false (logged) when that fails.
    static bool createDirectories(const std::string& path);

private:
    std::string findUnderRoots(const std::string& filename) const;
    std::string find(const std::string& filename) const;
    void recordMiss(const std::string& filename, const char* reason);

    std::vector<std::string> searchPaths_;
    std::vector<std::string> misses_;
    std::unordered_set<std::string> missed_;
    std::vector<std::string> notifiedMisses_;
    // The path found for a relative name, "" for none; one map per state of
    // the low-resolution switch, so that switching back and forth keeps both.
    mutable std::unordered_map<std::string, std::string> lookups_[2];
    unsigned lookupGeneration_ = 0;
    std::string writablePath_;
    bool forceLowResolution_ = false;
    bool popupNotify_ = true;
};

}  // namespace engine
