/*
 * Checks text labels from the choice of a font file to the painted pixels. The tests follow a text
 * through font lookup, line breaking, sizing and painting, and through the shared cache that lets
 * labels with the same short text hold one texture. Sizes are mostly compared as ratios and bounds
 * rather than exact glyph widths, so the checks do not hang on the metrics of one font. Labels are
 * created after the harness, whose director also purges the cache.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/Director.h"
#include "engine/Font.h"
#include "engine/LabelTextureCache.h"
#include "engine/LabelTTF.h"
#include "engine/Texture2D.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

const char* kFont = "nextel.ttf";

TEST(Font, TheGamesFontsMapToDejaVuFilesThatExist) {
    Harness h;
    // The names come with and without a file extension, and one of them is unknown; it too must
    // lead to a file that exists.
    for (const char* name : {"nextel.ttf", "8-BIT WONDER.ttf", "Rotis SemiSans Bold 65", "Helvetica", "unknown.ttf"}) {
        std::string file = Font::fileForFontName(name);
        EXPECT_NE(file.find("/dejavu/DejaVu"), std::string::npos) << name;
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
    // The loop above would also pass if every name led to the same file, so these checks keep the
    // fonts apart.
    EXPECT_NE(Font::fileForFontName("nextel.ttf"), Font::fileForFontName("8-BIT WONDER.ttf"));
    EXPECT_NE(Font::fileForFontName("nextel.ttf"), Font::fileForFontName("Rotis SemiSans Bold 65"));
}

TEST(LabelTTF, SizeGrowsWithTheTextAndTheFont) {
    Harness h;
    LabelTTF* shortLabel = LabelTTF::create("Go", kFont, 14);
    LabelTTF* longLabel = LabelTTF::create("Go to the campaign map", kFont, 14);
    LabelTTF* bigLabel = LabelTTF::create("Go", kFont, 28);
    EXPECT_GT(shortLabel->getContentSize().width, 0);
    EXPECT_GT(longLabel->getContentSize().width, 3 * shortLabel->getContentSize().width);
    // Both labels are one line in the same font, so the length of the text must not change the
    // height.
    EXPECT_EQ(longLabel->getContentSize().height, shortLabel->getContentSize().height);
    // Twice the font size gives about twice the box; the factor 1.8 leaves room for rounding.
    EXPECT_GT(bigLabel->getContentSize().width, 1.8f * shortLabel->getContentSize().width);
    EXPECT_GT(bigLabel->getContentSize().height, 1.8f * shortLabel->getContentSize().height);
    // One line is about the font's size high.
    EXPECT_GT(shortLabel->getContentSize().height, 14);
    EXPECT_LT(shortLabel->getContentSize().height, 14 * 1.5f);
}

TEST(LabelTTF, AHugeFontSizeIsCappedAndTheTextureStaysBounded) {
    Harness h;
    LabelTTF* label = LabelTTF::create("W", kFont, 1e9f);
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->getFontSize(), 1024);
    // The cap has to hold on this way in as well as in create. The texture checked below is the
    // one for this second size.
    label->setFontSize(1e12f);
    EXPECT_LE(label->getFontSize(), 1024);
    ASSERT_NE(label->getTexture(), nullptr);
    EXPECT_LE(label->getTexture()->getPixelsWide(), Image::kMaxSide);
    EXPECT_LE(label->getTexture()->getPixelsHigh(), Image::kMaxSide);
}

TEST(LabelTTF, WrapsAtSpacesWhenWiderThanItsWidth) {
    Harness h;
    const std::string text = "Ready for battle commander";
    LabelTTF* one = LabelTTF::create(text, kFont, 14);
    float full = one->getContentSize().width;
    float line = one->getContentSize().height;

    // At 60 % of its full width the text no longer fits on one line but fits on two. A height of 0
    // leaves the height to the lines.
    LabelTTF* wrapped = LabelTTF::create(text, kFont, 14, Size(full * 0.6f, 0), kTextAlignmentCenter);
    EXPECT_EQ(wrapped->getLineCount(), 2u);
    // The content takes the box's width exactly, even though the lines in it may be shorter.
    EXPECT_EQ(wrapped->getContentSize().width, full * 0.6f);
    // The sum of the lines is rounded up, not each line: a line height of 16.3 would give 33 for
    // two lines, not 34.
    EXPECT_FLOAT_EQ(wrapped->getContentSize().height, std::ceil(2 * wrapped->getLayout().lineHeight));
    for (float w : wrapped->getLayout().lineWidths) EXPECT_LE(w, full * 0.6f);

    // Wide enough: one line, and the box's width.
    LabelTTF* roomy = LabelTTF::create(text, kFont, 14, Size(full + 10, 0), kTextAlignmentLeft);
    EXPECT_EQ(roomy->getLineCount(), 1u);
    EXPECT_EQ(roomy->getContentSize(), Size(full + 10, line));

    // Newlines break too; a word wider than the box is cut between letters.
    EXPECT_EQ(LabelTTF::create("one\ntwo", kFont, 14)->getLineCount(), 2u);
    LabelTTF* narrow = LabelTTF::create("Unbreakable", kFont, 14, Size(20, 0), kTextAlignmentLeft);
    // The word has no space to break at, so it is split wherever the next letter would pass 20
    // points.
    EXPECT_GT(narrow->getLineCount(), 2u);
    for (float w : narrow->getLayout().lineWidths) EXPECT_LE(w, 20.0f);

    // Both dimensions: the box, whatever the text.
    LabelTTF* boxed =
        LabelTTF::create(text, kFont, 14, Size(50, 100), kTextAlignmentLeft, kVerticalTextAlignmentCenter);
    EXPECT_EQ(boxed->getContentSize(), Size(50, 100));
}

TEST(LabelTTF, AnEmptyTextHasNoTexture) {
    Harness h;
    LabelTTF* label = LabelTTF::create("", kFont, 14);
    // No text means a null texture, so code that reads the texture has to test for it first.
    EXPECT_EQ(label->getTexture(), nullptr);
    EXPECT_EQ(label->getContentSize(), Size());
    label->setString("Ten");
    ASSERT_NE(label->getTexture(), nullptr);
    EXPECT_GT(label->getContentSize().width, 0);
    // Going back to an empty text must also drop the texture drawn for the previous one.
    label->setString("");
    EXPECT_EQ(label->getTexture(), nullptr);
    // A label with a fixed box keeps the size of that box even when there is nothing to draw.
    EXPECT_EQ(LabelTTF::create("", kFont, 14, Size(80, 20), kTextAlignmentLeft)->getContentSize(), Size(80, 20));
}

// A short text drawn once is shared by the labels that show it again, in the
// same font, size and box, until the purge; anything that changes its pixels
// gets a texture of its own, and long texts are not kept.
TEST(LabelTTF, ShortTextsAreDrawnOnceUntilThePurge) {
    Harness h;
    LabelTTF* first = LabelTTF::create("12", kFont, 20);
    LabelTTF* again = LabelTTF::create("", kFont, 20);
    // This label gets its text through setString, which must find the same cache entry that create
    // made.
    again->setString("12");
    ASSERT_NE(first->getTexture(), nullptr);
    EXPECT_EQ(again->getTexture(), first->getTexture());
    // The size and the line count must come with a cached texture, since this label did not draw
    // the text itself.
    EXPECT_EQ(again->getContentSize(), first->getContentSize());
    EXPECT_EQ(again->getLineCount(), first->getLineCount());

    struct Case {
        const char* what;
        LabelTTF* label;
    } others[] = {
        {"another text", LabelTTF::create("13", kFont, 20)},
        {"another size", LabelTTF::create("12", kFont, 21)},
        {"another font", LabelTTF::create("12", "8-BIT WONDER.ttf", 20)},
        {"a box", LabelTTF::create("12", kFont, 20, Size(40, 30), kTextAlignmentCenter)},
        {"another alignment", LabelTTF::create("12", kFont, 20, Size(40, 30), kTextAlignmentLeft)},
        {"another vertical alignment",
         LabelTTF::create("12", kFont, 20, Size(40, 30), kTextAlignmentLeft, kVerticalTextAlignmentBottom)},
    };
    for (const Case& c : others) EXPECT_NE(c.label->getTexture(), first->getTexture()) << c.what;
    // The boxed labels already differ from the first label by their box, so only comparing them
    // with each other shows that alignment counts. By their order in the table, entries 3 and 4
    // differ in the horizontal alignment, and 4 and 5 in the vertical one.
    EXPECT_NE(others[3].label->getTexture(), others[4].label->getTexture());
    EXPECT_NE(others[4].label->getTexture(), others[5].label->getTexture());

    // One character over the limit gives the shortest text that must not be kept.
    const std::string longText(LabelTextureCache::kMaxTextLength + 1, 'x');
    const std::size_t kept = LabelTextureCache::sharedLabelTextureCache()->size();
    LabelTTF* longOne = LabelTTF::create(longText, kFont, 10);
    EXPECT_NE(LabelTTF::create(longText, kFont, 10)->getTexture(), longOne->getTexture());
    // The count was taken before both long labels were made, so an unchanged value means that
    // neither was added.
    EXPECT_EQ(LabelTextureCache::sharedLabelTextureCache()->size(), kept);

    // The director's purge reaches the label cache too.
    h.director().purgeCachedData();
    EXPECT_EQ(LabelTextureCache::sharedLabelTextureCache()->size(), 0u);
    // The first label still holds its old texture, so that address cannot have been reused, and a
    // different pointer means that the text was drawn anew.
    EXPECT_NE(LabelTTF::create("12", kFont, 20)->getTexture(), first->getTexture());
    EXPECT_EQ(first->getTexture()->getPixelsWide(), again->getTexture()->getPixelsWide()) << "still drawn";
}

TEST(LabelTTF, BrokenUtf8IsMeasuredNotTrustedAndTheDumpShowsTheText) {
    Harness h;
    // The bytes E2 82 begin a three-byte character whose last byte is absent, and FF never occurs
    // in UTF-8. The label must still measure and paint such a text.
    LabelTTF* label = LabelTTF::create(std::string("ok \xE2\x82 \xFF end", 10), kFont, 12);
    EXPECT_GT(label->getContentSize().width, 0);
    ASSERT_NE(label->getTexture(), nullptr);
    EXPECT_NE(label->getTexture()->image(), nullptr);

    LabelTTF* named = LabelTTF::create("Round 3", kFont, 12);
    named->setColor({80, 40, 0});
    EXPECT_NE(named->describe().find("text=\"Round 3\" font=\"nextel.ttf\" 12 color=(80,40,0)"), std::string::npos)
        << named->describe();
}

TEST(LabelTTF, GlyphsArePaintedWhereTheAlignmentPutsThem) {
    Harness h;
    // Finds the first and last column that hold a clearly opaque pixel. The alpha limit of 128
    // leaves out the faint edges of the glyphs. A picture without ink would give its width and -1.
    auto inkColumns = [](LabelTTF* label) {
        const Image* image = label->getTexture()->image();
        int first = image->width, last = -1;
        for (int x = 0; x < image->width; ++x)
            for (int y = 0; y < image->height; ++y)
                if (image->pixel(x, y).a > 128) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::pair{first, last};
    };
    auto left = inkColumns(LabelTTF::create("II", kFont, 20, Size(200, 0), kTextAlignmentLeft));
    auto right = inkColumns(LabelTTF::create("II", kFont, 20, Size(200, 0), kTextAlignmentRight));
    auto middle = inkColumns(LabelTTF::create("II", kFont, 20, Size(200, 0), kTextAlignmentCenter));
    // Two narrow letters fill only a small part of the 200-wide box, so the ink ends before column
    // 40 on the left, starts after 160 on the right, and stays within 30 columns of the middle,
    // 100, when centred.
    EXPECT_LT(left.second, 40);
    EXPECT_GT(right.first, 160);
    EXPECT_GT(middle.first, 70);
    EXPECT_LT(middle.second, 130);
}

}  // namespace
