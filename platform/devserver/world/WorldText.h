/*
 * Line-level helpers for the world file parsers: word eats a line from the left through the
 * caller's own view, and the number readers accept a piece only if all of it converts.
 */
#pragma once

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

// The small readers the sample world's text files share: words, numbers and
// escaped texts of one line.
namespace worldtext {

inline bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

inline std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The next blank-separated word of rest, which moves past it.
inline std::string_view word(std::string_view& rest) {
    rest = trim(rest);
    const auto end = rest.find_first_of(" \t");
    const std::string_view w = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : trim(rest.substr(end));
    return w;
}

// "12x" fails although out is already 12, so out counts only after true. A leading plus sign is
// refused.
inline bool toInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

inline bool toFloat(std::string_view s, float& out) {
    if (s.empty()) return false;
    // strtof needs a terminated string, which a view does not promise.
    std::string copy(s);
    char* end = nullptr;
    out = std::strtof(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && std::isfinite(out);
}

inline std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An unknown escape yields the character itself, so two backslashes give one; a lone
        // backslash at the end stays.
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace worldtext
