#include <gtest/gtest.h>

#include <optional>

#include "WidgetTestSupport.h"
#include "engine/GLView.h"
#include "engine/RecordingRenderer.h"
#include "ui/ClippingLayer.h"

namespace {

using engine::Color4B;
using engine::DrawCommand;
using engine::LayerColor;
using engine::Point;
using engine::Rect;
using engine::Size;

class ClippingLayerTest : public widgettest::WidgetTest {
protected:
    // A clipping layer with its bottom-left corner at `corner` and a colour
    // fill larger than itself, tagged so its draw can be found.
    ClippingLayer* addClip(engine::Node* parent, Point corner, Size size, int fillTag) {
        ClippingLayer* clip = ClippingLayer::create(size);
        clip->setAnchorPoint({0, 0});
        clip->setPosition(corner);
        parent->addChild(clip);
        LayerColor* fill = LayerColor::create({200, 40, 40, 255}, 2000, 2000);
        fill->setPosition(-500, -500);
        clip->addChild(fill, 0, fillTag);
        return clip;
    }

    // The scissor of the n-th solid rectangle drawn in the last frame.
    std::optional<Rect> scissorOfDraw(std::size_t n) {
        std::size_t seen = 0;
        for (const DrawCommand& c : harness().recording()->commands())
            if (c.kind == DrawCommand::Kind::SolidRect && seen++ == n) return c.scissor;
        ADD_FAILURE() << "no draw " << n;
        return std::nullopt;
    }

    void drawFrame() {
        harness().startRecording();
        harness().step();
    }
};

void expectRect(const std::optional<Rect>& actual, const Rect& expected) {
    ASSERT_TRUE(actual.has_value());
    EXPECT_FLOAT_EQ(actual->origin.x, expected.origin.x);
    EXPECT_FLOAT_EQ(actual->origin.y, expected.origin.y);
    EXPECT_FLOAT_EQ(actual->size.width, expected.size.width);
    EXPECT_FLOAT_EQ(actual->size.height, expected.size.height);
}

TEST_F(ClippingLayerTest, CreateSetsTheSizeAndPlacesByTheAnchor) {
    ClippingLayer* clip = ClippingLayer::create({300, 200});
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getContentSize(), Size(300, 200));
    EXPECT_FALSE(clip->isIgnoreAnchorPointForPosition());
    EXPECT_FALSE(clip->isTouchEnabled());
}

TEST_F(ClippingLayerTest, ChildrenDrawOnlyInsideAndTheTestIsPutBack) {
    // Centred by its anchor at (400, 300), scaled up: the rectangle is the
    // content size at the converted origin, the node's scale not applied.
    ClippingLayer* clip = ClippingLayer::create({200, 100});
    clip->setPosition(400, 300);
    clip->setScale(2);
    scene()->addChild(clip);
    clip->addChild(LayerColor::create({0, 0, 255, 255}, 50, 50));
    scene()->addChild(LayerColor::create({0, 255, 0, 255}, 10, 10), 5);  // drawn after the clip

    drawFrame();
    // The touch probe draws nothing; the clipped child is the first solid rect.
    expectRect(scissorOfDraw(0), Rect(200, 200, 200, 100));
    EXPECT_FALSE(scissorOfDraw(1).has_value());
    EXPECT_FALSE(harness().view().isScissorTestEnabled());
}

TEST_F(ClippingLayerTest, NestedLayersClipToTheOverlap) {
    struct Case {
        const char* name;
        Point innerCorner;  // in the outer layer's space
        Size innerSize;
        Rect expected;  // frame pixels
    };
    // The outer layer covers (100, 100) to (500, 400).
    const Case cases[] = {
        {"overlapping the top right", {300, 200}, {300, 300}, Rect(400, 300, 100, 100)},
        {"wholly inside", {50, 50}, {100, 100}, Rect(150, 150, 100, 100)},
        {"covering it", {-50, -50}, {600, 600}, Rect(100, 100, 400, 300)},
        {"apart", {600, 0}, {100, 100}, Rect(700, 100, 0, 100)},
        {"apart above", {0, 500}, {100, 100}, Rect(100, 600, 100, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Node* holder = engine::Node::create();
        scene()->addChild(holder);
        ClippingLayer* outer = addClip(holder, {100, 100}, {400, 300}, 1);
        addClip(outer, c.innerCorner, c.innerSize, 2);

        drawFrame();
        expectRect(scissorOfDraw(0), Rect(100, 100, 400, 300));
        expectRect(scissorOfDraw(1), c.expected);
        // The outer box is back for what the outer layer draws after the inner one.
        EXPECT_FALSE(harness().view().isScissorTestEnabled());
        holder->removeFromParent();
    }
}

TEST_F(ClippingLayerTest, AnInnerLayerRestoresTheOuterBox) {
    ClippingLayer* outer = addClip(scene(), {100, 100}, {400, 300}, 1);
    addClip(outer, {0, 0}, {50, 50}, 2);
    outer->addChild(LayerColor::create({0, 0, 0, 255}, 10, 10), 10);  // after the inner layer

    drawFrame();
    expectRect(scissorOfDraw(1), Rect(100, 100, 50, 50));
    expectRect(scissorOfDraw(2), Rect(100, 100, 400, 300));
}

TEST_F(ClippingLayerTest, PixelsFollowTheDesignMultiplierAndTheContentScale) {
    struct Case {
        float multiplier;
        float contentScale;
    };
    for (const Case& c : {Case{1.21f, 1}, Case{1.21f, 2}, Case{2, 1}, Case{1, 1.5f}}) {
        SCOPED_TRACE(testing::Message() << "multiplier " << c.multiplier << " content scale " << c.contentScale);
        ClippingLayer::setResolutionMultiplier(c.multiplier);
        harness().director().setContentScaleFactor(c.contentScale);
        ClippingLayer* clip = addClip(scene(), {100, 50}, {300, 200}, 1);

        drawFrame();
        const float k = c.multiplier * c.contentScale;
        expectRect(scissorOfDraw(0), Rect(100 * k, 50 * k, 300 * k, 200 * k));
        clip->removeFromParent();
    }
    ClippingLayer::setResolutionMultiplier(1);
    harness().director().setContentScaleFactor(1);
}

TEST_F(ClippingLayerTest, AnUnusableMultiplierCountsAsOne) {
    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        ClippingLayer::setResolutionMultiplier(bad);
        EXPECT_EQ(ClippingLayer::getResolutionMultiplier(), 1.0f) << bad;
    }
}

TEST_F(ClippingLayerTest, Snapshot) {
    // A blue frame with a red inner panel that reaches past its right edge:
    // red shows only inside the blue rectangle, over the green half.
    scene()->addChild(LayerColor::create({40, 40, 40, 255}));
    ClippingLayer* outer = ClippingLayer::create({500, 400});
    outer->setAnchorPoint({0, 0});
    outer->setPosition(100, 150);
    scene()->addChild(outer);
    outer->addChild(LayerColor::create({40, 80, 200, 255}, 2000, 2000));
    ClippingLayer* inner = ClippingLayer::create({500, 150});
    inner->setAnchorPoint({0, 0});
    inner->setPosition(250, 100);
    outer->addChild(inner);
    inner->addChild(LayerColor::create({220, 40, 40, 255}, 2000, 2000));
    LayerColor* green = LayerColor::create({40, 180, 60, 255}, 300, 400);
    green->setPosition(600, 150);
    scene()->addChild(green);
    snapshot("ClippingLayer");
}

}  // namespace
