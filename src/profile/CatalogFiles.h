#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Where the game-data cache files live and how their lines are read and
// written. The folder comes from outside (the application installs the Java
// side's cache folder), so this code needs nothing of the application shell.
class CatalogFiles {
public:
    // Bound on every count a cache file announces (records, list elements,
    // unit slots); a larger one marks the file as damaged.
    static constexpr int kMaxCount = 32767;

    // The folder of the cache files. Unset, or answering "", the engine's
    // writable folder.
    static void setCacheFolderProvider(std::function<std::string()> provider);
    static std::string cacheFolder();
    // The folder followed by a file name that begins with "/".
    static std::string cachePath(const char* fileName);

    // One line of a string field: backslash, line feed and carriage return
    // become "\\", "\n" and "\r", so every string stays on its line.
    static void appendEscaped(std::string& out, std::string_view text);
    // The reverse; a backslash before any other character is kept as it is.
    static std::string unescape(std::string_view line);

    // Writes the bytes to a temporary file beside path and renames it over
    // path. On any failure the old file stays, the temporary one is removed
    // and the reason is logged under tag; false then.
    static bool writeFileAtomically(const std::string& path, std::string_view bytes, const char* tag);

    // Whether a picture name from the server or a catalog may be handed to
    // the file lookup: not empty, no directory part, no "..".
    static bool isBareFileName(std::string_view name);
};

// Reads a cache file line by line. Every value has a line of its own; a
// number line holds optional blanks, an optional sign and digits, and any
// text after them is ignored. A final line without its line feed is a line
// cut short and is not read, so a file cut at any byte never reads whole.
class CatalogLineReader {
public:
    explicit CatalogLineReader(std::string_view bytes) : bytes_(bytes) {}

    // False at the end of the data, or at a last line without its line feed.
    bool nextLine(std::string_view& line);
    // False at the end, or when the line does not start with a number that
    // fits an int.
    bool readInt(int& value);
    // A number; true exactly when it is 1.
    bool readBool(bool& value);
    bool readString(std::string& value);
    // A number between 0 and CatalogFiles::kMaxCount.
    bool readCount(int& value);

    // 1-based number of the line read last.
    int lineNumber() const { return line_; }
    // Whether a read has asked for a line past the end.
    bool ranOut() const { return ranOut_; }

    static bool parseInt(std::string_view line, int& value);

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    int line_ = 0;
    bool ranOut_ = false;
};
