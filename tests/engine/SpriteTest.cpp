/*
 * Checks what a sprite shows and what it hands to the renderer. The fixture loads one sprite sheet
 * for its tests, which build sprites from files, from frame names or from hand-made frames and
 * then read sizes and offsets back. Drawing is tested through a recorded frame, whose single
 * command must carry the sprite's state. The last test compares the harness's text dump of a scene
 * with exact lines, so a change to the dump's format shows up here.
 */
#include <gtest/gtest.h>

#include "VisualTestSupport.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"

using namespace engine;
using engine::testing::Harness;
using visualtest::withAssets;

namespace {

class SpriteTest : public ::testing::Test {
protected:
    // The harness has to exist before the sheet is loaded, because it brings the asset settings
    // with which the sheet is found.
    SpriteTest() : h(withAssets()) {
        SpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("TestSheet.plist");
    }

    // Runs a scene holding the node and records one frame.
    const DrawCommand& drawOnce(Node* node) {
        Scene* scene = Scene::create();
        scene->addChild(node);
        // Recording starts before the scene runs, so that the frame drawn by runScene is captured.
        h.startRecording();
        h.runScene(scene);
        const auto& commands = h.recording()->commands();
        EXPECT_EQ(commands.size(), 1u);
        // The result refers into the harness's recording and is not a copy.
        return commands.front();
    }

    Harness h;
};

TEST_F(SpriteTest, ContentSizesComeFromFilesAndFrames) {
    Sprite* file = Sprite::create("box40x30.png");
    EXPECT_EQ(file->getContentSize(), Size(40, 30));
    EXPECT_EQ(file->getAnchorPoint(), Point(0.5f, 0.5f));
    // With a rect given, the size is that of the rect, not of the 40 x 30 file.
    EXPECT_EQ(Sprite::create("box40x30.png", Rect(4, 4, 10, 6))->getContentSize(), Size(10, 6));
    Sprite* frame = Sprite::createWithSpriteFrameName("walk3.png");
    EXPECT_EQ(frame->getContentSize(), Size(18, 24));
    EXPECT_EQ(frame->getImageName(), "walk3.png");

    // A trimmed frame keeps its untrimmed size and sits off centre.
    Texture2D* sheet = TextureCache::sharedTextureCache()->addImage("TestSheet.png");
    SpriteFrame* trimmed = SpriteFrame::createWithTexture(sheet, Rect(2, 2, 64, 32), false, Point(3, -2), Size(80, 40));
    Sprite* t = Sprite::createWithSpriteFrame(trimmed);
    EXPECT_EQ(t->getContentSize(), Size(80, 40));
    // The 64 x 32 picture is centred in 80 x 40 and then moved by the offset: (80 - 64) / 2 + 3 =
    // 11 and (40 - 32) / 2 - 2 = 2.
    EXPECT_EQ(t->getOffsetPosition(), Point(11, 2));
    t->setFlipX(true);
    // Flipping mirrors the horizontal offset, so x becomes 8 - 3 = 5 while y stays 2.
    EXPECT_EQ(t->getOffsetPosition(), Point(5, 2));

    // A missing frame: an empty sprite, logged.
    Sprite* none = Sprite::createWithSpriteFrameName("nothing.png");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getContentSize(), Size());
    EXPECT_TRUE(h.logContains("no sprite frame named nothing.png"));
}

TEST_F(SpriteTest, SwappingTheFrameOrTextureChangesWhatItShows) {
    Sprite* s = Sprite::createWithSpriteFrameName("walk1.png");
    SpriteFrame* walk2 = SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("walk2.png");
    EXPECT_FALSE(s->isFrameDisplayed(walk2));
    s->setDisplayFrame(walk2);
    EXPECT_TRUE(s->isFrameDisplayed(walk2));
    EXPECT_EQ(s->getContentSize(), Size(22, 24));
    EXPECT_EQ(s->getImageName(), "walk2.png");

    SpriteFrame* now = s->displayFrame();
    // Compared by rect and texture, since the sprite need not return the same frame object it was
    // given.
    EXPECT_EQ(now->getRect(), walk2->getRect());
    EXPECT_EQ(now->getTexture(), walk2->getTexture());

    Texture2D* box = TextureCache::sharedTextureCache()->addImage("box40x30.png");
    s->setTexture(box);
    // The content size follows the rect, so the rect is set to the whole new picture along with
    // the texture.
    s->setTextureRect(Rect(Point(), box->getContentSize()));
    EXPECT_EQ(s->getTexture(), box);
    EXPECT_EQ(s->getContentSize(), Size(40, 30));
}

TEST_F(SpriteTest, ADrawCarriesTransformColourOpacityBlendAndFlips) {
    Sprite* s = Sprite::createWithSpriteFrameName("walk2.png");
    s->setPosition(100, 50);
    s->setScale(2);
    s->setColor({255, 128, 0});
    s->setOpacity(100);
    s->setFlipY(true);
    s->setBlendFunc(BlendFunc::additive());
    const DrawCommand& c = drawOnce(s);
    EXPECT_EQ(c.kind, DrawCommand::Kind::TexturedQuad);
    EXPECT_EQ(c.texture, "TestSheet.png");
    EXPECT_EQ(c.texRect.size, Size(22, 24));
    // The opacity arrives as alpha and the colour channels stay unmultiplied.
    EXPECT_EQ(c.color, (Color4B{255, 128, 0, 100}));
    EXPECT_TRUE(c.flipY);
    EXPECT_FALSE(c.flipX);
    EXPECT_EQ(c.blend, BlendFunc::additive());
    // The 22 x 24 frame at scale 2 covers 44 x 48. The anchor is in the middle, so the corner lies
    // half of that from (100, 50), at (78, 26).
    EXPECT_EQ(c.worldBounds(), Rect(100 - 22, 50 - 24, 44, 48));
    EXPECT_FALSE(c.scissor.has_value());
}

TEST_F(SpriteTest, ABatchTakesOnlySpritesOfItsTexture) {
    SpriteBatchNode* batch = SpriteBatchNode::create("TestSheet.png");
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getCapacity(), SpriteBatchNode::kDefaultCapacity);
    batch->addChild(Sprite::createWithSpriteFrameName("tile.png"));
    batch->addChild(Sprite::create("box40x30.png"));
    batch->addChild(Node::create());
    // Only the tile was taken; the sprite with another texture and the plain node were refused
    // with a log line each.
    EXPECT_EQ(batch->getChildrenCount(), 1u);
    EXPECT_TRUE(h.logContains("does not use the batch's texture"));
    EXPECT_TRUE(h.logContains("only sprites can be added"));
    // Unlike a sprite, a batch without its picture is null instead of empty.
    EXPECT_EQ(SpriteBatchNode::create("nowhere.png"), nullptr);
}

TEST_F(SpriteTest, TheDumpNamesPicturesAndItemStates) {
    Scene* scene = Scene::create();
    Sprite* tile = Sprite::createWithSpriteFrameName("tile.png");
    tile->setPosition(10, 20);
    tile->setOpacity(128);
    scene->addChild(tile, 0, 5);
    MenuItemImage* item = MenuItemImage::create("button.png", "");
    item->setEnabled(false);
    // The nullptr ends the variable list of items.
    Menu* menu = Menu::create(item, nullptr);
    menu->setPosition(0, 0);
    scene->addChild(menu, 1, 6);
    h.runScene(scene);
    std::string dump = h.dump();
    // Indentation grows by two spaces a level: 2 for the tile and the menu, 4 for the item, 6 for
    // the sprite inside the item. Ending the item's sprite line right after the image name also
    // asserts that no opacity is printed there.
    EXPECT_NE(dump.find("  Sprite tag=5 pos=(10,20) size=(64x32) image=\"tile.png\" opacity=128\n"), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("  Menu tag=6 pos=(0,0) size=(1024x768) z=1 touch=-128"), std::string::npos) << dump;
    EXPECT_NE(dump.find("    MenuItemImage tag=-1 pos=(0,0) size=(64x32) disabled\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("      Sprite tag=32769 pos=(0,0) size=(64x32) image=\"button.png\"\n"), std::string::npos)
        << dump;
}

}  // namespace
