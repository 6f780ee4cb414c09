/*
 * Checks the path of a picture from PNG bytes to a cached texture. The image tests work on pixels
 * and raw bytes, without a harness. The cache tests create a harness, since file lookup, content
 * scale and logging take part: they check that a name leads to one shared texture, that failures
 * give null and a log line, and that sweeping drops just the textures nobody holds. To make a
 * texture unused, they let go of the sprite or step a frame first, as autoreleased references
 * would still count.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ServiceTestSupport.h"
#include "VisualTestSupport.h"
#include "engine/FileUtils.h"
#include "engine/Image.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"

using namespace engine;
using engine::testing::Harness;
using visualtest::withAssets;

namespace {

TEST(Image, PngRoundTripKeepsSizeAndPixels) {
    servicetest::TempFolder dir;
    // Unequal sides and one odd pixel in the far corner would expose swapped axes or flipped rows.
    Image image(5, 3, {10, 20, 30, 255});
    image.setPixel(4, 2, {200, 100, 50, 128});
    ASSERT_TRUE(image.writePng(dir.path() + "out.png"));
    // No temporary file may stay beside the finished picture.
    EXPECT_FALSE(dir.exists("out.png.tmp"));

    Image back;
    ASSERT_TRUE(Image::loadPng(dir.path() + "out.png", back));
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.pixel(0, 0), (Color4B{10, 20, 30, 255}));
    // The half-transparent pixel must come back exactly; a round trip through premultiplied
    // colours would risk rounding it.
    EXPECT_EQ(back.pixel(4, 2), (Color4B{200, 100, 50, 128}));
}

TEST(Image, RefusesWhatIsNoPngOrClaimsAnEnormousSize) {
    std::string why;
    int w = 0, h = 0;
    std::string text = "this is not a picture at all, just text";
    EXPECT_FALSE(Image::readPngSize({reinterpret_cast<const unsigned char*>(text.data()), text.size()}, w, h, &why));
    EXPECT_NE(why.find("not a PNG"), std::string::npos);

    // A valid signature and header that claims 100000 x 1 pixels.
    unsigned char header[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                'I',  'H', 'D', 'R', 0,    1,    0x86, 0xa0, 0, 0, 0, 1};
    // The width bytes 0, 1, 0x86, 0xa0 are big-endian: 65536 + 134 x 256 + 160 = 100000. The array
    // ends after the height, so the refusal must come from the header alone, before any pixel
    // memory is needed.
    EXPECT_FALSE(Image::readPngSize(header, w, h, &why));
    EXPECT_NE(why.find("out of range"), std::string::npos);

    // A real file cut in the middle of its data decodes to nothing.
    std::vector<unsigned char> bytes =
        FileUtils::getInstance()->getDataFromFile(visualtest::assetsDir() + "button.png");
    // Makes sure that cutting 30 bytes cannot wrap the unsigned size and that the 24 bytes up to
    // the height survive.
    ASSERT_GT(bytes.size(), 60u);
    // The closing IEND chunk takes only 12 bytes, so a cut of 30 reaches into what comes before
    // it.
    bytes.resize(bytes.size() - 30);
    Image out;
    // The header is intact, so the size can still be read; only the full decode notices the cut,
    // and it must not leave a half-filled image behind.
    EXPECT_TRUE(Image::readPngSize(bytes, w, h));
    EXPECT_FALSE(Image::decodePng(bytes, out, &why));
    EXPECT_TRUE(out.empty());
}

TEST(TextureCache, SizesComeFromTheFilesAndEachFileLoadsOnce) {
    Harness h(withAssets());
    TextureCache* cache = TextureCache::sharedTextureCache();
    Texture2D* box = cache->addImage("box40x30.png");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getPixelsWide(), 40);
    EXPECT_EQ(box->getPixelsHigh(), 30);
    EXPECT_EQ(box->getContentSize(), Size(40, 30));
    EXPECT_EQ(cache->addImage("box40x30.png"), box);
    EXPECT_EQ(cache->textureForKey("box40x30.png"), box);
    EXPECT_EQ(cache->addImage("ui/icon.png")->getContentSize(), Size(16, 16));

    // The pixels are decoded only when a renderer asks for them.
    EXPECT_FALSE(box->hasPixelsLoaded());
    ASSERT_NE(box->image(), nullptr);
    EXPECT_EQ(box->image()->pixel(20, 15), (Color4B{255, 0, 0, 255}));

    // Points are pixels over the content scale factor.
    h.director().setContentScaleFactor(2);
    // The texture was loaded before the factor changed, so its size must be worked out when asked:
    // 40 / 2 by 30 / 2.
    EXPECT_EQ(box->getContentSize(), Size(20, 15));
}

TEST(TextureCache, TheLowResolutionSwitchPicksTheOtherFile) {
    Harness h(withAssets());
    FileUtils::getInstance()->setForceLowResolution(true);
    Texture2D* low = TextureCache::sharedTextureCache()->addImage("button.png");
    ASSERT_NE(low, nullptr);
    // Half of the 64 x 32 that the same name gives below with the switch off.
    EXPECT_EQ(low->getContentSize(), Size(32, 16));
    FileUtils::getInstance()->setForceLowResolution(false);
    // Keyed by the file found, so the two stay apart.
    Texture2D* high = TextureCache::sharedTextureCache()->addImage("button.png");
    ASSERT_NE(high, nullptr);
    EXPECT_NE(high, low);
    EXPECT_EQ(high->getContentSize(), Size(64, 32));
}

TEST(TextureCache, AMissingOrBrokenFileIsALoggedMissWithNoTexture) {
    servicetest::TempFolder dir;
    dir.write("broken.png", "definitely not a PNG file, only some text");
    Harness h(withAssets({.assetRoots = {}}));
    // The harness starts without asset roots; the paths are set here so that both the test assets
    // and the broken file can be found by bare name.
    FileUtils::getInstance()->setSearchPaths({visualtest::assetsDir(), dir.path()});

    EXPECT_EQ(TextureCache::sharedTextureCache()->addImage("nowhere.png"), nullptr);
    EXPECT_TRUE(h.logContains("nowhere.png"));
    EXPECT_EQ(TextureCache::sharedTextureCache()->addImage("broken.png"), nullptr);
    EXPECT_EQ(TextureCache::sharedTextureCache()->addImage("broken.png"), nullptr);
    // Two requests, one log line: the repeated failure stays quiet.
    EXPECT_EQ(h.logCount("cannot load broken.png"), 1u);

    // A sprite of a missing picture is empty rather than null.
    Sprite* sprite = Sprite::create("nowhere.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size());
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_NE(sprite->describe().find("missing"), std::string::npos);
}

TEST(TextureCache, RemovingUnusedTexturesKeepsTheOnesInUse) {
    Harness h(withAssets());
    TextureCache* cache = TextureCache::sharedTextureCache();
    // The sprite holds its texture, while frame30.png is left with the cache as its only owner.
    RefPtr<Sprite> used(Sprite::create("box40x30.png"));
    cache->addImage("frame30.png");
    h.step();  // the frame's end lets the autoreleased references go
    ASSERT_EQ(cache->count(), 2u);

    cache->removeUnusedTextures();
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_EQ(cache->textureForKey("box40x30.png"), used->getTexture());
    EXPECT_EQ(cache->textureForKey("frame30.png"), nullptr);

    used = nullptr;
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_EQ(cache->removeUnusedTexturesCount(), 2u);
}

TEST(TextureCache, PurgingCachedDataDropsUnusedTexturesAndCachedLookups) {
    servicetest::TempFolder dir;
    // The folder starts out empty and is listed first, so a file put there later takes precedence
    // over the asset of the same name.
    std::filesystem::create_directories(dir.path() + "first");
    engine::testing::HarnessOptions options;
    options.assetRoots = {dir.path() + "first", visualtest::assetsDir()};
    Harness h(options);
    TextureCache* cache = TextureCache::sharedTextureCache();
    FileUtils* files = FileUtils::getInstance();
    EXPECT_EQ(cache->removeUnusedTexturesCount(), 0u) << "each harness starts counting afresh";
    RefPtr<Sprite> used(Sprite::create("box40x30.png"));
    cache->addImage("frame30.png");
    h.step();
    // This lookup is remembered. The copy made next would go unnoticed until the purge clears the
    // remembered path, which the last check shows.
    EXPECT_EQ(files->fullPathForFilename("button.png"), visualtest::assetsDir() + "button.png");
    std::filesystem::copy_file(visualtest::assetsDir() + "button.png", dir.path() + "first/button.png");

    h.director().purgeCachedData();
    // The purge sweeps textures as well: the sprite's stays and frame30.png goes.
    EXPECT_EQ(cache->names(), std::vector<std::string>{"box40x30.png"});
    EXPECT_EQ(cache->removeUnusedTexturesCount(), 1u);
    EXPECT_EQ(files->fullPathForFilename("button.png"), dir.path() + "first/button.png");
}

}  // namespace
