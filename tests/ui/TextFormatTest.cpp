// Localized texts are filled only when their fields match the arguments.
#include <gtest/gtest.h>

#include <string>

#include "engine/testing/Harness.h"
#include "ui/TextFormat.h"

namespace {

// The result has one letter per argument the text consumes, and %% consumes none. Flags, width and
// precision leave no trace: %05.2f gives f, %+i gives d like %d, %ld gives l and %x gives u.
TEST(TextFormat, NamesTheFieldsOfAText) {
    struct Case {
        const char* text;
        const char* fields;  // null: unusable
    } cases[] = {
        {"plain", ""},
        {"100%% sure", ""},
        {"%d of %s", "ds"},
        {"%-5d|%05.2f|%+i|%ld|%x|%c", "dfdluc"},
        {"%s%%%s", "ss"},
        {"%n", nullptr},
        {"%p", nullptr},
        {"%*d", nullptr},
        {"%.*s", nullptr},
        {"%1$s", nullptr},
        {"%ls", nullptr},
        {"%lld", nullptr},
        {"ends in %", nullptr},
        {"%5", nullptr},
    };
    for (const Case& c : cases) {
        const auto fields = TextFormat::fields(c.text);
        if (c.fields) {
            ASSERT_TRUE(fields.has_value()) << c.text;
            EXPECT_EQ(*fields, c.fields) << c.text;
        } else {
            EXPECT_FALSE(fields.has_value()) << c.text;
        }
    }
}

// The third argument names the fields that the passed values can fill. A text with other fields,
// even the same ones in another order, comes back unformatted, so no value is read as the wrong
// type.
TEST(TextFormat, FillsAMatchingTextAndShowsAnyOtherAsItStands) {
    engine::testing::Harness harness;
    EXPECT_EQ(TextFormat::format("Test", "%d of %s", "ds", 3, "five"), "3 of five");
    EXPECT_EQ(TextFormat::format("Test", "", "", 0), "");
    EXPECT_FALSE(harness.logContains("Test"));

    for (const char* text : {"%s of %d", "%d", "%d %d %d", "%n"}) {
        EXPECT_EQ(TextFormat::format("Test", text, "ds", 3, "five"), text);
        EXPECT_TRUE(harness.logContains(std::string("Test: text \"") + text));
        // Without this the line logged for one text could satisfy the check for the next.
        harness.clearLog();
    }
}

TEST(TextFormat, CutsNeverInsideAUtf8Sequence) {
    const std::string name = "a\xC3\xA9\xE2\x82\xAC!";  // a, e acute (2 bytes), euro (3 bytes), !
    EXPECT_EQ(TextFormat::cutUtf8(name, 100), name);
    EXPECT_EQ(TextFormat::cutUtf8(name, 7), name);
    EXPECT_EQ(TextFormat::cutUtf8(name, 6), "a\xC3\xA9\xE2\x82\xAC");
    // Five bytes would end inside the euro, which takes bytes 4 to 6, so the cut falls back to 3
    // bytes.
    EXPECT_EQ(TextFormat::cutUtf8(name, 5), "a\xC3\xA9");
    EXPECT_EQ(TextFormat::cutUtf8(name, 4), "a\xC3\xA9");
    EXPECT_EQ(TextFormat::cutUtf8(name, 2), "a");
    EXPECT_EQ(TextFormat::cutUtf8(name, 0), "");
}

}  // namespace
