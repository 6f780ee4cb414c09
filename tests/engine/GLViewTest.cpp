/*
 * Checks how the view fits a design-sized picture into a frame and how its immediate drawing calls
 * reach a renderer. Scale, viewport and visible size are compared for several frame and design
 * sizes, and a scissor rectangle is converted between design points and frame pixels. Drawing is
 * looked at from two sides: a recording renderer shows the commands, and a software renderer shows
 * the resulting pixels. Line width, draw colour and blend function are state of the view, so the
 * order of set and draw calls decides what a command carries.
 */
#include <gtest/gtest.h>

#include "engine/GLView.h"
#include "engine/Layer.h"
#include "engine/RecordingRenderer.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;
using engine::testing::HarnessOptions;

namespace {

// Fit policy 1: the larger ratio in both axes, centred; what overflows is cut.
TEST(GLView, NoBorderFitWithLandscapeAndPortraitFrames) {
    struct Case {
        Size frame, design;
        float scale;
        Rect viewPort;
        Size visible;
    };
    // In the third case the ratios are 800 / 1280 = 0.625 and 1280 / 800 = 1.6, so the scale is
    // 1.6. The design becomes 2048 x 1280 pixels, its left edge lies at (800 - 2048) / 2 = -624,
    // and 800 / 1.6 = 500 points of its width stay visible.
    const Case cases[] = {
        {{1280, 800}, {1280, 800}, 1, {0, 0, 1280, 800}, {1280, 800}},
        {{1280, 800}, {1024, 768}, 1.25f, {0, -80, 1280, 960}, {1024, 640}},
        {{800, 1280}, {1280, 800}, 1.6f, {-624, 0, 2048, 1280}, {500, 800}},
        {{1057.85f, 661.16f}, {1057.85f, 661.16f}, 1, {0, 0, 1057.85f, 661.16f}, {1057.85f, 661.16f}},
    };
    for (const Case& c : cases) {
        Harness h(HarnessOptions{.frameSize = c.frame, .designSize = c.design, .policy = kResolutionNoBorder});
        GLView& view = h.view();
        EXPECT_FLOAT_EQ(view.getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(view.getScaleY(), c.scale);
        EXPECT_NEAR(view.getViewPortRect().origin.x, c.viewPort.origin.x, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().origin.y, c.viewPort.origin.y, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().size.width, c.viewPort.size.width, 1e-3);
        EXPECT_NEAR(view.getViewPortRect().size.height, c.viewPort.size.height, 1e-3);
        EXPECT_NEAR(view.getVisibleSize().width, c.visible.width, 1e-3);
        EXPECT_NEAR(view.getVisibleSize().height, c.visible.height, 1e-3);
        // The window size stays the design size even where the fit cuts some of it off; only the
        // visible size shrinks.
        EXPECT_EQ(h.director().getWinSize(), c.design);
    }
}

TEST(GLView, TheScissorBoxIsFramePixelsAndConvertsFromPoints) {
    Harness h(HarnessOptions{.frameSize = {1280, 800}, .designSize = {1024, 768}, .policy = kResolutionNoBorder});
    GLView& view = h.view();
    EXPECT_FALSE(view.isScissorTestEnabled());
    view.setScissorInPoints(100, 100, 200, 50);
    // The scale is 1.25 and the viewport starts at (0, -80), so x is 100 * 1.25 = 125 and y is 100
    // * 1.25 - 80 = 45. The size is scaled but not moved: 200 x 50 gives 250 x 62.5.
    EXPECT_EQ(view.getScissorBox(), Rect(125, 45, 250, 62.5f));
    // The way back undoes the offset before the scale: (45 + 80) / 1.25 = 100.
    EXPECT_EQ(view.getScissorRect(), Rect(100, 100, 200, 50));
    view.enableScissorTest();
    EXPECT_TRUE(view.isScissorEnabled());
    view.disableScissorTest();
    EXPECT_FALSE(view.isScissorTestEnabled());
    view.setScissorBox({1, 2, 3, 4});
    EXPECT_EQ(view.getScissorBox(), Rect(1, 2, 3, 4));
}

// A node drawing lines and a polygon in its draw, as the aura layer does.
class Outline : public Node {
public:
    static Outline* create() {
        auto* node = new Outline();
        node->autorelease();
        return node;
    }
    // The points below are in the node's own space, and nodeToWorld goes along with each call to
    // place them. The solid polygon takes its colour as an argument, while the lines use the draw
    // colour set before them.
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override {
        GLView* view = GLView::sharedOpenGLView();
        view->setLineWidth(3);
        view->setDrawColor4F({1, 0, 0, 1});
        view->drawLine(renderer, nodeToWorld, {0, 0}, {10, 0});
        view->drawPoly(renderer, nodeToWorld, {{0, 0}, {10, 0}, {10, 10}}, true);
        view->setBlendFunc(BlendFunc::additive());
        view->drawSolidPoly(renderer, nodeToWorld, {{0, 0}, {10, 0}, {0, 10}}, {0, 0, 1, 0.5f});
        // The view is shared, so the blend function is put back for whatever draws next.
        view->setBlendFunc(BlendFunc::alpha());
    }
};

TEST(GLView, ImmediateDrawingGoesThroughTheRendererInTheNodesSpace) {
    Harness h;
    Scene* scene = Scene::create();
    Outline* node = Outline::create();
    node->setPosition(50, 60);
    scene->addChild(node);
    RecordingRenderer& rec = h.startRecording();
    h.runScene(scene);
    // One line comes from drawLine and three from the closed polygon, whose last side runs from
    // (10, 10) back to (0, 0).
    ASSERT_EQ(rec.count(DrawCommand::Kind::Line), 4u);
    ASSERT_EQ(rec.count(DrawCommand::Kind::SolidPolygon), 1u);
    const DrawCommand& line = rec.commands()[0];
    EXPECT_EQ(line.color, (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(line.lineWidth, 3);
    EXPECT_EQ(line.blend, BlendFunc::alpha());
    // The line's ends are moved by the node's position (50, 60); a horizontal line has a height of
    // 0.
    EXPECT_EQ(line.worldBounds(), Rect(50, 60, 10, 0));
    const DrawCommand& fill = rec.commands().back();
    // The alpha of 0.5 becomes 0.5 * 255 = 127.5, rounded up to 128.
    EXPECT_EQ(fill.color, (Color4B{0, 0, 255, 128}));
    EXPECT_EQ(fill.blend, BlendFunc::additive());
    EXPECT_EQ(fill.worldBounds(), Rect(50, 60, 10, 10));
    // A polygon of fewer than three points draws nothing.
    h.view().drawSolidPoly(rec, AffineTransform::identity(), {{0, 0}, {1, 1}}, {1, 1, 1, 1});
    EXPECT_EQ(rec.count(DrawCommand::Kind::SolidPolygon), 1u);
}

TEST(GLView, TheSoftwareRendererBlendsImmediateDrawingAsSet) {
    Harness h({.frameSize = {20, 20}, .designSize = {20, 20}});
    SoftwareRenderer painter;
    painter.beginFrame({20, 20});
    painter.drawSolidRect(AffineTransform::identity(), {0, 0, 20, 20}, {200, 0, 0, 255});
    h.view().setBlendFunc(BlendFunc::additive());
    h.view().drawSolidRect(painter, AffineTransform::identity(), {0, 0}, {10, 20}, {0, 1, 0, 1});
    h.view().setBlendFunc(BlendFunc::alpha());
    h.view().drawSolidRect(painter, AffineTransform::identity(), {10, 0}, {20, 20}, {0, 1, 0, 1});
    // Additive blending keeps the red below and adds the green: (200, 0, 0) + (0, 255, 0) = (200,
    // 255, 0). With alpha blending, the opaque green at x = 15 replaces the red.
    EXPECT_EQ(painter.frame().pixel(5, 10), (Color4B{200, 255, 0, 255}));
    EXPECT_EQ(painter.frame().pixel(15, 10), (Color4B{0, 255, 0, 255}));
}

}  // namespace
