/*
 * Turns asset names into paths, reads whole files and manages the writable folder. Relative names
 * are joined to each search root in order, and the answer is cached even when nothing was found;
 * absolute names bypass both roots and cache. Reading by name resolves first, then opens the path,
 * and repeats the lookup once if a cached file has vanished. Changing the roots must purge the
 * cache, which also raises the generation number that Font.cpp compares to drop its own name
 * cache.
 */
#include "FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Platform.h"

namespace engine {
namespace {

constexpr const char* kTag = "FileUtils";

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// stat follows symbolic links, so a link to a regular file counts, while a folder or device does
// not.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

// A relative value in either variable is ignored. With neither usable, user id 1000 gets
// "/tmp/vosk-1000/", so users do not share a folder.
std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && isAbsolute(xdg)) return withTrailingSlash(xdg) + "vosk/";
    const char* home = std::getenv("HOME");
    if (home && isAbsolute(home)) return withTrailingSlash(home) + ".local/share/vosk/";
    return "/tmp/vosk-" + std::to_string(::getuid()) + "/";
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils utils;
    return &utils;
}

void FileUtils::addSearchPath(const std::string& path) {
    // The slash goes on before the comparison, so "assets" and "assets/" are one root and the
    // second add leaves order and cache alone.
    std::string root = withTrailingSlash(path);
    if (std::find(searchPaths_.begin(), searchPaths_.end(), root) != searchPaths_.end()) return;
    searchPaths_.push_back(std::move(root));
    // A new root may hold what was missing.
    purgeCachedEntries();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    // Needed although addSearchPath purges too: with an empty list nothing would be added, and old
    // answers would survive.
    purgeCachedEntries();
    for (const auto& path : paths) addSearchPath(path);
}

void FileUtils::purgeCachedEntries() {
    for (auto& lookups : lookups_) lookups.clear();
    // Goes up even if nothing was cached; users only test whether it differs from the value they
    // kept.
    ++lookupGeneration_;
}

// Nothing is purged, because find keeps a separate map for each state of the switch.
void FileUtils::setForceLowResolution(bool force) { forceLowResolution_ = force; }

std::string FileUtils::lowResolutionName(const std::string& filename) {
    std::size_t slash = filename.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // The last dot may belong to a folder: in "ui.v2/icon" it is at 2, before the name's start at
    // 6, so the suffix goes at the end.
    std::size_t dot = filename.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot <= start) return filename + "-lowres";
    return filename.substr(0, dot) + "-lowres" + filename.substr(dot);
}

std::string FileUtils::findUnderRoots(const std::string& filename) const {
    for (const auto& root : searchPaths_) {
        std::string candidate = root + filename;
        if (isRegularFile(candidate)) return candidate;
    }
    return {};
}

std::string FileUtils::find(const std::string& filename) const {
    if (filename.empty()) return {};
    if (isAbsolute(filename)) {
        // Only the variant is checked on disk. The plain absolute path is returned untested, so a
        // non-empty answer does not prove that the file exists.
        if (forceLowResolution_) {
            std::string variant = lowResolutionName(filename);
            if (isRegularFile(variant)) return variant;
        }
        return filename;
    }
    auto& lookups = lookups_[forceLowResolution_ ? 1 : 0];
    if (auto it = lookups.find(filename); it != lookups.end()) return it->second;
    std::string found;
    // The variant is tried in every root before the plain name in any: with roots A/ and B/,
    // B/x-lowres.png wins over A/x.png.
    if (forceLowResolution_) found = findUnderRoots(lowResolutionName(filename));
    if (found.empty()) found = findUnderRoots(filename);
    // An empty result is stored too, so asking again for a missing name costs no file system
    // calls.
    lookups.emplace(filename, found);
    return found;
}

void FileUtils::recordMiss(const std::string& filename, const char* reason) {
    // Comes before the duplicate test, so repeats are added here each time, while misses_ and the
    // log get a name once.
    if (popupNotify_) notifiedMisses_.push_back(filename);
    if (!missed_.insert(filename).second) return;
    misses_.push_back(filename);
    platform::logf(platform::LogLevel::Warn, kTag, "missing file \"%s\" (%s)", filename.c_str(), reason);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) {
    std::string found = find(filename);
    if (found.empty()) recordMiss(filename, "not under any search path");
    return found;
}

bool FileUtils::isFileExist(const std::string& filename) const {
    // find returns absolute paths unchecked, so they need their own test; a relative hit was
    // tested when it was looked up.
    if (filename.empty() || isAbsolute(filename)) return isRegularFile(find(filename));
    return !find(filename).empty();
}

FileUtils::ReadStatus FileUtils::readFile(const std::string& path, std::vector<unsigned char>& out, int* error) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either.
        // Other errors, such as denied access, count as Unreadable.
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so type and size belong to the file being read even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = EISDIR;
        ::close(fd);
        return ReadStatus::Unreadable;
    }
    // Tested before the buffer is sized, so an oversized file is never allocated. A file of
    // exactly kMaxFileSize passes.
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileSize) {
        ::close(fd);
        return ReadStatus::TooLarge;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        // read may deliver less than asked, so each round continues at done. Zero means the file
        // shrank after it was measured, reported as EIO.
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (error) *error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A partial read is discarded, so callers get the whole file or nothing.
    if (done != out.size()) {
        out.clear();
        return ReadStatus::Unreadable;
    }
    return ReadStatus::Ok;
}

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& filename) {
    std::vector<unsigned char> data;
    std::string path = fullPathForFilename(filename);
    // fullPathForFilename has already recorded this miss.
    if (path.empty()) return data;

    int error = 0;
    ReadStatus status = readFile(path, data, &error);
    if (status == ReadStatus::Missing && !isAbsolute(filename)) {
        // Gone since it was looked up: it may be found elsewhere now.
        lookups_[forceLowResolution_ ? 1 : 0].erase(filename);
        // Uses find, not fullPathForFilename, so a second failure is recorded just once, by the
        // switch below.
        std::string again = find(filename);
        if (!again.empty()) status = readFile(again, data, &error);
    }
    switch (status) {
        case ReadStatus::Ok: break;
        case ReadStatus::Missing: recordMiss(filename, std::strerror(error)); break;
        case ReadStatus::Unreadable:
            platform::logf(platform::LogLevel::Warn, kTag, "cannot read \"%s\": %s", path.c_str(),
                           std::strerror(error));
            break;
        case ReadStatus::TooLarge:
            platform::logf(platform::LogLevel::Warn, kTag, "refusing \"%s\": larger than the limit of %zu bytes",
                           path.c_str(), kMaxFileSize);
            break;
    }
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    std::vector<unsigned char> data = getDataFromFile(filename);
    // Zero bytes are kept. An empty file and a failed read both give "".
    return std::string(data.begin(), data.end());
}

bool FileUtils::createDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Starting at pos + 1 skips a leading slash. "/a/b/" yields "/a", "/a/b" and finally the
        // whole path, where mkdir meets EEXIST.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty() || partial == "/") continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            platform::logf(platform::LogLevel::Error, kTag, "cannot create folder \"%s\": %s", partial.c_str(),
                           std::strerror(errno));
            return false;
        }
    }
    // EEXIST is also what mkdir reports when a plain file has the name, so the end result is
    // checked to be a folder.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        platform::logf(platform::LogLevel::Error, kTag, "\"%s\" is not a folder", path.c_str());
        return false;
    }
    return true;
}

std::string FileUtils::getWritablePath() {
    if (writablePath_.empty()) writablePath_ = defaultWritablePath();
    // Runs on each call, so a folder deleted meanwhile is made again.
    createDirectories(writablePath_);
    return writablePath_;
}

// An empty path stays empty, which makes getWritablePath pick the default again.
void FileUtils::setWritablePath(const std::string& path) { writablePath_ = withTrailingSlash(path); }

void FileUtils::reset() {
    searchPaths_.clear();
    misses_.clear();
    missed_.clear();
    notifiedMisses_.clear();
    // The generation rises here and is not set back to zero, since an old number could match one
    // that another cache still holds.
    purgeCachedEntries();
    writablePath_.clear();
    forceLowResolution_ = false;
    popupNotify_ = true;
}

}  // namespace engine
