// The picture tests' check: what matches within the tolerance, what does
// not, and the files a mismatch leaves behind.

#include "GoldenPicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using engine::Color4B;
using engine::Image;
using testsupport::GoldenPicture;
using testsupport::PictureTolerance;

// Gives every test a temporary folder of its own, holding one golden picture "pic" of a single
// flat colour, 40 by 30. The tests change copies of base_ by a few pixels, so each expected count
// can be worked out by hand.
class GoldenPictureTest : public ::testing::Test {
protected:
    GoldenPictureTest() {
        // The test's name in the path keeps two tests of this fixture, run at once in separate
        // processes, from deleting each other's files.
        root_ = std::filesystem::temp_directory_path() /
                ("golden-picture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left by an earlier run under the same name would upset the checks on which
        // pictures exist.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(golden());
        // A test run that rewrites golden pictures must not rewrite these.
        if (const char* v = std::getenv("VOSK_UPDATE_GOLDEN")) saved_ = v, hadValue_ = true;
        // saved_ already holds a copy, as the pointer from getenv need not stay valid once the
        // variable is removed.
        unsetenv("VOSK_UPDATE_GOLDEN");
        base_ = Image(40, 30, {20, 40, 60, 255});
        EXPECT_TRUE(base_.writePng(golden() + "/pic.png"));
    }
    ~GoldenPictureTest() override {
        if (hadValue_) setenv("VOSK_UPDATE_GOLDEN", saved_.c_str(), 1);
        std::filesystem::remove_all(root_);
    }
    std::string golden() const { return (root_ / "golden").string(); }
    std::string output() const { return (root_ / "out").string(); }
    GoldenPicture pictures() const { return GoldenPicture(golden(), output()); }

    std::filesystem::path root_;
    std::string saved_;
    bool hadValue_ = false;
    Image base_;
};

TEST_F(GoldenPictureTest, MatchesWithinTheChannelToleranceAndThePixelCount) {
    Image frame = base_;
    // 20+8, 40-8 and 60+8: the limit itself still matches, in both directions, so these 40 pixels
    // do not count.
    for (int x = 0; x < 40; ++x) frame.setPixel(x, 0, {28, 32, 68, 255});    // off by 8: within
    for (int x = 0; x < 5; ++x) frame.setPixel(x, 5, {255, 255, 255, 255});  // 5 pixels beyond
    // Exactly 5 pixels lie beyond the channel tolerance and 5 are allowed, so the pixel limit is
    // inclusive too.
    EXPECT_TRUE(pictures().check(frame, "pic", {8, 5}));
    EXPECT_TRUE(std::filesystem::exists(output() + "/pic.png"));
    EXPECT_FALSE(std::filesystem::exists(output() + "/pic.diff.png"));
}

TEST_F(GoldenPictureTest, OneChannelPastTheToleranceOnMorePixelsFailsWithADifferencePicture) {
    Image frame = base_;
    // Only blue moves, from 60 to 69: 9 against a tolerance of 8, on six pixels where five may
    // differ.
    for (int x = 0; x < 6; ++x) frame.setPixel(x, 5, {20, 40, 69, 255});
    const ::testing::AssertionResult r = pictures().check(frame, "pic", {8, 5});
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("6 pixels differ"), std::string::npos) << r.message();
    Image marks;
    ASSERT_TRUE(Image::loadPng(output() + "/pic.diff.png", marks));
    EXPECT_EQ(marks.pixel(0, 5), (Color4B{255, 0, 0, 255}));
    EXPECT_NE(marks.pixel(0, 6), (Color4B{255, 0, 0, 255}));
    Image actual;
    ASSERT_TRUE(Image::loadPng(output() + "/pic.png", actual));
    EXPECT_EQ(actual.pixel(0, 5), (Color4B{20, 40, 69, 255}));
    // The next passing check takes the stale difference picture away.
    EXPECT_TRUE(pictures().check(base_, "pic"));
    EXPECT_FALSE(std::filesystem::exists(output() + "/pic.diff.png"));
}

TEST_F(GoldenPictureTest, AnotherSizeOrNoGoldenPictureFails) {
    // The tolerance would let any pixels through, so the one extra row alone must fail the check.
    EXPECT_FALSE(pictures().check(Image(40, 31, {20, 40, 60, 255}), "pic", {255, 100000}));
    const ::testing::AssertionResult none = pictures().check(base_, "unknown");
    EXPECT_FALSE(none);
    EXPECT_NE(std::string(none.message()).find("scripts/update-golden"), std::string::npos);
}

TEST_F(GoldenPictureTest, UpdatingRewritesOnlyWhatNoLongerMatches) {
    setenv("VOSK_UPDATE_GOLDEN", "1", 1);
    Image close = base_;
    // Red is 2 off, within the default tolerance of 8, so the golden file must keep its 20.
    close.setPixel(0, 0, {22, 40, 60, 255});
    EXPECT_TRUE(pictures().check(close, "pic"));
    Image kept;
    ASSERT_TRUE(Image::loadPng(golden() + "/pic.png", kept));
    EXPECT_EQ(kept.pixel(0, 0), (Color4B{20, 40, 60, 255}));

    const Image changed(40, 30, {200, 0, 0, 255});
    EXPECT_TRUE(pictures().check(changed, "pic"));
    EXPECT_TRUE(pictures().check(changed, "new"));
    unsetenv("VOSK_UPDATE_GOLDEN");
    // With the variable gone the checks compare again, so these pass only if both files were
    // really written above.
    EXPECT_TRUE(pictures().check(changed, "pic"));
    EXPECT_TRUE(pictures().check(changed, "new"));
    EXPECT_FALSE(pictures().check(base_, "pic"));
}

}  // namespace
