/*
 * Keeps the settings in a map in memory and carries them to and from a plist file. Getters and
 * setters reach the map through find() or set(), which call ensureLoaded(), so the first access is
 * what reads the file. load() fills the map, or hands a file it cannot use to keepAside(), which
 * sets writeRefused_ when the move fails and so blocks flush(). flush() encodes the map with
 * serialize() and replaces the file through writeAtomically().
 */
#include "UserDefault.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "FileUtils.h"
#include "Platform.h"
#include "Plist.h"

namespace engine {
namespace {

constexpr const char* kTag = "UserDefault";

// An empty path stays empty, because an empty folder_ stands for the writable folder. Otherwise
// the slash is needed, as the file name is appended with no separator.
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

// Loops because write() may take fewer bytes than asked: if the first call takes 60 of 100, the
// next starts at offset 60 with 40 left.
bool writeAll(int fd, const char* data, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(fd, data + done, length - done);
        // A signal arrived before anything was written, so the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too; otherwise a descriptor that makes no progress would keep the
        // loop running forever.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A rename is recorded in the folder, not in the file, so the folder needs its own fsync for the
// new name to survive a power loss. Failure is ignored, since by then the file has been replaced.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    static UserDefault store;
    return &store;
}

std::string UserDefault::filePath() const {
    if (inMemory_) return {};
    std::string folder = folder_.empty() ? FileUtils::getInstance()->getWritablePath() : folder_;
    return folder + kFileName;
}

void UserDefault::setInMemory() {
    inMemory_ = true;
    values_.clear();
    // Marked as loaded so that ensureLoaded() never goes to the disk in this mode.
    loaded_ = true;
    writeRefused_ = false;
    failAfter_.reset();
}

void UserDefault::setFolder(const std::string& folder) {
    inMemory_ = false;
    folder_ = withTrailingSlash(folder);
    reload();
}

void UserDefault::reload() {
    values_.clear();
    // In memory there is no file to read again, so the store counts as loaded and is simply empty.
    // Otherwise the next access loads. Values not flushed are lost either way.
    loaded_ = inMemory_;
    writeRefused_ = false;
}

void UserDefault::ensureLoaded() {
    if (loaded_) return;
    // Set whatever load() finds, so a file that failed is not tried again on each access, only
    // after reload() or setFolder().
    loaded_ = true;
    load();
}

void UserDefault::load() {
    values_.clear();
    std::string path = filePath();
    std::vector<unsigned char> bytes;
    int error = 0;
    switch (FileUtils::readFile(path, bytes, &error)) {
        case FileUtils::ReadStatus::Ok: break;
        case FileUtils::ReadStatus::Missing:
            // Nothing needs keeping aside here, and writeRefused_ stays false, so the first flush
            // creates the file.
            platform::logf(platform::LogLevel::Info, kTag, "no stored settings at \"%s\"; starting empty",
                           path.c_str());
            return;
        case FileUtils::ReadStatus::Unreadable:
            keepAside(path, std::string("cannot be read (") + std::strerror(error) + ")");
            return;
        case FileUtils::ReadStatus::TooLarge: keepAside(path, "is too large"); return;
    }

    // The reason follows the checks: it stays as it is for zero bytes, becomes the limit that was
    // broken, or ends as "is not a settings plist" when parsing fails or the root is not a
    // dictionary.
    std::string why = "is empty";
    plist_t root = nullptr;
    if (!bytes.empty() && Plist::isWithinLimits(bytes, &why, kMaxKeys)) {
        why = "is not a settings plist";
        plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &root);
    } else if (!bytes.empty()) {
        why = "is refused: " + why;
    }
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        if (root) plist_free(root);
        keepAside(path, why);
        return;
    }

    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root, &iter);
    int skipped = 0;
    while (iter) {
        char* rawKey = nullptr;
        plist_t node = nullptr;
        // The key comes back as a fresh allocation that must be freed here, while the node still
        // belongs to root and must not be freed.
        plist_dict_next_item(root, iter, &rawKey, &node);
        // A null node marks the end of the dictionary.
        if (!node) {
            std::free(rawKey);
            break;
        }
        std::string key = rawKey ? rawKey : "";
        std::free(rawKey);
        switch (plist_get_node_type(node)) {
            case PLIST_BOOLEAN: {
                std::uint8_t b = 0;
                plist_get_bool_val(node, &b);
                values_[key] = Value(b != 0);
                break;
            }
            case PLIST_UINT: {
                std::uint64_t u = 0;
                plist_get_uint_val(node, &u);
                // Undoes the cast in serialize(): a stored -1 was handed over as 2^64 - 1 and
                // becomes -1 again.
                values_[key] = Value(static_cast<std::int64_t>(u));
                break;
            }
            case PLIST_REAL: {
                double d = 0;
                plist_get_real_val(node, &d);
                values_[key] = Value(d);
                break;
            }
            case PLIST_STRING: {
                std::uint64_t length = 0;
                // The pointer leads into the node's own memory, so the text is copied before root
                // is freed.
                const char* text = plist_get_string_ptr(node, &length);
                values_[key] = Value(text ? std::string(text, length) : std::string());
                break;
            }
            default: ++skipped; break;
        }
    }
    std::free(iter);
    plist_free(root);
    if (skipped)
        platform::logf(platform::LogLevel::Warn, kTag, "\"%s\": skipped %d values of kinds the store does not keep",
                       path.c_str(), skipped);
}

void UserDefault::keepAside(const std::string& path, const std::string& why) {
    // The first free number; when all are taken the oldest copy goes and the
    // others move down, so the highest number is always the newest.
    std::string aside;
    for (int n = 1; n <= kMaxKeptAside && aside.empty(); ++n) {
        std::string candidate = path + ".bad" + std::to_string(n);
        struct stat st {};
        // Only ENOENT proves a number free; any other error counts as taken. lstat() does not
        // follow links, so a dangling link also holds its number.
        if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) aside = candidate;
    }
    if (aside.empty()) {
        std::error_code ignored;
        // With four copies kept, bad1 is removed, bad2 to bad4 become bad1 to bad3, and the new
        // one takes bad4. The renames must run upwards, so that each target has just been vacated.
        std::filesystem::remove_all(path + ".bad1", ignored);
        for (int n = 2; n <= kMaxKeptAside; ++n) {
            std::string from = path + ".bad" + std::to_string(n), to = path + ".bad" + std::to_string(n - 1);
            std::rename(from.c_str(), to.c_str());
        }
        aside = path + ".bad" + std::to_string(kMaxKeptAside);
    }
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        platform::logf(platform::LogLevel::Warn, kTag, "\"%s\" %s; starting empty (kept as \"%s\")", path.c_str(),
                       why.c_str(), aside.c_str());
        return;
    }
    const int error = errno;
    // From here flush() returns false, until setInMemory(), setFolder() or reload() clears the
    // flag.
    writeRefused_ = true;
    platform::logf(platform::LogLevel::Error, kTag,
                   "\"%s\" %s and cannot be kept aside (%s); starting empty, and nothing is written over it",
                   path.c_str(), why.c_str(), std::strerror(error));
}

// Returns null for an absent key. The pointer leads into the map, so it holds only until that key
// is removed or the store is cleared.
const UserDefault::Value* UserDefault::find(std::string_view key) {
    ensureLoaded();
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

void UserDefault::set(std::string_view key, Value value) {
    // Must come before the change: load() clears the map, so a value set earlier would be lost at
    // the first read.
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) values_.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
}

bool UserDefault::getBoolForKey(std::string_view key, bool defaultValue) {
    const Value* v = find(key);
    if (!v) return defaultValue;
    if (auto* b = std::get_if<bool>(v)) return *b;
    if (auto* i = std::get_if<std::int64_t>(v)) return *i != 0;
    // NaN differs from 0.0 and would otherwise read as true.
    if (auto* d = std::get_if<double>(v)) return std::isnan(*d) ? defaultValue : *d != 0.0;
    return defaultValue;
}

// An integer from the file can be wider than an int: 3000000000 does not fit, so the default is
// returned rather than a wrapped number.
int UserDefault::getIntegerForKey(std::string_view key, int defaultValue) {
    const Value* v = find(key);
    if (!v) return defaultValue;
    if (auto* b = std::get_if<bool>(v)) return *b ? 1 : 0;
    if (auto* i = std::get_if<std::int64_t>(v)) {
        bool fits = *i >= std::numeric_limits<int>::min() && *i <= std::numeric_limits<int>::max();
        return fits ? static_cast<int>(*i) : defaultValue;
    }
    if (auto* d = std::get_if<double>(v)) {
        // Truncating before the range test lets 2147483647.9 through as 2147483647, while
        // 2147483648.0 gives the default. The test must precede the cast, which is undefined for
        // values out of range.
        double t = std::trunc(*d);
        bool fits = t >= std::numeric_limits<int>::min() && t <= std::numeric_limits<int>::max();
        return fits ? static_cast<int>(t) : defaultValue;  // NaN fails both tests
    }
    return defaultValue;
}

double UserDefault::getDoubleForKey(std::string_view key, double defaultValue) {
    const Value* v = find(key);
    if (!v) return defaultValue;
    if (auto* b = std::get_if<bool>(v)) return *b ? 1.0 : 0.0;
    if (auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(v)) return *d;
    return defaultValue;
}

float UserDefault::getFloatForKey(std::string_view key, float defaultValue) {
    const Value* v = find(key);
    if (!v || std::holds_alternative<std::string>(*v)) return defaultValue;
    double d = getDoubleForKey(key, defaultValue);
    // A finite double too large for a float, such as 1e39, gives the default. Infinity and NaN
    // skip this test and pass through as they are.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return defaultValue;
    return static_cast<float>(d);
}

std::string UserDefault::getStringForKey(std::string_view key, const std::string& defaultValue) {
    const Value* v = find(key);
    if (auto* s = v ? std::get_if<std::string>(v) : nullptr) return *s;
    return defaultValue;
}

void UserDefault::setBoolForKey(std::string_view key, bool value) { set(key, Value(value)); }
void UserDefault::setIntegerForKey(std::string_view key, int value) { set(key, Value(std::int64_t{value})); }
void UserDefault::setFloatForKey(std::string_view key, float value) { set(key, Value(double{value})); }
void UserDefault::setDoubleForKey(std::string_view key, double value) { set(key, Value(value)); }
void UserDefault::setStringForKey(std::string_view key, const std::string& value) { set(key, Value(value)); }

bool UserDefault::hasKey(std::string_view key) { return find(key) != nullptr; }

void UserDefault::removeKey(std::string_view key) {
    ensureLoaded();
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

// Builds a plist tree, turns it into XML and returns a copy; an empty result means that encoding
// failed, which flush() checks.
std::string UserDefault::serialize() const {
    plist_t root = plist_new_dict();
    for (const auto& [key, value] : values_) {
        plist_t node = nullptr;
        if (auto* b = std::get_if<bool>(&value)) node = plist_new_bool(*b);
        else if (auto* i = std::get_if<std::int64_t>(&value)) node = plist_new_uint(static_cast<std::uint64_t>(*i));
        else if (auto* d = std::get_if<double>(&value)) node = plist_new_real(*d);
        else node = plist_new_string(std::get<std::string>(value).c_str());
        // The dictionary takes ownership of the node, so freeing root later frees the values too.
        plist_dict_set_item(root, key.c_str(), node);
    }
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    std::string text = xml ? std::string(xml, length) : std::string();
    if (xml) plist_to_xml_free(xml);
    plist_free(root);
    return text;
}

bool UserDefault::writeAtomically(const std::string& folder, const std::string& bytes) {
    std::string finalPath = folder + kFileName;
    std::string tempPath = finalPath + ".tmp";

    std::size_t toWrite = bytes.size();
    bool simulatedCrash = false;
    // Serves one flush only. The count is capped at the full size, yet even a complete temporary
    // file is not renamed: 10 of 300 bytes or all 300, the call returns false and the old file
    // stays.
    if (failAfter_) {
        simulatedCrash = true;
        toWrite = std::min(*failAfter_, bytes.size());
        failAfter_.reset();
    }

    // O_TRUNC discards what an interrupted flush left under the temporary name.
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        platform::logf(platform::LogLevel::Error, kTag, "cannot create \"%s\": %s", tempPath.c_str(),
                       std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, bytes.data(), toWrite);
    if (simulatedCrash) {
        ::close(fd);
        platform::logf(platform::LogLevel::Error, kTag, "flush stopped after %zu of %zu bytes (injected fault)",
                       toWrite, bytes.size());
        return false;
    }
    // The data must reach the disk before the rename; otherwise a power loss could leave the final
    // name on an incomplete file.
    if (ok) ok = ::fsync(fd) == 0;
    // close() can report a late write error, so its result counts as well.
    if (::close(fd) != 0) ok = false;
    if (ok) ok = std::rename(tempPath.c_str(), finalPath.c_str()) == 0;
    if (!ok) {
        // Saved first because unlink() may overwrite errno before it is logged.
        int saved = errno;
        ::unlink(tempPath.c_str());
        platform::logf(platform::LogLevel::Error, kTag, "cannot write \"%s\": %s", finalPath.c_str(),
                       std::strerror(saved));
        return false;
    }
    syncFolder(folder);
    return true;
}

bool UserDefault::flush() {
    // Without this, flushing a store not yet read would replace the saved settings with an empty
    // dictionary.
    ensureLoaded();
    if (inMemory_) return true;
    if (writeRefused_) return false;
    std::string folder = folder_.empty() ? FileUtils::getInstance()->getWritablePath() : folder_;
    if (!FileUtils::createDirectories(folder)) return false;
    std::string xml = serialize();
    if (xml.empty()) {
        platform::log(platform::LogLevel::Error, kTag, "cannot encode the settings");
        return false;
    }
    return writeAtomically(folder, xml);
}

}  // namespace engine
