#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// The key-value store of small settings, kept as one XML plist,
// "UserDefault.xml", in the writable folder. Values are typed (bool, integer,
// real, string); setters change memory only and flush() writes the whole
// store: to a temporary file in the same folder, then renamed over the old
// file, so a crash leaves either the old file or the new one.
//
// Reading a key stored with another type: bool, integer and real convert
// into each other (non-zero is true; a real read as an int is truncated, and
// one out of the int's range reads as the default); a string is never read
// as a number nor a number as a string, such reads answer the default.
//
// The file is read on first use. A missing file reads as empty. A file that
// cannot be read, is too large, is not a plist dictionary or holds more than
// kMaxKeys keys reads as empty too, with a log line, and is first kept beside
// as "UserDefault.xml.bad1" (then bad2, ... up to kMaxKeptAside; beyond that
// the oldest kept copy goes), so no flush writes over it. When it cannot be
// moved aside, the store does not write at all until it is read again.
class UserDefault {
public:
    static UserDefault* getInstance();
    static constexpr const char* kFileName = "UserDefault.xml";
    // The game keeps a few dozen keys.
    static constexpr std::size_t kMaxKeys = 10'000;
    static constexpr int kMaxKeptAside = 4;

    bool getBoolForKey(std::string_view key, bool defaultValue = false);
    int getIntegerForKey(std::string_view key, int defaultValue = 0);
    float getFloatForKey(std::string_view key, float defaultValue = 0.0f);
    double getDoubleForKey(std::string_view key, double defaultValue = 0.0);
    std::string getStringForKey(std::string_view key, const std::string& defaultValue = {});

    void setBoolForKey(std::string_view key, bool value);
    void setIntegerForKey(std::string_view key, int value);
    void setFloatForKey(std::string_view key, float value);
    void setDoubleForKey(std::string_view key, double value);
    void setStringForKey(std::string_view key, const std::string& value);

    bool hasKey(std::string_view key);
    void removeKey(std::string_view key);

    // Writes the store; false (logged) when the file could not be replaced,
    // in which case the old file is untouched and the values stay in memory.
    // Also false when the file read at start could be neither read nor kept
    // aside (logged when that was found).
    bool flush();

    // Test seams.
    // Keeps values in memory only, starting empty; flush writes nothing.
    void setInMemory();
    // Uses "UserDefault.xml" in that folder (empty: the writable folder),
    // forgetting what is in memory; the file is read again on next use.
    void setFolder(const std::string& folder);
    // Forgets what is in memory; the file is read again on next use.
    void reload();
    // The next flush stops after writing that many bytes of the new file, as
    // if the process died there: no rename, the partial temporary file stays.
    void failNextFlushAfter(std::size_t bytes) { failAfter_ = bytes; }
    bool isInMemory() const { return inMemory_; }
    // The file the store uses ("" in memory).
    std::string filePath() const;

private:
    using Value = std::variant<bool, std::int64_t, double, std::string>;

    void ensureLoaded();
    void load();
    // Moves a file that could not be used out of the way before anything
    // writes over it; when that fails, flushes are refused.
    void keepAside(const std::string& path, const std::string& why);
    const Value* find(std::string_view key);
    void set(std::string_view key, Value value);
    std::string serialize() const;
    bool writeAtomically(const std::string& folder, const std::string& bytes);

    std::map<std::string, Value, std::less<>> values_;
    std::string folder_;
    std::optional<std::size_t> failAfter_;
    bool loaded_ = false;
    bool inMemory_ = false;
    bool writeRefused_ = false;
};

}  // namespace engine
