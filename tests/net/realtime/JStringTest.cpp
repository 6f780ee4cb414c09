/*
 * These tests cover a wide string class, the conversions between it and UTF-8, and the C-style
 * wide routines beside it. Decoding replaces bad bytes with U+FFFD and goes on, while encoding
 * ends the text at the first unit it can't encode. Both directions are also held against the
 * functions that work out the converted size in advance. Most later tests turn results back into
 * UTF-8 to compare them with plain literals.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ValueTestSupport.h"
#include "net/realtime/TextConversions.h"

namespace {

using namespace rttest;
using RT::JString;

// Lists the raw units, so that a surrogate pair shows up as two numbers and a mismatch prints
// readable values.
std::vector<unsigned> units(const JString& s) {
    std::vector<unsigned> out;
    for (unsigned i = 0; i < s.length(); ++i) out.push_back(static_cast<unsigned>(s[i]));
    return out;
}

// U+FFFD, the replacement character.
constexpr unsigned R = 0xFFFD;

TEST(JStringTest, DecodesUTF8IntoUTF16Units) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<unsigned> expected;
    };
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00. A sequence that starts correctly but is cut short becomes one
    // replacement, as 0xE2, 0x82 does. Where the second byte already rules the sequence out, as in
    // 0xC0, 0x80, each byte gets its own.
    const Case cases[] = {
        {"e acute", "\xC3\xA9", {0xE9}},
        {"euro", "\xE2\x82\xAC", {0x20AC}},
        {"U+1F600 as a surrogate pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"stray continuation",
         "a\x80"
         "b",
         {'a', R, 'b'}},
        {"only continuation bytes", "\x80\x80\x80\x80", {R, R, R, R}},
        {"overlong two-byte", "\xC0\x80", {R, R}},
        {"overlong three-byte", "\xE0\x80\x80", {R, R, R}},
        {"overlong four-byte", "\xF0\x80\x80\x80", {R, R, R, R}},
        {"encoded lone high surrogate", "\xED\xA0\x80", {R, R, R}},
        {"encoded lone low surrogate", "\xED\xB0\x80", {R, R, R}},
        {"reversed surrogates", "\xED\xB0\x80\xED\xA0\x80", {R, R, R, R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"truncated three-byte at the end", "a\xE2\x82", {'a', R}},
        {"truncated three-byte before ASCII", "\xE2\x82x", {R, 'x'}},
        {"truncated four-byte", "\xF0\x9F\x98", {R}},
        {"lone lead byte", "\xC3", {R}},
        {"invalid lead byte", "\xFF\xFE", {R, R}},
        {"NUL ends the text", std::string("ab\0cd", 5), {'a', 'b'}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JString s(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(units(s), c.expected);
        EXPECT_EQ(s.length(), c.expected.size());
        EXPECT_LE(s.length(), s.capacity());
        EXPECT_EQ(s.cstr()[s.length()], 0);
        // The length computed in advance must match what the decoder produces, replacements
        // included, or a buffer sized by it would be wrong.
        EXPECT_EQ(RT::LengthOfUTF8AsWStr(c.bytes.data(), c.bytes.size()), c.expected.size());
    }
}

TEST(JStringTest, EncodesToUTF8) {
    struct Case {
        const char* name;
        std::vector<wchar_t> wide;
        std::string expected;
    };
    // wchar_t has 32 bits here, so a character above 0xFFFF can come as a surrogate pair or as one
    // element, and both give the same four bytes. A bad unit ends the output: 'a', 0x110000, 'b'
    // gives just "a".
    const Case cases[] = {
        {"e acute", {0xE9}, "\xC3\xA9"},
        {"surrogate pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"32-bit element above 0xFFFF", {0x1F600}, "\xF0\x9F\x98\x80"},
        {"high surrogate then A", {0xD83D, 'A'}, ""},
        {"lone low surrogate at the end", {'a', 'b', 0xDC00}, "ab"},
        {"high surrogate at the end", {'a', 0xD800}, "a"},
        {"above U+10FFFF", {'a', 0x110000, 'b'}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<wchar_t> text = c.wide;
        // The constructor gets only a pointer and needs the terminator. The size check below uses
        // c.wide.size(), which leaves it out.
        text.push_back(0);
        const JString s(text.data());
        EXPECT_EQ(utf8(s), c.expected);
        EXPECT_EQ(RT::SizeOfWStrAsUTF8(text.data(), c.wide.size()), c.expected.size());
        EXPECT_EQ(std::string(RT::UTF8String(text.data()).cstr()), c.expected);
    }
    // Round trip of the four-byte form.
    EXPECT_EQ(utf8(JString("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
}

TEST(JStringTest, RawConversionsNeverCutACharacter) {
    const wchar_t text[] = {'a', 0xE9, 0};
    char small[3];
    // The second character takes two bytes, so with 'a' and the terminator it would need four. It
    // is dropped whole and not split.
    EXPECT_EQ(RT::Unicode2UTF8(text, 2, small, sizeof small), 1u);
    EXPECT_STREQ(small, "a");

    wchar_t out[3];
    EXPECT_EQ(RT::UTF82Unicode("a\xF0\x9F\x98\x80", 5, out, 3), 1u);  // the pair does not fit after 'a'
    EXPECT_EQ(out[0], L'a');
    EXPECT_EQ(out[1], 0);
    // The ANSI conversion reads its input as UTF-8 too: two bytes give one unit.
    EXPECT_EQ(RT::ANSI2Unicode("\xC3\xA9", out, 3), 1u);
    EXPECT_EQ(out[0], 0xE9);

    // Counts characters, not units: sequences of one, two and four bytes make 3, though the last
    // would decode to two units.
    EXPECT_EQ(RT::utf8len("a\xC3\xA9\xF0\x9F\x98\x80"), 3u);
    // Continuation bytes alone start no character, so they count as none.
    EXPECT_EQ(RT::utf8lenForSize("\x80\x80", 2), 0u);
}

TEST(JStringTest, NumberAssignments) {
    JString s;
    // The type of the argument picks the assignment overload, which is why the calls below cast.
    // Since s is reused, each assignment must also replace the text before it.
    const auto text = [&](auto value) {
        s = value;
        return utf8(s);
    };
    EXPECT_EQ(text(INT_MIN), "-2147483648");
    EXPECT_EQ(text(UINT_MAX), "4294967295");
    EXPECT_EQ(text(true), "true");
    EXPECT_EQ(text(false), "false");
    EXPECT_EQ(text(1.5f), "1.500000");
    EXPECT_EQ(text(-0.25), "-0.250000");
    EXPECT_EQ(text(2.5L), "2.500000");
    // Signed and unsigned char are written as numbers, while plain char, further down, is a
    // character.
    EXPECT_EQ(text(static_cast<signed char>(-128)), "-128");
    EXPECT_EQ(text(static_cast<unsigned char>(255)), "255");
    EXPECT_EQ(text(static_cast<short>(-32768)), "-32768");
    EXPECT_EQ(text(static_cast<unsigned short>(65535)), "65535");
    EXPECT_EQ(text(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(text(ULLONG_MAX), "18446744073709551615");
    // Expects a 64-bit long.
    EXPECT_EQ(text(LONG_MIN), "-9223372036854775808");
    EXPECT_EQ(text('x'), "x");
    EXPECT_EQ(text(L'\xE9'), "\xC3\xA9");
    EXPECT_EQ(text(static_cast<char>(0xC3)), "\xEF\xBF\xBD");  // not a character on its own
}

TEST(JStringTest, ToInt) {
    EXPECT_EQ(JString("").toInt(), 0);
    // Leading blanks are skipped and reading stops at the first character that isn't a digit.
    EXPECT_EQ(JString("  -42x").toInt(), -42);
    EXPECT_EQ(JString("\t+7").toInt(), 7);
    EXPECT_EQ(JString("x1").toInt(), 0);
    // A number too large for int is held at INT_MAX and doesn't wrap.
    EXPECT_EQ(JString("99999999999").toInt(), INT_MAX);
    EXPECT_EQ(JString("-2147483648").toInt(), INT_MIN);
    EXPECT_EQ(RT::RT_wtoi(nullptr), 0);
}

TEST(JStringTest, SubstringsAndSearch) {
    const JString abcde("abcde");
    // Bounds in the wrong order are swapped.
    EXPECT_EQ(abcde.substring(5, 2), abcde.substring(2, 5));
    EXPECT_EQ(utf8(abcde.substring(2, 5)), "cde");
    // An end beyond the length of 5 gives an empty string, not the part that exists.
    EXPECT_TRUE(abcde.substring(2, 10).empty());
    EXPECT_EQ(utf8(abcde.substring(3)), "de");
    EXPECT_TRUE(abcde.substring(9).empty());

    EXPECT_EQ(JString("ab").lastIndexOf(JString("ab")), 0);
    EXPECT_EQ(JString("abab").lastIndexOf(JString("ab")), 2);
    // The index is the last position where a match may start, so the one at 2 is passed over.
    EXPECT_EQ(JString("abab").lastIndexOf(JString("ab"), 1), 0);
    // An empty needle isn't found when searching backwards, but is found at 0 when searching
    // forwards.
    EXPECT_EQ(JString("abab").lastIndexOf(JString("")), -1);
    EXPECT_EQ(JString("abc").indexOf(JString("")), 0);
    EXPECT_EQ(JString("abcabc").indexOf(JString("ca")), 2);
    EXPECT_EQ(JString("abc").indexOf(JString("c"), 3), -1);
    EXPECT_EQ(JString("abca").indexOf(L'a', 1), 3);
    EXPECT_EQ(JString("abca").lastIndexOf('a'), 3);
    EXPECT_EQ(JString("abca").lastIndexOf(L'a', 2), 0);
    EXPECT_EQ(JString("").lastIndexOf(L'a'), -1);
    EXPECT_EQ(JString("x\xC3").indexOf(static_cast<char>(0xC3)), 1);  // both stand for U+FFFD

    EXPECT_TRUE(abcde.startsWith(JString("cd"), 2));
    // Only "de" is left from index 3, too short for the prefix.
    EXPECT_FALSE(abcde.startsWith(JString("def"), 3));
    EXPECT_TRUE(abcde.endsWith(JString("de")));
    EXPECT_FALSE(JString("e").endsWith(abcde));
}

TEST(JStringTest, NewStrings) {
    EXPECT_EQ(utf8(JString("  ab  ").trim()), "ab");
    EXPECT_TRUE(JString("   ").trim().empty());
    // Only spaces are trimmed, so the leading tab stays.
    EXPECT_EQ(utf8(JString("\tab ").trim()), "\tab");
    EXPECT_EQ(utf8(JString("abcdef").deleteChars(1, 2)), "adef");
    // Start 4 plus count 3 passes the length of 6, and the result is empty. A count of 2 just
    // reaches the end and works.
    EXPECT_TRUE(JString("abcdef").deleteChars(4, 3).empty());
    EXPECT_EQ(utf8(JString("abcdef").deleteChars(4, 2)), "abcd");
    // Case changes apply to ASCII letters only.
    EXPECT_EQ(utf8(JString("aXb\xC3\xA4").toUpperCase()), "AXB\xC3\xA4");
    EXPECT_EQ(utf8(JString("AxB").toLowerCase()), "axb");
    EXPECT_EQ(utf8(JString("a.b.c").replace(L'.', L'-')), "a-b-c");
    EXPECT_EQ(utf8(JString("a.b").replace('.', '.')), "a.b");
    // Matches are taken from the left without overlap: the first two letters become "b" and the
    // third stays.
    EXPECT_EQ(utf8(JString("aaa").replace(JString("aa"), JString("b"))), "ba");
    EXPECT_EQ(utf8(JString("abc").replace(JString(""), JString("x"))), "abc");

    JString s("ab");
    // Source and target are the same object, so the old text must survive any growth of the buffer
    // while it's being appended.
    s += s;
    EXPECT_EQ(utf8(s), "abab");
    EXPECT_EQ(s.length(), 4u);
    s = s;
    EXPECT_EQ(utf8(s), "abab");
    s = "x";
    EXPECT_EQ(utf8(s + JString("y") + 'z'), "xyz");
    s.ensureCapacity(100);
    EXPECT_EQ(s.capacity(), 100u);
    EXPECT_EQ(utf8(s), "x");
    // The cast picks the overload for narrow strings. Null empties the string.
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(JString(static_cast<const wchar_t*>(nullptr)).length(), 0u);
}

TEST(JStringTest, Comparison) {
    // A prefix sorts before the longer string.
    EXPECT_EQ(JString("ab").compareTo(JString("abc")), -1);
    EXPECT_EQ(JString("abd").compareTo(JString("abc")), 1);
    EXPECT_EQ(JString("abc").compareTo(JString("abc")), 0);
    EXPECT_TRUE(JString("a") < JString("b"));
    EXPECT_TRUE(JString("ABC").equalsIgnoreCase(JString("abc")));
    // The two letters differ only in case but lie outside ASCII, so they don't match.
    EXPECT_FALSE(JString("\xC3\x84").equalsIgnoreCase(JString("\xC3\xA4")));
    EXPECT_NE(JString("a"), JString("ab"));
}

TEST(JStringTest, ByteStringsHoldUTF8) {
    const RT::UTF8String u(JString("\xC3\xA9t\xC3\xA9"));
    EXPECT_STREQ(u.cstr(), "\xC3\xA9t\xC3\xA9");
    // Two accented letters of two bytes each and a 't' make five bytes, but only three units.
    EXPECT_EQ(u.size(), 5u);
    EXPECT_EQ(u.JStringRepresentation().length(), 3u);
    const RT::ANSIString a(L"\xE9");
    EXPECT_STREQ(a.cstr(), "\xC3\xA9");
    const auto* wide = static_cast<const wchar_t*>(u);
    EXPECT_EQ(wide[0], 0xE9);
    EXPECT_EQ(static_cast<const wchar_t*>(u), wide);  // stays valid while the object does
    EXPECT_STREQ(RT::UTF8String(static_cast<const char*>(nullptr)).cstr(), "");
}

TEST(JStringTest, WideRoutines) {
    EXPECT_EQ(RT::RT_wcslen(L"abc"), 3u);
    EXPECT_EQ(RT::RT_wcsnlen(L"abc", 2), 2u);
    EXPECT_EQ(RT::RT_wcsnlen(L"abc", 0), 0u);
    EXPECT_EQ(RT::RT_wcsnlen(L"", 5), 0u);
    EXPECT_EQ(RT::RT_wcscmp(L"a", L"b"), -1);
    EXPECT_EQ(RT::RT_wcscmp(L"b", L"a"), 1);
    EXPECT_EQ(RT::RT_wcscmp(L"ab", L"ab"), 0);
    EXPECT_EQ(RT::RT_wcscmp(L"a", L"ab"), -1);
    EXPECT_EQ(RT::RT_wcsncmp(L"abx", L"aby", 2), 0);

    const wchar_t* text = L"abcb";
    // An empty needle matches at the start of the text, but gives null when the text is empty as
    // well.
    EXPECT_EQ(RT::RT_wcsstr(text, L""), text);
    EXPECT_EQ(RT::RT_wcsstr(L"", L""), nullptr);
    EXPECT_EQ(RT::RT_wcsstr(text, L"cb"), text + 2);
    EXPECT_EQ(RT::RT_wcsstr(text, L"x"), nullptr);
    EXPECT_EQ(RT::RT_wcschr(text, L'b'), text + 1);
    EXPECT_EQ(RT::RT_wcsrchr(text, L'b'), text + 3);
    EXPECT_EQ(RT::RT_wcschr(text, L'x'), nullptr);

    wchar_t buffer[8];
    RT::RT_wcscpy(buffer, L"ab");
    RT::RT_wcscat(buffer, L"cd");
    EXPECT_EQ(RT::RT_wcscmp(buffer, L"abcd"), 0);
    EXPECT_EQ(RT::RT_swprintf(buffer, 8, L"%d-%ls", 42, L"x"), 4);
    EXPECT_EQ(RT::RT_wcscmp(buffer, L"42-x"), 0);
    // Five digits and a terminator don't fit in three elements. The call returns -1 and still
    // leaves the buffer terminated in its last element.
    EXPECT_EQ(RT::RT_swprintf(buffer, 3, L"%d", 12345), -1);
    EXPECT_EQ(buffer[2], 0);
}

}  // namespace
