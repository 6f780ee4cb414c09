#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "ServiceTestSupport.h"
#include "VisualTestSupport.h"
#include "engine/GLView.h"
#include "engine/Image.h"
#include "engine/LabelTTF.h"
#include "engine/Layer.h"
#include "engine/LayerGradient.h"
#include "engine/RecordingRenderer.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

using namespace engine;
using engine::testing::Harness;
using engine::testing::HarnessOptions;
using visualtest::withAssets;

namespace {

// Clips its children to its rectangle with the GL view's scissor test, as
// the toolkit's clipping layer does: intersect with a box already in force,
// then put the old state back.
class Clip : public Node {
public:
    static Clip* create(float w, float h) {
        auto* clip = new Clip();
        clip->setContentSize({w, h});
        clip->autorelease();
        return clip;
    }
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override {
        GLView* view = GLView::sharedOpenGLView();
        AffineTransform world = nodeToParentTransform().concat(parentToWorld);
        Point origin = world.apply({0, 0});
        Rect box{origin.x * view->getScaleX(), origin.y * view->getScaleY(), getContentSize().width * view->getScaleX(),
                 getContentSize().height * view->getScaleY()};
        bool wasOn = view->isScissorTestEnabled();
        Rect before = view->getScissorBox();
        if (wasOn) box = before.intersection(box);
        view->setScissorBox(box);
        view->enableScissorTest();
        Node::visit(renderer, parentToWorld);
        view->setScissorBox(before);
        if (!wasOn) view->disableScissorTest();
    }
    using Node::visit;
};

TEST(RecordingRenderer, NestedScissorBoxesIntersect) {
    Harness h(HarnessOptions{.frameSize = {2048, 1536}, .designSize = {1024, 768}});
    Scene* scene = Scene::create();
    Clip* outer = Clip::create(300, 200);
    outer->setPosition(100, 100);
    Clip* inner = Clip::create(300, 100);
    inner->setPosition(200, 150);  // reaches past the outer box on the right and the top
    Clip* apart = Clip::create(50, 50);
    apart->setPosition(400, 0);  // outside the outer box altogether
    scene->addChild(outer);
    outer->addChild(LayerColor::create({255, 0, 0, 255}, 10, 10), 0, 1);
    outer->addChild(inner);
    inner->addChild(LayerColor::create({0, 255, 0, 255}, 10, 10), 0, 2);
    outer->addChild(apart);
    apart->addChild(LayerColor::create({0, 0, 255, 255}, 10, 10), 0, 3);
    scene->addChild(LayerColor::create({9, 9, 9, 255}, 10, 10), 0, 4);
    RecordingRenderer& rec = h.startRecording();
    h.runScene(scene);

    const auto& c = rec.commands();
    ASSERT_EQ(c.size(), 4u);
    ASSERT_TRUE(c[0].scissor.has_value());
    EXPECT_EQ(*c[0].scissor, Rect(200, 200, 600, 400));  // pixels: points × 2
    ASSERT_TRUE(c[1].scissor.has_value());
    EXPECT_EQ(*c[1].scissor, Rect(600, 500, 200, 100));  // (300..400) × (250..300) points
    ASSERT_TRUE(c[2].scissor.has_value());
    EXPECT_EQ(c[2].scissor->size, Size(0, 0));
    EXPECT_FALSE(c[3].scissor.has_value()) << "the test is off again after the outer box";
    EXPECT_FALSE(h.view().isScissorTestEnabled());
}

TEST(RecordingRenderer, KeepsTheLastFrameAndDrawsMadeBetweenFrames) {
    Harness h(withAssets());
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create({1, 2, 3, 4}, 10, 10));
    RecordingRenderer& rec = h.startRecording();
    h.runScene(scene);
    h.step(3);
    EXPECT_EQ(rec.commands().size(), 1u);
    EXPECT_EQ(rec.framesDrawn(), 4);

    // A render texture filled between frames.
    RefPtr<RenderTexture> rt(RenderTexture::create(16, 16));
    rt->begin();
    Sprite::create("box40x30.png")->visit();
    rt->end();
    ASSERT_EQ(rec.commands().size(), 4u);
    EXPECT_EQ(rec.commands()[1].kind, DrawCommand::Kind::BeginRenderTexture);
    EXPECT_EQ(rec.commands()[2].target, rt->getTexture()->getSerial());
    EXPECT_EQ(rec.commands()[2].texture, "box40x30.png");
    h.step();
    EXPECT_EQ(rec.commands().size(), 4u) << "kept with the next frame";
    h.step();
    EXPECT_EQ(rec.commands().size(), 1u);
    h.stopRecording();
    h.step();
    EXPECT_EQ(rec.framesDrawn(), 6);
}

TEST(SoftwareRenderer, ASnapshotIsAPngOfTheFrameWithTheLayersColours) {
    servicetest::TempFolder dir;
    Harness h(withAssets({.frameSize = {200, 100}, .designSize = {100, 50}}));
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create({0, 0, 255, 255}));  // the whole window
    LayerColor* red = LayerColor::create({255, 0, 0, 255}, 50, 25);
    red->setPosition(50, 25);  // the top-right quarter
    scene->addChild(red);
    LayerColor* veil = LayerColor::create({255, 255, 255, 128}, 25, 25);  // half white over the bottom-left
    scene->addChild(veil);
    h.runScene(scene);

    ASSERT_TRUE(h.snapshot(dir.path() + "frame.png"));
    Image shot;
    ASSERT_TRUE(Image::loadPng(dir.path() + "frame.png", shot));
    EXPECT_EQ(shot.width, 200);
    EXPECT_EQ(shot.height, 100);
    EXPECT_EQ(shot.pixel(150, 25), (Color4B{255, 0, 0, 255}));  // top right
    EXPECT_EQ(shot.pixel(150, 75), (Color4B{0, 0, 255, 255}));  // bottom right
    EXPECT_EQ(shot.pixel(99, 49), (Color4B{0, 0, 255, 255}));   // just outside the red quarter
    Color4B mixed = shot.pixel(10, 90);
    EXPECT_NEAR(mixed.r, 128, 1);
    EXPECT_NEAR(mixed.b, 255, 1);
    EXPECT_EQ(mixed.a, 255);

    EXPECT_FALSE(h.snapshot(dir.path() + "no/such/folder/frame.png"));
    EXPECT_TRUE(h.logContains("cannot write the snapshot"));
}

TEST(SoftwareRenderer, PaintsSpritesLabelsGradientsAndScissor) {
    Harness h(withAssets({.frameSize = {100, 100}, .designSize = {100, 100}}));
    Scene* scene = Scene::create();
    Sprite* box = Sprite::create("box40x30.png");  // red with a darker border
    box->setPosition(20, 15);
    scene->addChild(box);
    Sprite* tinted = Sprite::create("box40x30.png");
    tinted->setColor({0, 255, 0});  // red × green: black inside
    tinted->setPosition(70, 15);
    scene->addChild(tinted);
    LayerGradient* gradient = LayerGradient::create({255, 255, 255, 255}, {0, 0, 0, 255});
    gradient->setContentSize({100, 40});
    gradient->setPosition(0, 60);
    scene->addChild(gradient);
    Clip* clip = Clip::create(10, 100);
    clip->setPosition(90, 0);
    clip->addChild(LayerColor::create({255, 255, 0, 255}, 100, 100));
    scene->addChild(clip);
    LabelTTF* label = LabelTTF::create("W", "nextel.ttf", 20);
    label->setColor({0, 255, 255});
    label->setPosition(50, 45);
    scene->addChild(label);
    h.runScene(scene);

    Image shot = h.snapshotImage();
    EXPECT_EQ(shot.pixel(20, 85), (Color4B{255, 0, 0, 255}));  // inside the box (rows from the top)
    EXPECT_EQ(shot.pixel(0, 99), (Color4B{191, 0, 0, 255}));   // its border
    EXPECT_EQ(shot.pixel(70, 85), (Color4B{0, 0, 0, 255}));
    EXPECT_GT(shot.pixel(50, 1).r, 240);                         // gradient: white at the top
    EXPECT_LT(shot.pixel(50, 38).r, 15);                         // black at its bottom
    EXPECT_EQ(shot.pixel(95, 50), (Color4B{255, 255, 0, 255}));  // inside the clip
    EXPECT_EQ(shot.pixel(85, 85), (Color4B{0, 0, 0, 255}));      // the clipped layer shows nowhere else
    int cyan = 0;
    for (int y = 45; y < 65; ++y)
        for (int x = 40; x < 60; ++x)
            if (shot.pixel(x, y).g > 200 && shot.pixel(x, y).b > 200 && shot.pixel(x, y).r < 50) ++cyan;
    EXPECT_GT(cyan, 20) << "the label's glyph is painted in its colour";
}

TEST(RenderTexture, SizesNoTextureCouldHoldAreRefused) {
    Harness h(withAssets());
    for (int side : {0, -5, Image::kMaxSide + 1, std::numeric_limits<int>::max()})
        EXPECT_EQ(RenderTexture::create(side, 16), nullptr) << side;
    EXPECT_NE(RenderTexture::create(Image::kMaxSide, 1), nullptr);
}

TEST(SoftwareRenderer, RenderTexturesAreFilledAndShownThroughTheirSprite) {
    Harness h(withAssets({.frameSize = {64, 64}, .designSize = {64, 64}}));
    SoftwareRenderer painter;
    h.director().setRenderer(&painter);
    RefPtr<RenderTexture> rt(RenderTexture::create(32, 32));
    rt->beginWithClear(0, 0, 1, 1);
    Sprite* dot = Sprite::create("ui/icon.png");  // 16 x 16 green
    dot->setPosition(8, 24);                      // the top-left quarter of the texture
    dot->visit();
    rt->end();
    const Image* pixels = rt->getTexture()->renderTargetImage();
    ASSERT_NE(pixels, nullptr);
    // Rows from the bottom, as in a framebuffer.
    EXPECT_EQ(pixels->pixel(8, 24), (Color4B{0, 255, 0, 255}));
    EXPECT_EQ(pixels->pixel(24, 8), (Color4B{0, 0, 255, 255}));

    // Its own sprite is flipped, so the picture shows upright.
    Scene* scene = Scene::create();
    rt->setPosition(32, 32);
    scene->addChild(rt.get());
    h.runScene(scene);
    const Image& frame = painter.frame();
    EXPECT_EQ(frame.pixel(24, 24), (Color4B{0, 255, 0, 255}));  // top-left quarter of the centred picture
    EXPECT_EQ(frame.pixel(40, 40), (Color4B{0, 0, 255, 255}));
    h.director().setRenderer(nullptr);
}

// An outline drawn into a render texture while the screen is built, before
// its first frame: with the software renderer filling render textures from
// the start, the snapshot shows it.
TEST(SoftwareRenderer, ARenderTextureFilledAtBuildTimeShowsInSnapshots) {
    Harness h(withAssets({.frameSize = {64, 64}, .designSize = {64, 64}, .softwareRenderer = true}));
    Renderer* const filling = h.director().getRenderer();
    Scene* scene = Scene::create();
    RenderTexture* rt = RenderTexture::create(32, 32);
    rt->beginWithClear(1, 0, 0, 1);
    rt->end();
    rt->setPosition(32, 32);
    scene->addChild(rt);
    h.runScene(scene);
    Image shot = h.snapshotImage();
    EXPECT_EQ(shot.pixel(32, 32), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(shot.pixel(4, 4), (Color4B{0, 0, 0, 255}));

    // Recording for a while hands back to the renderer that fills them, and
    // a node drawn into one between frames shows too.
    h.startRecording();
    h.stopRecording();
    EXPECT_EQ(h.director().getRenderer(), filling);
    RenderTexture* later = RenderTexture::create(16, 16);
    later->beginWithClear(0, 0, 0, 0);
    LayerColor::create({0, 255, 0, 255}, 16, 16)->visit();
    later->end();
    later->setPosition(8, 56);  // the top left corner
    scene->addChild(later);
    h.step();
    EXPECT_EQ(h.snapshotImage().pixel(8, 8), (Color4B{0, 255, 0, 255}));
}

// A 2 x 2 texture, rows from the top: red, green / blue, white.
Texture2D* quarters() {
    Image image(2, 2);
    image.setPixel(0, 0, {255, 0, 0, 255});
    image.setPixel(1, 0, {0, 255, 0, 255});
    image.setPixel(0, 1, {0, 0, 255, 255});
    image.setPixel(1, 1, {255, 255, 255, 255});
    return Texture2D::createWithImage(std::move(image));
}

// Each case draws the texture on a 20 x 20 quad at the middle of a 40 x 40
// frame and names the colour at four frame pixels (rows from the top).
TEST(SoftwareRenderer, QuadsAndFansShowTheirTextureTheWayTheyAreTurned) {
    Harness h({.frameSize = {40, 40}, .designSize = {40, 40}});
    constexpr Color4B R{255, 0, 0, 255}, G{0, 255, 0, 255}, B{0, 0, 255, 255}, W{255, 255, 255, 255};
    constexpr Color4B none{0, 0, 0, 255};
    const AffineTransform atMiddle = AffineTransform::translation(10, 10);
    auto turned = [](float degrees) {
        return AffineTransform::translation(-10, -10)
            .concat(AffineTransform::rotationDegreesClockwise(degrees))
            .concat(AffineTransform::translation(20, 20));
    };
    const std::array<std::pair<int, int>, 4> corners{{{15, 15}, {25, 15}, {15, 25}, {25, 25}}};
    // Straight up, right, down and left of the middle, and a frame corner
    // inside the turned quad's bounding box.
    const std::array<std::pair<int, int>, 5> around{{{20, 14}, {26, 20}, {20, 26}, {14, 20}, {11, 11}}};
    struct Case {
        const char* name;
        AffineTransform transform;
        bool rotated, flipX, flipY, fan;
        std::vector<std::pair<int, int>> at;
        std::vector<Color4B> expected;
    };
    const std::vector<Case> cases = {
        {"straight", atMiddle, false, false, false, false, {corners.begin(), corners.end()}, {R, G, B, W}},
        {"flipped across", atMiddle, false, true, false, false, {corners.begin(), corners.end()}, {G, R, W, B}},
        {"flipped upside down", atMiddle, false, false, true, false, {corners.begin(), corners.end()}, {B, W, R, G}},
        {"stored turned in its sheet",
         atMiddle,
         true,
         false,
         false,
         false,
         {corners.begin(), corners.end()},
         {G, W, R, B}},
        {"node turned a quarter",
         turned(90),
         false,
         false,
         false,
         false,
         {corners.begin(), corners.end()},
         {B, R, W, G}},
        {"node turned an eighth",
         turned(45),
         false,
         false,
         false,
         false,
         {around.begin(), around.end()},
         {R, G, W, B, none}},
        {"fan", atMiddle, false, false, false, true, {corners.begin(), corners.end()}, {R, G, B, W}},
        {"fan turned an eighth",
         turned(45),
         false,
         false,
         false,
         true,
         {around.begin(), around.end()},
         {R, G, W, B, none}},
    };
    Texture2D* texture = quarters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareRenderer painter;
        painter.beginFrame({40, 40});
        if (c.fan) {
            TexturedFan fan;
            fan.texture = texture;
            fan.positions = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
            fan.texCoords = {{0, 2}, {2, 2}, {2, 0}, {0, 0}};
            fan.color = {255, 255, 255, 255};
            painter.drawTexturedFan(c.transform, fan);
        } else {
            TexturedQuad quad;
            quad.texture = texture;
            quad.rect = {0, 0, 20, 20};
            quad.texRect = {0, 0, 2, 2};
            quad.rotated = c.rotated;
            quad.flipX = c.flipX;
            quad.flipY = c.flipY;
            quad.color = {255, 255, 255, 255};
            painter.drawTexturedQuad(c.transform, quad);
        }
        const Image frame = painter.frame();
        for (std::size_t i = 0; i < c.at.size(); ++i)
            EXPECT_EQ(frame.pixel(c.at[i].first, c.at[i].second), c.expected[i])
                << c.at[i].first << "," << c.at[i].second;
    }
}

// Over a colour, the left half gets a textured quad and the right half a
// triangle, each of the source colour with the blend: both give result =
// source × src + destination × dst on straight colours, and only there.
TEST(SoftwareRenderer, EveryBlendFollowsTheBlendEquation) {
    Harness h({.frameSize = {20, 10}, .designSize = {20, 10}});
    struct Case {
        BlendFunc blend;
        Color4B destination, source, expected;
    };
    const Case cases[] = {
        {BlendFunc::alpha(), {0, 0, 255, 255}, {255, 0, 0, 128}, {128, 0, 127, 255}},
        {BlendFunc::additive(), {200, 0, 0, 255}, {0, 255, 0, 255}, {200, 255, 0, 255}},
        {{BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha}, {200, 100, 50, 255}, {9, 9, 9, 128}, {100, 50, 25, 255}},
        {BlendFunc::opaque(), {0, 0, 255, 255}, {255, 0, 0, 128}, {255, 0, 0, 255}},
        {{BlendFactor::One, BlendFactor::OneMinusSrcAlpha}, {0, 0, 255, 255}, {255, 0, 0, 128}, {255, 0, 127, 255}},
        {{BlendFactor::DstColor, BlendFactor::Zero}, {128, 128, 128, 255}, {255, 128, 0, 255}, {128, 64, 0, 255}},
        {{BlendFactor::OneMinusDstColor, BlendFactor::One},
         {64, 128, 255, 255},
         {255, 255, 255, 255},
         {255, 255, 255, 255}},
    };
    auto near = [](Color4B a, Color4B b) {
        return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
    };
    auto text = [](Color4B c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "blend " << unsigned(c.blend.src) << "/" << unsigned(c.blend.dst));
        SoftwareRenderer painter(c.destination);
        painter.beginFrame({20, 10});
        TexturedQuad quad;
        quad.texture = Texture2D::createWithImage(Image(1, 1, c.source));
        quad.rect = {0, 0, 10, 10};
        quad.texRect = {0, 0, 1, 1};
        quad.color = {255, 255, 255, 255};
        quad.blend = c.blend;
        painter.drawTexturedQuad(AffineTransform::identity(), quad);
        painter.drawSolidPolygon(AffineTransform::identity(), {{10, 0}, {20, 0}, {20, 10}}, Color4F::from(c.source),
                                 c.blend);
        const Image frame = painter.frame();
        EXPECT_TRUE(near(frame.pixel(5, 5), c.expected)) << "quad " << text(frame.pixel(5, 5));
        EXPECT_TRUE(near(frame.pixel(0, 0), c.expected) && near(frame.pixel(9, 9), c.expected)) << "quad's corners";
        EXPECT_TRUE(near(frame.pixel(18, 8), c.expected)) << "triangle " << text(frame.pixel(18, 8));
        EXPECT_TRUE(near(frame.pixel(11, 1), c.destination)) << "beside the triangle " << text(frame.pixel(11, 1));
    }
}

// Turned rectangles, polygons and lines cover the pixels whose centres they
// hold, clipped to the scissor box.
TEST(SoftwareRenderer, ShapesCoverThePixelCentresTheyHoldWithinTheScissorBox) {
    Harness h({.frameSize = {60, 60}, .designSize = {60, 60}});
    SoftwareRenderer painter;
    painter.beginFrame({60, 60});
    const Color4B red{255, 0, 0, 255};
    // A 20 x 20 square turned an eighth about (20, 40): a diamond of half-diagonal 14.1.
    painter.drawSolidRect(AffineTransform::translation(-10, -10)
                              .concat(AffineTransform::rotationDegreesClockwise(45))
                              .concat(AffineTransform::translation(20, 40)),
                          {0, 0, 20, 20}, red);
    // A 3-pixel line from (40, 50) to (55, 50), and a triangle below it.
    painter.drawLine(AffineTransform::identity(), {40, 50}, {55, 50}, {0, 1, 0, 1}, 3, BlendFunc::alpha());
    painter.drawSolidPolygon(AffineTransform::identity(), {{40, 10}, {56, 10}, {40, 26}}, {0, 0, 1, 1},
                             BlendFunc::alpha());
    // Everything of a layer outside the box (20..30) x (0..10) is clipped.
    painter.pushScissor({20, 0, 10, 10});
    painter.drawSolidRect(AffineTransform::identity(), {0, 0, 60, 10}, {255, 255, 0, 255});
    painter.popScissor();
    const Image frame = painter.frame();
    auto at = [&](int x, int yUp) { return frame.pixel(x, 59 - yUp); };  // y from the bottom, as the shapes are
    EXPECT_EQ(at(20, 40), red);
    EXPECT_EQ(at(33, 40), red);
    EXPECT_EQ(at(35, 40), (Color4B{0, 0, 0, 255})) << "past the diamond's right corner";
    EXPECT_EQ(at(29, 49), (Color4B{0, 0, 0, 255})) << "inside the bounding box, outside the diamond";
    EXPECT_EQ(at(47, 50), (Color4B{0, 255, 0, 255}));
    EXPECT_EQ(at(47, 51), (Color4B{0, 255, 0, 255}));
    EXPECT_EQ(at(47, 53), (Color4B{0, 0, 0, 255})) << "beyond the line's half width";
    EXPECT_EQ(at(41, 11), (Color4B{0, 0, 255, 255}));
    EXPECT_EQ(at(50, 20), (Color4B{0, 0, 0, 255})) << "past the triangle's long side";
    EXPECT_EQ(at(25, 5), (Color4B{255, 255, 0, 255}));
    EXPECT_EQ(at(15, 5), (Color4B{0, 0, 0, 255}));
    EXPECT_EQ(at(35, 5), (Color4B{0, 0, 0, 255}));
}

// The host hands its window's pixels over: a frame of that size is painted
// there (blue, green, red, unused), one of another size in the renderer's own.
TEST(SoftwareRenderer, PaintsIntoTheCallersMemoryWhileItIsTheFramesSize) {
    Harness h({.frameSize = {8, 4}, .designSize = {8, 4}});
    std::vector<std::uint32_t> window(10 * 4, 0);  // rows of 10 pixels, 8 used
    SoftwareRenderer painter({10, 20, 30, 255});
    painter.paintInto(window.data(), 8, 4, 10 * 4);
    painter.beginFrame({8, 4});
    painter.drawSolidRect(AffineTransform::identity(), {4, 0, 4, 4}, {200, 100, 50, 255});
    EXPECT_TRUE(painter.paintedIntoCaller());
    EXPECT_EQ(window[0] & 0xffffffu, 0x0a141eu);
    EXPECT_EQ(window[10 + 7] & 0xffffffu, 0xc86432u);
    EXPECT_EQ(window[8], 0u) << "the row's padding is left alone";
    EXPECT_EQ(painter.frame().pixel(7, 1), (Color4B{200, 100, 50, 255}));

    painter.paintInto(window.data(), 9, 4, 10 * 4);
    window.assign(window.size(), 0);
    painter.beginFrame({8, 4});
    EXPECT_FALSE(painter.paintedIntoCaller());
    EXPECT_EQ(window[0], 0u);
    EXPECT_EQ(painter.frame().pixel(0, 0), (Color4B{10, 20, 30, 255}));
}

TEST(LayerGradient, StartsAtTheTopAndMultipliesTheLayersOpacity) {
    Harness h;
    LayerGradient* g = LayerGradient::create({20, 20, 20, 100}, {20, 20, 20, 200});
    LayerGradient::Corners c = g->cornerColors();
    EXPECT_EQ(c.topLeft.a, 100);
    EXPECT_EQ(c.topRight.a, 100);
    EXPECT_EQ(c.bottomLeft.a, 200);
    EXPECT_EQ(c.bottomRight.a, 200);
    g->setOpacity(128);
    EXPECT_EQ(g->cornerColors().bottomLeft.a, 100);
    // A sideways vector: start on the left.
    g->setVector({1, 0});
    EXPECT_EQ(g->cornerColors().topLeft.a, 50);
    EXPECT_EQ(g->cornerColors().topRight.a, 100);
}

}  // namespace
