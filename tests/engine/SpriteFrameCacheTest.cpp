/*
 * Checks how sprite sheets turn into named frames in the shared cache, and how they leave it
 * again. A test creates a harness, loads a sheet either from the test assets or from a plist
 * written to a temporary folder, then looks frames up by name and compares their geometry, texture
 * and log lines. The written sheets name no texture themselves, so the tests pass one along when
 * loading them. The last test follows a texture from its sheet to the sprite that keeps it alive.
 */
#include <gtest/gtest.h>

#include "ServiceTestSupport.h"
#include "VisualTestSupport.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"

using namespace engine;
using engine::testing::Harness;
using visualtest::withAssets;

namespace {

// Wraps frame entries in the smallest sheet the tests need. The entries are pasted in as raw XML,
// so a caller must pass complete key and value pairs; the format number tells the reader which
// keys to expect in them.
std::string plist(const std::string& frames, int format) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>frames</key><dict>" +
           frames + "</dict><key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
           "</integer></dict></dict></plist>";
}

SpriteFrameCache& frames() { return *SpriteFrameCache::sharedSpriteFrameCache(); }

TEST(SpriteFrameCache, ASheetGivesFramesOfItsTextureWithTheirSizes) {
    Harness h(withAssets());
    frames().addSpriteFramesWithFile("TestSheet.plist");
    EXPECT_TRUE(frames().isSheetLoaded("TestSheet.plist"));
    EXPECT_EQ(frames().count(), 4u);
    SpriteFrame* walk2 = frames().spriteFrameByName("walk2.png");
    ASSERT_NE(walk2, nullptr);
    EXPECT_EQ(walk2->getRect().size, Size(22, 24));
    EXPECT_EQ(walk2->getOriginalSize(), Size(22, 24));
    EXPECT_FALSE(walk2->isRotated());
    ASSERT_NE(walk2->getTexture(), nullptr);
    EXPECT_EQ(walk2->getTexture()->getName(), "TestSheet.png");
    EXPECT_EQ(frames().spriteFrameByName("tile.png")->getTexture(), walk2->getTexture());

    // A sheet loads once.
    frames().addSpriteFramesWithFile("TestSheet.plist");
    EXPECT_EQ(frames().count(), 4u);
    // The same pointer shows that the second load did not replace the frames either.
    EXPECT_EQ(frames().spriteFrameByName("walk2.png"), walk2);
}

TEST(SpriteFrameCache, ReadsTrimmedRotatedAndAliasedFramesOfEachFormat) {
    servicetest::TempFolder dir;
    dir.write("v3.plist", plist("<key>rot.png</key><dict>"
                                "<key>textureRect</key><string>{{68,2},{24,20}}</string>"
                                "<key>textureRotated</key><true/>"
                                "<key>spriteOffset</key><string>{0,0}</string>"
                                "<key>spriteSourceSize</key><string>{24,20}</string>"
                                "<key>aliases</key><array><string>turned.png</string></array></dict>",
                                3));
    // Format 0 spells the geometry out in separate numbers. The original height is given as -40 on
    // purpose: the sign must be dropped there but kept in the offset, giving 80 x 40 and (3, -2).
    dir.write("v0.plist", plist("<key>old.png</key><dict><key>x</key><real>2</real><key>y</key><real>2</real>"
                                "<key>width</key><real>64</real><key>height</key><real>32</real>"
                                "<key>offsetX</key><real>3</real><key>offsetY</key><real>-2</real>"
                                "<key>originalWidth</key><real>80</real><key>originalHeight</key><real>-40</real>"
                                "</dict>",
                                0));
    Harness h(withAssets());
    frames().addSpriteFramesWithFile(dir.path() + "v3.plist", "TestSheet.png");
    frames().addSpriteFramesWithFile(dir.path() + "v0.plist", "TestSheet.png");

    SpriteFrame* rot = frames().spriteFrameByName("rot.png");
    ASSERT_NE(rot, nullptr);
    EXPECT_TRUE(rot->isRotated());
    // The rect keeps the 24 x 20 written in the sheet; the rotation flag does not swap width and
    // height.
    EXPECT_EQ(rot->getRect(), Rect(68, 2, 24, 20));
    // An alias leads to the very same frame object, not to a copy.
    EXPECT_EQ(frames().spriteFrameByName("turned.png"), rot);

    SpriteFrame* old = frames().spriteFrameByName("old.png");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getOffset(), Point(3, -2));
    EXPECT_EQ(old->getOriginalSize(), Size(80, 40));
}

TEST(SpriteFrameCache, AMalformedFrameIsSkippedAndTheRestLoad) {
    servicetest::TempFolder dir;
    // One good entry among four bad ones: a size with one number missing, a negative width, a
    // width far beyond any texture, and a string where a dictionary belongs. Each bad one must be
    // dropped by itself, with a log line that names it.
    dir.write("bad.plist", plist("<key>good.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string></dict>"
                                 "<key>short.png</key><dict><key>frame</key><string>{{0,0},{4}}</string></dict>"
                                 "<key>negative.png</key><dict><key>frame</key><string>{{0,0},{-4,4}}</string></dict>"
                                 "<key>huge.png</key><dict><key>frame</key><string>{{0,0},{1e30,4}}</string></dict>"
                                 "<key>text.png</key><string>not a dictionary</string>",
                                 2));
    // Cut off before its tags close, so the whole sheet fails rather than a single entry.
    dir.write("broken.plist", "<plist><dict><key>frames</key>");
    Harness h(withAssets());
    frames().addSpriteFramesWithFile(dir.path() + "bad.plist", "TestSheet.png");
    EXPECT_NE(frames().spriteFrameByName("good.png"), nullptr);
    for (const char* name : {"short.png", "negative.png", "huge.png", "text.png"}) {
        EXPECT_FALSE(frames().hasSpriteFrame(name)) << name;
        EXPECT_TRUE(h.logContains(std::string(name) + " is malformed")) << name;
    }

    frames().addSpriteFramesWithFile(dir.path() + "broken.plist");
    EXPECT_TRUE(h.logContains("cannot read the sprite sheet"));
    // A failed sheet must not count as loaded, or a later attempt would be taken for a repeat.
    EXPECT_FALSE(frames().isSheetLoaded(dir.path() + "broken.plist"));

    // A missing frame is a logged miss, once per name.
    EXPECT_EQ(frames().spriteFrameByName("absent.png"), nullptr);
    EXPECT_EQ(frames().spriteFrameByName("absent.png"), nullptr);
    EXPECT_EQ(h.logCount("no sprite frame named absent.png"), 1u);
}

TEST(SpriteFrameCache, RemovingASheetLetsItsTextureGoWhenNothingElseUsesIt) {
    Harness h(withAssets());
    frames().addSpriteFramesWithFile("TestSheet.plist");
    // Held by a RefPtr because the sprite has no parent; through its frame it also holds the
    // sheet's texture.
    RefPtr<Sprite> sprite(Sprite::createWithSpriteFrameName("tile.png"));
    // Ending a frame empties the autorelease pool, so that leftover references do not make the
    // texture look used.
    h.step();
    frames().removeSpriteFramesFromFile("TestSheet.plist");
    EXPECT_EQ(frames().count(), 0u);
    EXPECT_FALSE(frames().isSheetLoaded("TestSheet.plist"));

    TextureCache::sharedTextureCache()->removeUnusedTextures();
    EXPECT_NE(TextureCache::sharedTextureCache()->textureForKey("TestSheet.png"), nullptr) << "the sprite uses it";
    // Dropping the sprite removes the last user, so the same sweep that kept the texture a moment
    // ago now lets it go.
    sprite = nullptr;
    TextureCache::sharedTextureCache()->removeUnusedTextures();
    EXPECT_EQ(TextureCache::sharedTextureCache()->textureForKey("TestSheet.png"), nullptr);

    // Loaded again after the removal.
    frames().addSpriteFramesWithFile("TestSheet.plist");
    // The removal also cleared the sheet's loaded mark; otherwise this load would be skipped and
    // the count would stay 0.
    EXPECT_EQ(frames().count(), 4u);
}

}  // namespace
