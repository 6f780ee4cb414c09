#include <gtest/gtest.h>

#include "VisualTestSupport.h"
#include "engine/Scale9Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/TextureCache.h"

using namespace engine;
using engine::testing::Harness;
using visualtest::withAssets;

namespace {

std::vector<Rect> destinations(const Scale9Sprite* s) {
    std::vector<Rect> out;
    for (const TexturedQuad& q : s->slices()) out.push_back(q.rect);
    return out;
}

TEST(Scale9Sprite, CornersKeepTheirSizeAtThePreferredSize) {
    Harness h(withAssets());
    // frame30.png is 30 x 30; caps of 10 all round.
    Scale9Sprite* s = Scale9Sprite::create("frame30.png", Rect(), Rect(10, 10, 10, 10));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getOriginalSize(), Size(30, 30));
    EXPECT_EQ(s->getContentSize(), Size(30, 30));
    s->setPreferredSize({100, 50});
    EXPECT_EQ(s->getContentSize(), Size(100, 50));
    EXPECT_EQ(destinations(s), (std::vector<Rect>{
                                   {0, 0, 10, 10},
                                   {10, 0, 80, 10},
                                   {90, 0, 10, 10},  // bottom row
                                   {0, 10, 10, 30},
                                   {10, 10, 80, 30},
                                   {90, 10, 10, 30},  // middle
                                   {0, 40, 10, 10},
                                   {10, 40, 80, 10},
                                   {90, 40, 10, 10},  // top
                               }));
    // Texture parts: the bottom-left slice shows the picture's bottom-left corner.
    std::vector<TexturedQuad> slices = s->slices();
    EXPECT_EQ(slices[0].texRect, Rect(0, 20, 10, 10));
    EXPECT_EQ(slices[4].texRect, Rect(10, 10, 10, 10));
    EXPECT_EQ(slices[8].texRect, Rect(20, 0, 10, 10));
}

TEST(Scale9Sprite, UnevenInsetsAndTheDefaultThirds) {
    Harness h(withAssets());
    Scale9Sprite* uneven = Scale9Sprite::create("frame30.png", Rect(), Rect(4, 6, 20, 12));  // right 6, bottom 12
    uneven->setPreferredSize({60, 40});
    std::vector<Rect> d = destinations(uneven);
    ASSERT_EQ(d.size(), 9u);
    EXPECT_EQ(d[0], Rect(0, 0, 4, 12));    // bottom-left: left cap by bottom cap
    EXPECT_EQ(d[4], Rect(4, 12, 50, 22));  // centre
    EXPECT_EQ(d[8], Rect(54, 34, 6, 6));   // top-right: right cap by top cap

    Scale9Sprite* thirds = Scale9Sprite::create("frame30.png");
    thirds->setPreferredSize({90, 90});
    EXPECT_EQ(destinations(thirds)[4], Rect(10, 10, 70, 70));
}

TEST(Scale9Sprite, SmallerThanItsCapsShrinksTheCapsAndDropsTheCentre) {
    Harness h(withAssets());
    Scale9Sprite* s = Scale9Sprite::create("frame30.png", Rect(), Rect(10, 10, 10, 10));
    s->setPreferredSize({10, 40});
    std::vector<Rect> d = destinations(s);
    // Columns: 5 + 0 + 5; rows: 10 + 20 + 10. The empty centre column is left out.
    ASSERT_EQ(d.size(), 6u);
    EXPECT_EQ(d[0], Rect(0, 0, 5, 10));
    EXPECT_EQ(d[1], Rect(5, 0, 5, 10));
    EXPECT_EQ(d[3], Rect(5, 10, 5, 20));
    s->setPreferredSize({-5, -5});
    EXPECT_EQ(s->getContentSize(), Size());
    EXPECT_TRUE(s->slices().empty());
}

TEST(Scale9Sprite, ARotatedFrameIsCutInItsTurnedPicture) {
    Harness h(withAssets());
    // A 30 x 20 picture stored turned: 20 wide and 30 tall at (100, 50).
    Texture2D* sheet = TextureCache::sharedTextureCache()->addImage("TestSheet.png");
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(sheet, Rect(100, 50, 30, 20), true, Point(), Size(30, 20)), Rect(10, 5, 10, 10));
    EXPECT_EQ(s->getContentSize(), Size(30, 20));
    std::vector<TexturedQuad> slices = s->slices();
    ASSERT_EQ(slices.size(), 9u);
    // The picture's top-left corner (10 x 5) is stored at the top right of the area.
    const TexturedQuad& topLeft = slices[6];
    EXPECT_TRUE(topLeft.rotated);
    EXPECT_EQ(topLeft.texRect, Rect(115, 50, 10, 5));
    // Where the renderer samples the slice's top-left corner: the stored area's top-right.
    Point corner = texturePointAt(topLeft, 0, 1);
    EXPECT_EQ(corner, Point(120, 50));
}

TEST(Scale9Sprite, AMissingPictureGivesAnEmptyOne) {
    Harness h(withAssets());
    Scale9Sprite* s = Scale9Sprite::create("nowhere.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size());
    EXPECT_TRUE(s->slices().empty());
    EXPECT_NE(s->describe().find("missing"), std::string::npos);
}

}  // namespace
