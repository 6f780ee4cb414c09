/*
 * Converts between UTF-8 and wide text in UTF-16 units, and offers wide string routines that
 * accept null texts. UTF82Unicode and LengthOfUTF8AsWStr both step with decodeNext, while
 * Unicode2UTF8 and SizeOfWStrAsUTF8 share nextCodePoint and utf8Width. A caller can therefore
 * measure a text, allocate that size plus one for the terminator, and convert it without a cut. A
 * change to how one of a pair steps or stops has to reach the other as well. Nothing is kept
 * between calls.
 */
#include "net/realtime/TextConversions.h"

#include <utf8.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace RT {
namespace {

// It fits in one UTF-16 unit, so an invalid subpart costs one unit however many bytes it spans.
constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed sequence at p, or 0 with invalidLength set to the
// maximal subpart that cannot start or continue a sequence (at least 1).
std::size_t wellFormedLength(const unsigned char* p, const unsigned char* end, std::size_t& invalidLength) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    std::size_t trail;
    // These limits apply to the second byte, where some leads allow less than the usual 80 to BF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
    } else if (lead == 0xE0) {
        // E0 followed by 80 to 9F would be an overlong form of a code point below U+0800.
        trail = 2, low = 0xA0;
    } else if (lead == 0xED) {
        trail = 2, high = 0x9F;  // no encoded surrogates
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        trail = 2;
    } else if (lead == 0xF0) {
        // F0 followed by 80 to 8F would be an overlong form of a code point below U+10000.
        trail = 3, low = 0x90;
    } else if (lead == 0xF4) {
        trail = 3, high = 0x8F;  // nothing above U+10FFFF
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        trail = 3;
    } else {
        invalidLength = 1;  // stray continuation, overlong lead or F5..FF
        return 0;
    }
    // The failing index is also the count of good bytes before it. For E2 82 41 the check fails at
    // i = 2, so E2 82 becomes one replacement and 41 is decoded on its own.
    for (std::size_t i = 1; i <= trail; ++i) {
        if (p + i >= end || p[i] < low || p[i] > high) {
            invalidLength = i;
            return 0;
        }
        low = 0x80, high = 0xBF;
    }
    return trail + 1;
}

// Next code point of the bytes at it (not at end, not at a NUL byte).
char32_t decodeNext(const unsigned char*& it, const unsigned char* end) {
    std::size_t invalid = 0;
    if (wellFormedLength(it, end, invalid) == 0) {
        // At least one byte is skipped, so the callers' loops end. A NUL inside a cut sequence is
        // not skipped and still ends the text.
        it += invalid;
        return kReplacement;
    }
    // Validated above, so the unchecked decoder cannot misread.
    return utf8::unchecked::next(it);
}

// Code point at p and the elements it takes (1 or 2), or 0 where encoding stops.
std::size_t nextCodePoint(const wchar_t* p, const wchar_t* end, char32_t& cp) {
    // As an unsigned number, a negative element is above 0x10FFFF and stops the encoding too.
    const auto unit = static_cast<std::uint32_t>(p[0]);
    if (unit == 0 || unit > 0x10FFFF) return 0;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return 0;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (p + 1 >= end) return 0;
        const auto low = static_cast<std::uint32_t>(p[1]);
        if (low < 0xDC00 || low > 0xDFFF) return 0;
        // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
        cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        return 2;
    }
    cp = unit;
    return 1;
}

std::size_t utf8Width(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

const wchar_t* orEmpty(const wchar_t* text) { return text ? text : L""; }

}  // namespace

std::size_t UTF82Unicode(const char* bytes, std::size_t byteCount, wchar_t* out, std::size_t outCount) {
    if (!out || outCount == 0) return 0;
    std::size_t written = 0;
    if (bytes) {
        auto it = reinterpret_cast<const unsigned char*>(bytes);
        const auto end = it + byteCount;
        while (it < end && *it != 0) {
            if (*it < 0x80) {
                // One element stays free for the terminator: with outCount 4, three characters are
                // written and the fourth stops here.
                if (written + 1 >= outCount) break;
                out[written++] = static_cast<wchar_t>(*it++);
                continue;
            }
            const unsigned char* before = it;
            const char32_t cp = decodeNext(it, end);
            const std::size_t units = cp >= 0x10000 ? 2 : 1;
            // Both halves of a pair must fit along with the terminator. With one unit written and
            // outCount 3, 1 + 2 >= 3 stops before the pair, so it is not split.
            if (written + units >= outCount) {
                it = before;
                break;
            }
            if (units == 2) {
                // U+1F600 becomes D83D DE00. The low half needs no subtraction, because 0x10000
                // has its low ten bits clear.
                out[written++] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
                out[written++] = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            } else {
                out[written++] = static_cast<wchar_t>(cp);
            }
        }
    }
    // The checks above keep written below outCount, so this slot exists; null bytes leave an empty
    // text.
    out[written] = 0;
    return written;
}

// The bytes are read as UTF-8 whatever the name says, so text in another code page has its
// non-ASCII bytes decoded as UTF-8 or replaced.
std::size_t ANSI2Unicode(const char* text, wchar_t* out, std::size_t outCount) {
    return UTF82Unicode(text, text ? std::strlen(text) : 0, out, outCount);
}

std::size_t Unicode2UTF8(const wchar_t* wide, std::size_t count, char* out, std::size_t outSize) {
    if (!out || outSize == 0) return 0;
    std::size_t written = 0;
    if (wide) {
        const wchar_t* end = wide + count;
        char32_t cp = 0;
        for (const wchar_t* p = wide; p < end;) {
            const std::size_t used = nextCodePoint(p, end, cp);
            // The whole character and the terminator must fit: with outSize 4, one 3-byte
            // character is written and any second one stops here.
            if (used == 0 || written + utf8Width(cp) >= outSize) break;
            // Only valid scalar values reach here, which is what the unchecked encoder needs.
            written =
                static_cast<std::size_t>(utf8::unchecked::append(static_cast<std::uint32_t>(cp), out + written) - out);
            p += used;
        }
    }
    out[written] = 0;
    return written;
}

std::size_t Unicode2ANSI(const wchar_t* wide, char* out, std::size_t outSize) {
    return Unicode2UTF8(wide, RT_wcslen(wide), out, outSize);
}

std::size_t SizeOfWStrAsUTF8(const wchar_t* wide, std::size_t count) {
    if (!wide) return 0;
    std::size_t size = 0;
    const wchar_t* end = wide + count;
    char32_t cp = 0;
    for (const wchar_t* p = wide; p < end;) {
        const std::size_t used = nextCodePoint(p, end, cp);
        if (used == 0) break;
        size += utf8Width(cp);
        p += used;
    }
    return size;
}

std::size_t LengthOfUTF8AsWStr(const char* bytes, std::size_t byteCount) {
    if (!bytes) return 0;
    std::size_t units = 0;
    auto it = reinterpret_cast<const unsigned char*>(bytes);
    const auto end = it + byteCount;
    while (it < end && *it != 0) units += decodeNext(it, end) >= 0x10000 ? 2 : 1;
    return units;
}

// Counts without validating and, unlike the decoders, does not stop at a NUL byte. C3 A9 counts as
// 1; a stray A9 counts as 0 though it decodes to one replacement.
std::size_t utf8lenForSize(const char* bytes, std::size_t byteCount) {
    if (!bytes) return 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < byteCount; ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) ++count;
    return count;
}

std::size_t utf8len(const char* text) { return text ? utf8lenForSize(text, std::strlen(text)) : 0; }

int RT_wtoi(const wchar_t* wide) {
    const wchar_t* p = orEmpty(wide);
    while (*p == L' ' || (*p >= L'\t' && *p <= L'\r')) ++p;
    bool negative = false;
    // The pointer passes one sign of either kind, so "+-5" finds no digit and gives 0.
    if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
    long long value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + (*p - L'0');
        // Holding the value at INT_MAX + 1 keeps long inputs from overflowing and still lets the
        // negative side reach INT_MIN; the positive side is cut to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

std::size_t RT_wcslen(const wchar_t* text) {
    std::size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

std::size_t RT_wcsnlen(const wchar_t* text, std::size_t max) {
    std::size_t n = 0;
    if (text)
        while (n < max && text[n]) ++n;
    return n;
}

// The loop tests after copying, so the terminator is copied too. There is no bound: dest must have
// room for all of src and its 0.
wchar_t* RT_wcscpy(wchar_t* dest, const wchar_t* src) {
    if (!dest) return dest;
    src = orEmpty(src);
    std::size_t i = 0;
    do dest[i] = src[i];
    while (src[i++]);
    return dest;
}

wchar_t* RT_wcscat(wchar_t* dest, const wchar_t* src) {
    if (dest) RT_wcscpy(dest + RT_wcslen(dest), src);
    return dest;
}

int RT_wcsncmp(const wchar_t* a, const wchar_t* b, std::size_t count) {
    a = orEmpty(a), b = orEmpty(b);
    for (std::size_t i = 0; i < count; ++i) {
        const auto x = static_cast<std::int32_t>(a[i]), y = static_cast<std::int32_t>(b[i]);
        if (x != y) return x < y ? -1 : 1;
        // Equal texts end here, which lets RT_wcscmp pass SIZE_MAX without reading past the
        // terminators.
        if (x == 0) break;
    }
    return 0;
}

int RT_wcscmp(const wchar_t* a, const wchar_t* b) { return RT_wcsncmp(a, b, SIZE_MAX); }

const wchar_t* RT_wcschr(const wchar_t* text, wchar_t c) {
    if (!text) return nullptr;
    for (;; ++text) {
        // Tested before the end check, so searching for 0 finds the terminator itself, as
        // RT_wcsrchr does too.
        if (*text == c) return text;
        if (*text == 0) return nullptr;
    }
}

const wchar_t* RT_wcsrchr(const wchar_t* text, wchar_t c) {
    if (!text) return nullptr;
    const wchar_t* found = nullptr;
    for (;; ++text) {
        if (*text == c) found = text;
        if (*text == 0) return found;
    }
}

const wchar_t* RT_wcsstr(const wchar_t* text, const wchar_t* needle) {
    if (!text || !*text) return nullptr;
    needle = orEmpty(needle);
    // Comparing only the needle's length makes this a prefix test at each position. Near the end,
    // the text's 0 differs from the needle and stops the comparison.
    const std::size_t n = RT_wcslen(needle);
    for (; *text; ++text)
        if (RT_wcsncmp(text, needle, n) == 0) return text;
    return nullptr;
}

int RT_swprintf(wchar_t* out, std::size_t count, const wchar_t* format, ...) {
    if (!out || count == 0) return -1;
    va_list args;
    va_start(args, format);
    const int written = std::vswprintf(out, count, orEmpty(format), args);
    va_end(args);
    // vswprintf reports a cut text as a negative number, not as the length needed, so the result
    // cannot be used to size a larger buffer.
    if (written < 0) out[count - 1] = 0;
    return written;
}

}  // namespace RT
