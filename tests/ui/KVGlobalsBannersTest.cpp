// Icons, the company banner in its two forms, and outlines.
#include <filesystem>
#include <string>
#include <vector>

#include "GoldenPicture.h"
#include "KVGlobalsTestSupport.h"
#include "engine/Layer.h"
#include "engine/LabelTTF.h"
#include "engine/RecordingRenderer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "ui/KVGlobals.h"

#ifndef UI_SNAPSHOT_DIR
#error "UI_SNAPSHOT_DIR names the folder for snapshots"
#endif

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::Node;
using engine::Point;
using engine::Size;
using engine::Sprite;

// These match entries 1, 2 and 3 of the colour list the tests load: backing value 1 is expected to
// come out as kRed, backing value 2 as kBlue and sigil colour 3 as kGold. A change to that list
// has to be repeated here.
constexpr Color3B kRed{178, 34, 34}, kBlue{30, 60, 150}, kGold{240, 200, 40};

// The sprite children of a node, in order.
std::vector<Sprite*> spriteChildren(Node* node) {
    // Children of other types are skipped, so the indexes used by the tests count sprites alone.
    // The pointers are borrowed from the node and are good only as long as it keeps its children.
    std::vector<Sprite*> sprites;
    for (Node* child : node->getChildren())
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprites.push_back(sprite);
    return sprites;
}

using KVGlobalsIcons = KVGlobalsTest;

// Height 36 from a 24-point picture gives scale 36 / 24 = 1.5. Scaling leaves a sprite's own
// content size as it was, so the surrounding node has to report the 36 x 36 that a layout needs.
TEST_F(KVGlobalsIcons, AreScaledToTheHeightInANodeOfTheirSize) {
    struct Case {
        Node* icon;
        const char* image;
    } cases[] = {
        {KVGlobals::silverIcon(36), "silverCoin_ico.png"},
        {KVGlobals::lodestoneIcon(36), "lodestone_ico.png"},
        {KVGlobals::nationFavourIcon(2, 36), "contracts_ico.png"},
        {KVGlobals::nationFavourIcon(9, 36), "contracts_ico.png"},
        {KVGlobals::renownIcon(36), "silverCoin_ico.png"},
    };
    for (const Case& c : cases) {
        // The cast turns both a missing tag and a child of another type into null, so the one
        // assertion below stops the test before the sprite is used.
        auto* sprite = dynamic_cast<Sprite*>(c.icon->getChildByTag(KVGlobals::kIconTag));
        ASSERT_NE(sprite, nullptr) << c.image;
        EXPECT_EQ(sprite->getImageName(), c.image);
        EXPECT_FLOAT_EQ(sprite->getScale(), 1.5f) << c.image;  // the pictures are 24 x 24
        EXPECT_EQ(sprite->getAnchorPoint(), Point(0, 0));
        EXPECT_EQ(sprite->getPosition(), Point(0, 0));
        EXPECT_EQ(c.icon->getContentSize(), Size(36, 36)) << c.image;
    }
}

using KVGlobalsBanner = KVGlobalsTest;

TEST_F(KVGlobalsBanner, TheSmallBannerIsTheTintedBackingWithPoleAndSigil) {
    // The lists have to be there before an icon is built, because the banner's values are
    // positions in them, counted from 1. With empty lists the backing stays white and has no
    // sigil.
    loadBannerLists();
    // Backing colour 2, sigil 1 in colour 3; values 2, 4, 6, 7 and 8 change nothing.
    Sprite* icon = KVGlobals::bannerIcon(banner({2, 6, 1, 3, 3, 1, 1, 4}), 120, false);
    EXPECT_EQ(icon->getImageName(), "CompanyBanner-BackingMain.png");
    EXPECT_EQ(icon->getColor(), kBlue);
    EXPECT_FLOAT_EQ(icon->getScale(), 2.0f);  // 120 over the backing's 60

    // The backing itself is the returned sprite, so its children are placed in its unscaled
    // points: x = 30 is half of its 60, and the parent's scale of 2 shows it 60 points from the
    // left edge. The tint is not handed down, which is why the pole is white and the sigil has a
    // colour of its own.
    std::vector<Sprite*> parts = spriteChildren(icon);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->getImageName(), "CompanyBanner-BackingPole.png");
    EXPECT_EQ(parts[0]->getZOrder(), 1);
    EXPECT_EQ(parts[0]->getAnchorPoint(), Point(0, 0));
    EXPECT_EQ(parts[0]->getPosition(), Point(0, 0));
    EXPECT_EQ(parts[0]->getColor(), engine::colors::white);
    EXPECT_EQ(parts[1]->getImageName(), "CompanyBanner-Sigil1.png");
    EXPECT_EQ(parts[1]->getZOrder(), 1);
    EXPECT_EQ(parts[1]->getPosition(), Point(30, 36));
    EXPECT_EQ(parts[1]->getColor(), kGold);

    // Without a width: 50 points at UI scale 1.
    EXPECT_FLOAT_EQ(KVGlobals::bannerIcon(banner({2, 0, 1, 0, 3, 0, 0, 0}), true)->getScale(), 50.0f / 60);
}

// The int forms take value 2, 1, 5, 3, 4, 6, 7, 8 in that order.
TEST_F(KVGlobalsBanner, TheIntFormsTakeTheValuesInTheirOwnOrder) {
    loadBannerLists();
    // Here 9 is value 2, 1 is value 1 (red backing), 3 is value 5 (gold sigil) and 2 is value 3
    // (the second sigil). The numbers differ so that two swapped arguments would show up as a
    // wrong colour or picture.
    for (Sprite* icon : {KVGlobals::bannerIcon(9, 1, 3, 2, 0, 0, 0, 0, 100.0f, false),
                         KVGlobals::bannerIcon(9, 1, 3, 2, 0, 0, 0, 0, false)}) {
        EXPECT_EQ(icon->getColor(), kRed);
        std::vector<Sprite*> parts = spriteChildren(icon);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[1]->getImageName(), "CompanyBanner-Sigil2.png");
        EXPECT_EQ(parts[1]->getColor(), kGold);
    }
    EXPECT_FLOAT_EQ(KVGlobals::bannerIcon(9, 1, 3, 2, 0, 0, 0, 0, 100.0f, false)->getScale(), 100.0f / 60);
}

// Values outside the lists (eight sigils, six colours) mean no tint and no sigil.
TEST_F(KVGlobalsBanner, ValuesOutsideTheListsGiveNoTintAndNoSigil) {
    loadBannerLists();
    // The rows sit on both sides of each limit: colour 7 and sigil 9 are one past the end, 8 and 6
    // are the last entries that count, and 0 and negative values lie before the first. One bad
    // value must not spoil the others: {7, 1, 3} loses its backing tint but keeps a tinted sigil.
    struct Case {
        int backing, sigil, sigilColour;
        bool tinted, hasSigil, sigilTinted;
    } cases[] = {
        {7, 1, 3, false, true, true},  {0, 8, 6, false, true, true}, {-1, 9, 3, false, false, false},
        {1, 0, 3, true, false, false}, {1, 2, 7, true, true, false}, {1, 2, -3, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.backing << " " << c.sigil << " " << c.sigilColour);
        Sprite* icon = KVGlobals::bannerIcon(banner({c.backing, 1, c.sigil, 1, c.sigilColour, 1, 1, 1}), false);
        EXPECT_EQ(icon->getColor() != engine::colors::white, c.tinted);
        std::vector<Sprite*> parts = spriteChildren(icon);
        // The pole is there in every row, so a banner without a sigil has one sprite child, not
        // none. Asserting the count first also keeps parts[1] below within range.
        ASSERT_EQ(parts.size(), c.hasSigil ? 2u : 1u);
        if (c.hasSigil) {
            EXPECT_EQ(parts[1]->getColor() != engine::colors::white, c.sigilTinted);
        }
    }
    // Nothing loaded: no list has an entry.
    PlayerProfile::resetSharedProfile();
    // Value 1 was valid a moment ago; after the reset even the first position is past the end of
    // an empty list, which leaves the white backing and its pole.
    Sprite* bare = KVGlobals::bannerIcon(banner({1, 1, 1, 1, 1, 1, 1, 1}), false);
    EXPECT_EQ(bare->getColor(), engine::colors::white);
    EXPECT_EQ(spriteChildren(bare).size(), 1u);
}

TEST_F(KVGlobalsBanner, TheFlagSitsOverItsOutlineInANodeOfItsSize) {
    loadBannerLists();
    Node* flagNode = KVGlobals::standardBearerIcon(banner({2, 1, 1, 1, 3, 1, 1, 1}), 100);
    // For a width of 100, k is about 0.792, so the node is 95 wide and 118.75 high. The flag takes
    // 95% of the requested width, while 128 points of the outline at scale 100 / 128 span the full
    // 100 and show around it.
    const float k = 0.95f * 100 / 120;  // the texture is the background's 120 x 150
    EXPECT_FLOAT_EQ(flagNode->getContentSize().width, k * 120);
    EXPECT_FLOAT_EQ(flagNode->getContentSize().height, k * 150);
    std::vector<Sprite*> parts = spriteChildren(flagNode);
    ASSERT_EQ(parts.size(), 2u);

    Sprite* outline = parts[0];
    EXPECT_EQ(outline->getImageName(), "Banner-StandardBearerOutline.png");
    EXPECT_EQ(outline->getZOrder(), 1);
    EXPECT_FLOAT_EQ(outline->getScale(), 100.0f / 128);
    EXPECT_FLOAT_EQ(outline->getPositionX(), k * 128 / 2);
    EXPECT_FLOAT_EQ(outline->getPositionY(), k * 160 / 2);

    Sprite* flag = parts[1];
    EXPECT_EQ(flag->getZOrder(), 2);
    ASSERT_NE(flag->getTexture(), nullptr);
    EXPECT_TRUE(flag->getTexture()->isRenderTarget());
    EXPECT_EQ(flag->getTexture()->getContentSize(), Size(120, 150));
    // A render target's rows run from the bottom up, so the sprite has to be flipped to show the
    // flag upright.
    EXPECT_TRUE(flag->isFlipY());
    EXPECT_EQ(flag->getAnchorPoint(), Point(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(flag->getScale(), k);
    EXPECT_FLOAT_EQ(flag->getPositionX(), k * 60);
    EXPECT_FLOAT_EQ(flag->getPositionY(), k * 75);
}

// The layers go into the texture in order: the blank base with the sigil
// holder, the tinted background, the pattern, the holder again, and the mask
// that erases where it is opaque.
TEST_F(KVGlobalsBanner, TheFlagsLayersAreDrawnInOrderAndTheMaskErases) {
    loadBannerLists();
    // This is set after the lists are loaded so that the pattern list has exactly these two
    // entries. Value 6 of the banner below is 2 and picks Sigil4; value 7 is 4 and picks the
    // fourth colour for it.
    PlayerProfile::sharedProfile().bannerPatterns = {"CompanyBanner-Sigil3.png", "CompanyBanner-Sigil4.png"};
    // Recording has to start before the icon is made: the layers are painted into the texture
    // during the call itself, and no frame is stepped afterwards.
    engine::RecordingRenderer& recorder = harness().startRecording();
    // Sigil layout 6: the four corners.
    KVGlobals::standardBearerIcon(banner({2, 1, 1, 6, 3, 2, 4, 1}), 100);

    std::vector<std::string> order;
    for (const engine::DrawCommand& draw : recorder.commands()) {
        if (draw.kind != engine::DrawCommand::Kind::TexturedQuad) continue;
        EXPECT_NE(draw.target, 0u) << draw.describe();
        // Runs of one texture are folded into a single name, so the four corner sigils of one
        // holder count once. A texture that returns later, as the holder does, is listed again.
        if (order.empty() || order.back() != draw.texture) order.push_back(draw.texture);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"Banner-Blank.png", "BannerInnerShape.png", "CompanyBanner-Sigil1.png",
                                        "Banner-Background.png", "CompanyBanner-Sigil4.png", "BannerInnerShape.png",
                                        "CompanyBanner-Sigil1.png", "Banner-StandardBearerMask.png"}));
    std::vector<engine::DrawCommand> background = recorder.withTexture("Banner-Background.png");
    ASSERT_EQ(background.size(), 1u);
    EXPECT_EQ(background[0].color.rgb(), kBlue);
    std::vector<engine::DrawCommand> pattern = recorder.withTexture("CompanyBanner-Sigil4.png");
    ASSERT_EQ(pattern.size(), 1u);
    EXPECT_EQ(pattern[0].color.rgb(), (Color3B{40, 120, 50}));
    // With no rotation, the transform's a is the horizontal scale.
    EXPECT_FLOAT_EQ(pattern[0].transform.a, 1.6f);
    // Four corner sigils with each drawing of the holder; on top, at 0.6 of
    // the holder's 0.55, tinted with colour 3.
    std::vector<engine::DrawCommand> sigils = recorder.withTexture("CompanyBanner-Sigil1.png");
    ASSERT_EQ(sigils.size(), 8u);
    // Draws 0 to 3 belong to the first holder, which the background is painted over; 4 to 7 are
    // the ones that stay on top. Parent and child scales multiply, giving 0.33.
    for (std::size_t i = 4; i < 8; ++i) {
        EXPECT_FLOAT_EQ(sigils[i].transform.a, 0.6f * 0.55f);
        EXPECT_EQ(sigils[i].color.rgb(), kGold);
    }
    std::vector<engine::DrawCommand> holder = recorder.withTexture("BannerInnerShape.png");
    ASSERT_EQ(holder.size(), 2u);
    // The shape is still drawn at alpha 0, since it is there to place and scale its sigils. They
    // keep their own colour and opacity.
    EXPECT_EQ(holder[1].color.a, 0);  // the holder itself is clear
    std::vector<engine::DrawCommand> mask = recorder.withTexture("Banner-StandardBearerMask.png");
    ASSERT_EQ(mask.size(), 1u);
    // With these factors the result is the target times (1 - mask alpha): alpha 1 leaves nothing,
    // alpha 0 leaves the flag untouched, and the mask's own colour never gets in. It must be drawn
    // last, or later layers would fill the erased parts again.
    EXPECT_EQ(mask[0].blend, (engine::BlendFunc{engine::BlendFactor::Zero, engine::BlendFactor::OneMinusSrcAlpha}));
    harness().stopRecording();

    // A pattern value outside the list draws no pattern.
    recorder.clear();
    harness().startRecording();
    KVGlobals::standardBearerIcon(banner({2, 1, 1, 1, 3, 3, 4, 1}), 100);
    EXPECT_TRUE(harness().recording()->withTexture("CompanyBanner-Sigil4.png").empty());
    // One background draw proves that a flag was really recorded, so the empty result above cannot
    // come from an empty recording.
    EXPECT_EQ(harness().recording()->withTexture("Banner-Background.png").size(), 1u);
    harness().stopRecording();
}

using KVGlobalsFlagPixels = KVGlobalsPaintTest;

// Value 4 chooses which of the nine sigils show. Read from the flag's
// texture (rows from the bottom): the nine places of the holder, which is
// drawn at scale 0.55 around the texture's centre.
TEST_F(KVGlobalsFlagPixels, TheSigilLayoutShowsTheChosenSigils) {
    loadBannerLists();
    // The names are used as indexes into places, so both lists must keep the same order, and C and
    // MR must stay first and last for the loop below.
    enum { C, TL, TC, TR, BL, BC, BR, ML, MR };
    // The outer places lie 22 points from the centre (60, 75), which is 40 in the holder's own
    // points times 0.55. The top left one is thus (60 - 22, 75 + 22) = (38, 97).
    const Point places[] = {{60, 75}, {38, 97}, {60, 97}, {82, 97}, {38, 53}, {60, 53}, {82, 53}, {38, 75}, {82, 75}};
    struct Case {
        int layout;
        std::vector<int> shown;
    } cases[] = {
        {1, {C}},  {2, {TL, BR}}, {3, {TR, BL}}, {4, {TC, BL, BR}}, {5, {TL, TR, BC}}, {6, {TL, TR, BL, BR}},
        {7, {TL}}, {8, {TR}},     {9, {TC, BC}}, {10, {ML, MR}},    {11, {TC}},        {12, {BC}},
        {13, {}},  {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value 4 = " << c.layout);
        Node* flagNode = KVGlobals::standardBearerIcon(banner({2, 1, 1, c.layout, 3, 1, 1, 1}), 100);
        // The flag is above its outline in z-order and comes last among the node's children.
        auto* flag = dynamic_cast<Sprite*>(flagNode->getChildren().back());
        ASSERT_NE(flag, nullptr);
        const engine::Image* pixels = flag->getTexture()->renderTargetImage();
        ASSERT_NE(pixels, nullptr);
        // This pixel near the corner lies clear of all nine places and gives the plain background
        // to compare with. Its full alpha also shows that the mask has not erased it.
        const Color4B background = pixels->pixel(5, 5);
        EXPECT_EQ(background.a, 255);
        for (int place = C; place <= MR; ++place) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), place) != c.shown.end();
            const Point at = places[place];
            const Color4B pixel = pixels->pixel(static_cast<int>(at.x), static_cast<int>(at.y));
            // Places that should be empty are checked too, so a layout that shows a sigil too many
            // fails just like one that lacks a sigil.
            EXPECT_EQ(pixel != background, shown) << "place " << place;
        }
    }
}

// Missing pictures leave empty pieces, never a crash.
TEST(KVGlobalsBannerWithoutPictures, BuildsEmptyPieces) {
    // There is no fixture here, so the test makes its own harness and has to end with the reset
    // itself.
    engine::testing::Harness harness;
    // Each list gets one entry, which makes value 1 valid. What is missing is the picture behind
    // it, not the list entry.
    PlayerProfile::sharedProfile().sigilTypes = {"NoSuchSigil.png"};
    PlayerProfile::sharedProfile().bannerColours = {engine::colors::red};
    Sprite* icon = KVGlobals::bannerIcon(BannerData{{1, 1, 1, 1, 1, 1, 1, 1}}, 50, false);
    // The backing has no width to divide 50 by, so the scale stays at 1.
    EXPECT_EQ(icon->getScale(), 1.0f);
    Node* flag = KVGlobals::standardBearerIcon(BannerData{{1, 1, 1, 1, 1, 1, 1, 1}}, 50);
    EXPECT_EQ(flag->getChildrenCount(), 0u);
    EXPECT_TRUE(harness.logContains("no standard-bearer flag"));
    Node* silver = KVGlobals::silverIcon(20);
    // The requested height is kept; the width follows from the picture and is 0 without one.
    EXPECT_EQ(silver->getContentSize(), Size(0, 20));
    resetProcessStateForTests();
}

using KVGlobalsStroke = KVGlobalsPaintTest;

TEST_F(KVGlobalsStroke, OutlinesASpriteAndPutsItBack) {
    Sprite* sprite = Sprite::create("CompanyBanner-Sigil1.png");  // 40 x 40
    sprite->setPosition(100, 50);
    sprite->setAnchorPoint({0, 0});
    sprite->setColor(kGold);
    // The sprite is hidden on purpose: the outline is drawn from the sprite itself, so it must
    // come out even for a hidden one, and the sprite must be hidden again afterwards.
    sprite->setVisible(false);
    Sprite* stroke = KVGlobals::createStroke(sprite, 4, engine::colors::black);

    EXPECT_EQ(sprite->getPosition(), Point(100, 50));
    EXPECT_EQ(sprite->getColor(), kGold);
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_EQ(sprite->getBlendFunc(), engine::BlendFunc::alpha());

    ASSERT_NE(stroke->getTexture(), nullptr);
    // 40 plus an outline of 4 on each side. With the anchor in the corner, the larger picture has
    // to start 4 points further left and down, at (96, 46), to stay around the sprite.
    EXPECT_EQ(stroke->getContentSize(), Size(48, 48));
    EXPECT_TRUE(stroke->isFlipY());
    EXPECT_EQ(stroke->getAnchorPoint(), Point(0, 0));
    EXPECT_EQ(stroke->getPosition(), Point(96, 46));
    // Twelve copies around a circle of 4: the outline reaches past the
    // sprite's edges but not into the corners.
    const engine::Image* pixels = stroke->getTexture()->renderTargetImage();
    ASSERT_NE(pixels, nullptr);
    // The sprite covers 4 to 44 in the texture, so pixels 1 and 46 can only come from shifted
    // copies. The centre is black as well: the stroke is a filled shape meant to lie under the
    // sprite, not a ring.
    EXPECT_EQ(pixels->pixel(1, 24), (Color4B{0, 0, 0, 255}));
    EXPECT_EQ(pixels->pixel(46, 24), (Color4B{0, 0, 0, 255}));
    EXPECT_EQ(pixels->pixel(24, 24), (Color4B{0, 0, 0, 255}));
    // Covering this pixel's middle takes a shift of 3.5 both ways, about 4.9 in all, which is more
    // than the radius of 4.
    EXPECT_EQ(pixels->pixel(0, 0).a, 0);

    // A centred anchor keeps the position: the texture grows evenly.
    sprite->setAnchorPoint({0.5f, 0.5f});
    EXPECT_EQ(KVGlobals::createStroke(sprite, 4, engine::colors::black)->getPosition(), Point(100, 50));
}

TEST_F(KVGlobalsStroke, ALabelWithoutTextGetsAnEmptySpriteOfItsPlace) {
    engine::LabelTTF* label = engine::LabelTTF::create("", "nextel.ttf", 20, Size(80, 30), engine::kTextAlignmentLeft);
    label->setPosition(10, 20);
    label->setAnchorPoint({0, 1});
    Sprite* stroke = KVGlobals::createStroke(label, 4, engine::colors::black);
    EXPECT_EQ(stroke->getTexture(), nullptr);
    // The size is the label's own box, without the 4 points a side that a real outline adds.
    // Callers still get a sprite they can place, not null.
    EXPECT_EQ(stroke->getContentSize(), Size(80, 30));
    EXPECT_EQ(stroke->getPosition(), Point(10, 20));
    EXPECT_EQ(stroke->getAnchorPoint(), Point(0, 1));
}

using KVGlobalsSnapshot = KVGlobalsPaintTest;

// Against its golden picture: the small banner and the standard-bearer's flag
// of two banners, and an outlined label, on the window.
TEST_F(KVGlobalsSnapshot, BannersAndAnOutlinedLabel) {
    loadBannerLists();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create({110, 140, 110, 255}));
    const BannerData banners[] = {banner({2, 1, 1, 6, 3, 1, 1, 1}), banner({1, 1, 2, 1, 5, 1, 1, 1})};
    // The small banners stand at x = 120 and 420, the flags at 20 and 320. A flag asked for at 200
    // is 190 wide, so a step of 300 keeps the two sets apart.
    float x = 120;
    for (const BannerData& b : banners) {
        Sprite* small = KVGlobals::bannerIcon(b, 120, false);
        small->setPosition(x, 520);
        scene->addChild(small);
        Node* flag = KVGlobals::standardBearerIcon(b, 200);
        flag->setPosition(x - 100, 120);
        scene->addChild(flag);
        x += 300;
    }
    engine::LabelTTF* label = engine::LabelTTF::create("Company of the Vosk", "nextel.ttf", 32);
    label->setColor(kGold);
    label->setPosition(512, 700);
    // The stroke takes over the label's position when it is made, so the label has to be placed
    // first. It is then added before the label, which is drawn over it.
    Sprite* stroke = KVGlobals::createStroke(label, 4, engine::colors::black);
    scene->addChild(stroke);
    scene->addChild(label);
    harness().runScene(scene);

    // The picture's rows count from the top and the window's points from the bottom, hence 768 -
    // 130 below. That point is 10 right of and 10 above the first flag's position (20, 120).
    const engine::Image shot = harness().snapshotImage();
    EXPECT_TRUE(testsupport::GoldenPicture(UI_GOLDEN_DIR, UI_SNAPSHOT_DIR).check(shot, "kvglobals-banners"));
    // The first flag's background, away from its sigils.
    EXPECT_NE(shot.pixel(30, 768 - 130), (Color4B{110, 140, 110, 255}));
}

}  // namespace
