/*
 * Edits and cuts strings for the rest of the program. Both public replace functions and the
 * line-break conversion run through one template, which serves narrow and wide strings alike.
 * Apart from cutUtf8, the functions work on single code units and know nothing of UTF-8 sequences.
 */
#include "app/TextUtils.h"

namespace {

template <class Text>
int replaceAll(Text& text, const Text& pattern, const Text& replacement) {
    // An empty pattern is found at every position, so the loop below would not end.
    if (pattern.empty()) return 0;
    int count = 0;
    // Resuming behind the inserted text keeps a replacement that contains the pattern from being
    // matched again: "a" to "aa" in "aa" gives "aaaa" and a count of 2.
    for (auto at = text.find(pattern); at != Text::npos; at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
        ++count;
    }
    return count;
}

}  // namespace

void replaceSlashNWithNewLines(std::string& text) { replaceAll(text, std::string("\\n"), std::string("\n")); }

int stringByReplacingOccurrencesString(std::string& text, const std::string& pattern, const std::string& replacement) {
    return replaceAll(text, pattern, replacement);
}

int stringByReplacingOccurrencesString(std::wstring& text, const std::wstring& pattern,
                                       const std::wstring& replacement) {
    return replaceAll(text, pattern, replacement);
}

void trim(std::string& text, const std::string& characters) {
    const auto first = text.find_first_not_of(characters);
    // Nothing but set characters, or an empty text: there is no last position to look for. An
    // empty set, by contrast, leaves a text unchanged.
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    const auto last = text.find_last_not_of(characters);
    text = text.substr(first, last - first + 1);
}

void split(const std::string& text, char separator, std::vector<std::string>& pieces) {
    std::string::size_type start = 0;
    // "a,,b," gives "a", "" and "b"; start then equals the size, 5, and the loop ends without a
    // last empty piece.
    while (start < text.size()) {
        const auto end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    split(text, separator, pieces);
    return pieces;
}

std::string cutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // The byte at end is the first one cut off, and it exists because the text is longer than
    // maxBytes. For the bytes 61 C3 A9 and a limit of 2, A9 is a continuation byte, so end moves
    // to 1 and only "a" remains.
    std::size_t end = maxBytes;
    // Back off over continuation bytes to the start of the cut sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}
