// The shared text helpers: escapes, replacing, trimming, splitting and the
// wording of durations and dates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ui/KVGlobals.h"

namespace {

// The helper edits its argument in place, turning the two characters backslash and n into one line
// break.
TEST(KVGlobalsText, BackslashNBecomesALineBreak) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"one\\ntwo", "one\ntwo"},
        {"a\\n\\nb", "a\n\nb"},
        {"a\\b\\", "a\\b\\"},  // lone backslashes stay
        {"\\\\n", "\\\n"},     // the second backslash pairs with the n
        {"\\n", "\n"},
        {"", ""},
    };
    for (Case& c : cases) {
        // Works on a copy so that the failure message can still show the input.
        std::string text = c.in;
        KVGlobals::replaceSlashNWithNewLines(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// The search goes on behind the inserted text. With "a" to "aa", "aaa" gives 3 replacements and
// six letters; looking at the inserted text again would never end. The return value is the number
// of replacements.
TEST(KVGlobalsText, ReplacingResumesAfterEachReplacement) {
    std::string text = "aaa";
    EXPECT_EQ(KVGlobals::stringByReplacingOccurrencesString(text, "a", "aa"), 3);
    EXPECT_EQ(text, "aaaaaa");

    text = "%name% meets %name%";
    EXPECT_EQ(KVGlobals::stringByReplacingOccurrencesString(text, "%name%", "Ada"), 2);
    EXPECT_EQ(text, "Ada meets Ada");

    text = "abab";
    EXPECT_EQ(KVGlobals::stringByReplacingOccurrencesString(text, "ab", ""), 2);
    EXPECT_EQ(text, "");

    std::wstring wide = L"x-y-z";
    EXPECT_EQ(KVGlobals::stringByReplacingOccurrencesString(wide, L"-", L"--"), 2);
    EXPECT_EQ(wide, L"x--y--z");
}

// An empty pattern would match everywhere and never move on.
TEST(KVGlobalsText, AnEmptyPatternReplacesNothing) {
    std::string text = "abc";
    EXPECT_EQ(KVGlobals::stringByReplacingOccurrencesString(text, "", "x"), 0);
    EXPECT_EQ(text, "abc");
    std::wstring wide = L"abc";
    EXPECT_EQ(KVGlobals::stringByReplacingOccurrencesString(wide, L"", L"x"), 0);
    EXPECT_EQ(wide, L"abc");
}

// The second argument is a set of characters, not a string to match, so mixed tabs, spaces and
// line breaks go together. A text made up of the set alone becomes empty.
TEST(KVGlobalsText, TrimRemovesOnlyTheOuterCharactersOfTheSet) {
    struct Case {
        std::string in, set, out;
    } cases[] = {
        {"   ", " ", ""}, {"  a b  ", " ", "a b"}, {"\t\n x \n", " \t\n", "x"}, {"xyx", "y", "xyx"}, {"", " ", ""},
    };
    for (Case& c : cases) {
        std::string text = c.in;
        KVGlobals::trim(text, c.set);
        EXPECT_EQ(text, c.out) << '"' << c.in << '"';
    }
}

// An empty piece between separators is kept, but nothing is added after a final one: "a,,b," gives
// three pieces, "," gives one empty piece and "" gives none.
TEST(KVGlobalsText, SplitGivesThePiecesBetweenSeparators) {
    using Pieces = std::vector<std::string>;
    struct Case {
        std::string in;
        Pieces out;
    } cases[] = {
        {"a,,b,", {"a", "", "b"}}, {"", {}}, {",", {""}}, {"a", {"a"}}, {",a", {"", "a"}},
    };
    for (Case& c : cases) EXPECT_EQ(KVGlobals::split(c.in, ','), c.out) << c.in;

    // This form appends to the caller's list and does not clear it first.
    Pieces list = {"kept"};
    KVGlobals::split("x;y", ';', list);
    EXPECT_EQ(list, (Pieces{"kept", "x", "y"}));
}

// Units are rounded down: 119 seconds is "1 minute" and 86399 seconds is "23 hours". The singular
// is for exactly 1, so 0 and -5 take the plural, and days are the largest unit, as 400 days shows.
TEST(KVGlobalsText, DurationsNameTheLargestUnitOnly) {
    constexpr long kMinute = 60, kHour = 3600, kDay = 86400;
    struct Case {
        long seconds;
        const char* text;
    } cases[] = {
        {59, "59 seconds"},         {1, "1 second"},           {0, "0 seconds"},
        {-5, "-5 seconds"},         {kMinute, "1 minute"},     {2 * kMinute - 1, "1 minute"},
        {2 * kMinute, "2 minutes"}, {kHour - 1, "59 minutes"}, {kHour, "1 hour"},
        {2 * kHour - 1, "1 hour"},  {kDay - 1, "23 hours"},    {kDay, "1 day"},
        {2 * kDay - 1, "1 day"},    {2 * kDay, "2 days"},      {400 * kDay, "400 days"},
    };
    for (const Case& c : cases) EXPECT_EQ(KVGlobals::getDurationString(c.seconds), c.text) << c.seconds;
}

TEST(KVGlobalsText, TimesAreWordedInLocalTime) {
    // Changing TZ must be followed by tzset() for the C library to pick up the new zone.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(KVGlobals::getFormattedTimeString(1'709'647'620), "05 Mar 2024, 02:07PM");
    EXPECT_EQ(KVGlobals::getFormattedTimeString(0), "01 Jan 1970, 12:00AM");
    // POSIX zone strings count westwards, so -9 means nine hours ahead of UTC and time 0 reads
    // 09:00AM.
    setenv("TZ", "JST-9", 1);
    tzset();
    EXPECT_EQ(KVGlobals::getFormattedTimeString(0), "01 Jan 1970, 09:00AM");
    // EXPECT failures do not end the test, so the zone is cleared even when a check above fails.
    unsetenv("TZ");
    tzset();
}

}  // namespace
