/*
 * Checks a printf text against the arguments its caller supplies before vsnprintf reads them.
 * fields() reduces the text to a string of kind letters, and format() compares that with
 * `expected`, since a mismatch would have vsnprintf read arguments of the wrong type or past the
 * last one. cutUtf8 is independent of both and shortens a text by bytes.
 */
#include "ui/TextFormat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/Platform.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// "%-5s %ld%%" gives "sl". A text without fields gives an empty string, which is a valid answer
// and distinct from nullopt.
std::optional<std::string> TextFormat::fields(std::string_view text) {
    std::string kinds;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i++] != '%') continue;
        if (i < text.size() && text[i] == '%') {
            ++i;
            continue;
        }
        while (i < text.size() && std::strchr("-+ #0", text[i])) ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && isDigit(text[i])) ++i;
        }
        // '*' and '$' end up here as unknown conversions.
        bool isLong = false;
        // Only one 'l' is taken, so in "%lld" the second one is read as the conversion and
        // refused.
        if (i < text.size() && text[i] == 'l') {
            isLong = true;
            ++i;
        }
        if (i >= text.size()) return std::nullopt;
        const char conversion = text[i++];
        switch (conversion) {
            case 'd': case 'i': kinds += isLong ? 'l' : 'd'; break;
            case 'u': case 'x': case 'X': case 'o':
                if (isLong) return std::nullopt;
                kinds += 'u';
                break;
            case 'c':
                if (isLong) return std::nullopt;
                kinds += 'c';
                break;
            case 's':
                if (isLong) return std::nullopt;
                kinds += 's';
                break;
            case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
                if (isLong) return std::nullopt;
                kinds += 'f';
                break;
            default: return std::nullopt;
        }
    }
    return kinds;
}

std::string TextFormat::format(const char* tag, const std::string& text, const char* expected, ...) {
    const std::optional<std::string> found = fields(text);
    // Order counts as well: with "sd" expected, "%d %s" is returned unformatted. The arguments
    // themselves cannot be checked here, so the caller must pass them as `expected` says.
    if (!found || *found != expected) {
        engine::platform::logf(engine::platform::LogLevel::Warn, tag,
                               "text \"%s\" does not hold the fields \"%s\"; shown unformatted", text.c_str(),
                               expected);
        return text;
    }
    va_list args;
    va_start(args, expected);
    // The measuring call uses up `args`, so the writing call needs a copy taken beforehand.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, text.c_str(), args);
    va_end(args);
    std::string result;
    // A negative length is an error from vsnprintf and zero an empty text; both give an empty
    // result.
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), text.c_str(), again);
        result.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return result;
}

std::string TextFormat::cutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[end] is the first byte left out, and it exists because the text is longer than
    // maxBytes. "aé" is the bytes 61 C3 A9: with maxBytes 2, text[2] is the continuation byte A9,
    // so end drops to 1 and "a" remains.
    std::size_t end = maxBytes;
    // Back off over continuation bytes to the start of the cut sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}
