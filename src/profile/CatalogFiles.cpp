/*
 * Covers the text form of the cache files: where they lie, how a string is kept on one line, how a
 * file is replaced as a whole and how its lines are read back. The writing and reading halves must
 * mirror each other, since unescape undoes appendEscaped and the reader accepts only lines closed
 * by a line feed. The reader moves forward only, so values have to be asked for in the order they
 * were written.
 */
#include "profile/CatalogFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/FileUtils.h"
#include "engine/Platform.h"

namespace {

using engine::platform::LogLevel;

// Being local to the function, the static is built on first use, so a provider can be installed
// whatever the order of static initialisation.
std::function<std::string()>& provider() {
    static std::function<std::string()> p;
    return p;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

void CatalogFiles::setCacheFolderProvider(std::function<std::string()> p) { provider() = std::move(p); }

std::string CatalogFiles::cacheFolder() {
    std::string folder = provider() ? provider()() : std::string();
    if (folder.empty()) folder = engine::FileUtils::getInstance()->getWritablePath();
    return folder;
}

std::string CatalogFiles::cachePath(const char* fileName) {
    std::string folder = cacheFolder();
    // The engine's folder ends with '/', the Java side's does not.
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The file name brings its own slash: folder "/a/b/" and name "/x.dat" give "/a/b/x.dat".
    return folder + fileName;
}

void CatalogFiles::appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
}

std::string CatalogFiles::unescape(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // An escaped pair is consumed together, so two backslashes followed by n give one
        // backslash and the letter n, not a line feed. A backslash at the very end of the line is
        // copied as it is.
        if (c == '\\' && i + 1 < line.size()) {
            const char next = line[i + 1];
            if (next == '\\' || next == 'n' || next == 'r') {
                out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool CatalogFiles::writeFileAtomically(const std::string& path, std::string_view bytes, const char* tag) {
    // The temporary file lies in the same folder because rename cannot move a file to another file
    // system.
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        engine::platform::logf(LogLevel::Error, tag, "cannot write %s: %s; the old file stays", temp.c_str(),
                               std::strerror(errno));
        return false;
    }
    const char* failed = nullptr;
    int error = 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted by a signal before a byte was written; simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed = "write";
            // A write of 0 bytes sets no errno, so EIO stands in for the log; leaving the loop
            // also keeps it from spinning.
            error = n < 0 ? errno : EIO;
            break;
        }
        // write may take only part of the bytes, and the next round goes on from there.
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (!failed && ::fsync(fd) != 0) {
        failed = "sync";
        error = errno;
    }
    // Closed even after an earlier failure, so the descriptor is not leaked; the first error is
    // the one reported.
    if (::close(fd) != 0 && !failed) {
        failed = "close";
        error = errno;
    }
    if (!failed && std::rename(temp.c_str(), path.c_str()) != 0) {
        failed = "rename";
        error = errno;
    }
    if (failed) {
        ::unlink(temp.c_str());
        engine::platform::logf(LogLevel::Error, tag, "saving %s failed (%s: %s); the old file stays", path.c_str(),
                               failed, std::strerror(error));
        return false;
    }
    return true;
}

bool CatalogFiles::isBareFileName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

bool CatalogLineReader::nextLine(std::string_view& line) {
    if (pos_ >= bytes_.size()) {
        ranOut_ = true;
        return false;
    }
    const std::size_t end = bytes_.find('\n', pos_);
    if (end == std::string_view::npos) {
        // Every line is written with its line feed: this one was cut short,
        // and what it holds may be a value's first digits only.
        pos_ = bytes_.size();
        ranOut_ = true;
        return false;
    }
    // The line is a view into the reader's bytes, not a copy, so the data must outlive both the
    // reader and the line.
    line = bytes_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++line_;
    return true;
}

bool CatalogLineReader::parseInt(std::string_view line, int& value) {
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
    const std::size_t digitsStart = i;
    std::int64_t magnitude = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        magnitude = magnitude * 10 + (line[i] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the number
        // is. One more than INT_MAX is let through for the sake of -2147483648; without the minus
        // sign the later test rejects it.
        if (magnitude > static_cast<std::int64_t>(INT_MAX) + 1) return false;
        ++i;
    }
    if (i == digitsStart) return false;
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX) return false;
    value = static_cast<int>(signedValue);
    return true;
}

bool CatalogLineReader::readInt(int& value) {
    std::string_view line;
    // The line is used up even when it holds no number, so lineNumber() then names the offending
    // line.
    return nextLine(line) && parseInt(line, value);
}

bool CatalogLineReader::readBool(bool& value) {
    int n = 0;
    if (!readInt(n)) return false;
    value = n == 1;
    return true;
}

bool CatalogLineReader::readString(std::string& value) {
    std::string_view line;
    if (!nextLine(line)) return false;
    value = CatalogFiles::unescape(line);
    return true;
}

bool CatalogLineReader::readCount(int& value) {
    // The value is stored before its range is checked, so it means something only when the answer
    // is true.
    return readInt(value) && value >= 0 && value <= CatalogFiles::kMaxCount;
}
