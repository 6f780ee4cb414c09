/*
 * Checks that cutUtf8 limits a text by bytes yet drops a character whole: the euro ends at byte 6,
 * so limits 4 and 5 both keep three bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/TextUtils.h"

namespace {

TEST(TextUtils, CutsNeverInsideAUtf8Sequence) {
    const std::string name = "a\xC3\xA9\xE2\x82\xAC!";  // a, e acute (2 bytes), euro (3 bytes), !
    EXPECT_EQ(cutUtf8(name, 100), name);
    EXPECT_EQ(cutUtf8(name, 7), name);
    EXPECT_EQ(cutUtf8(name, 6), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(cutUtf8(name, 5), "a\xC3\xA9");
    EXPECT_EQ(cutUtf8(name, 4), "a\xC3\xA9");
    EXPECT_EQ(cutUtf8(name, 2), "a");
    EXPECT_EQ(cutUtf8(name, 0), "");
}

}  // namespace
