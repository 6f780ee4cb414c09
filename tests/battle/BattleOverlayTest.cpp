// The two window overlays: the flat sheet and the outline in the player's colour.
#include <gtest/gtest.h>

#include <cmath>

#include "BattleScreenTestSupport.h"
#include "battle/BattleSceneFlatOverlay.h"
#include "battle/BattleSceneOutlineOverlay.h"
#include "engine/RecordingRenderer.h"

namespace battletest {
namespace {

// Checks the two overlays by the solid polygons they draw, compared in world coordinates with a
// 1024 by 768 window. Each test sets up an overlay, records a stepped frame through the shared
// harness, then filters the commands with polygons() and measures them with expectRect(). The flat
// sheet hangs on the terrain node and so must cancel the camera, while the outline hangs on the
// scene itself.
class BattleOverlayTest : public BattleScreenTest {
protected:
    std::vector<engine::DrawCommand> polygons() {
        std::vector<engine::DrawCommand> out;
        for (const auto& c : harness().recording()->commands())
            if (c.kind == engine::DrawCommand::Kind::SolidPolygon) out.push_back(c);
        return out;
    }
    static void expectRect(const engine::Rect& r, float x, float y, float w, float h) {
        EXPECT_NEAR(r.origin.x, x, 0.01);
        EXPECT_NEAR(r.origin.y, y, 0.01);
        EXPECT_NEAR(r.size.width, w, 0.01);
        EXPECT_NEAR(r.size.height, h, 0.01);
    }
};

TEST_F(BattleOverlayTest, FlatSheetCoversTheWindowAtAnyCamera) {
    makeUnit(kInfantry, 1, 2, 2);
    auto* overlay = BattleSceneFlatOverlay::create();
    EXPECT_EQ(overlay->getOpacity(), 0);
    EXPECT_EQ(overlay->getColor(), engine::colors::black);
    EXPECT_FALSE(overlay->isOpacityModifyRGB());
    overlay->setOpacity(120);
    engine::Node* terrain = scene().getTerrainNode();
    terrain->addChild(overlay, 2147483637);
    harness().startRecording();
    // The sheet inherits the terrain's scale and position, so its local size must grow as the map
    // shrinks: at scale 0.5 it needs 2048 by 1536 to cover the window.
    for (const auto& [scale, position] :
         {std::pair{1.0f, engine::Point{512, 600}}, std::pair{0.5f, engine::Point{300, -200}},
          std::pair{1.75f, engine::Point{-90, 40}}}) {
        terrain->setScale(scale);
        terrain->setPosition(position);
        harness().step();
        const auto drawn = polygons();
        // One recording spans all three steps, so a count of one also requires that commands()
        // holds just the latest frame.
        ASSERT_EQ(drawn.size(), 1u) << scale;
        expectRect(drawn[0].worldBounds(), 0, 0, 1024, 768);
        EXPECT_EQ(drawn[0].color.a, 120);
        EXPECT_EQ(drawn[0].blend, engine::BlendFunc::alpha());
    }
    harness().stopRecording();

    terrain->setScale(1.0f);
    terrain->setPosition({512, 600});
    overlay->setOpacity(140);  // 55 %
    snapshot("flat_overlay_55");
}

TEST_F(BattleOverlayTest, OutlineBandsAreAtLeastOneWide) {
    // The scale is cut to a whole number, not rounded, so 2.9 gives 2; zero, negative and
    // fractional scales below one are raised to 1.
    const struct {
        float uiScale;
        int band;
    } cases[] = {{1.0f, 1}, {1.5f, 1}, {2.0f, 2}, {2.9f, 2}, {0.5f, 1}, {0.0f, 1}, {-2.0f, 1}};
    for (const auto& c : cases) {
        java().answer(javanames::kGameActivity, "getDeviceBasedUIScale", "()F", c.uiScale);
        EXPECT_EQ(BattleSceneOutlineOverlay::create()->getBandWidth(), c.band) << c.uiScale;
    }

    // The loop leaves the answer at -2.0, so it is set again before create() to get a band of 2.
    java().answer(javanames::kGameActivity, "getDeviceBasedUIScale", "()F", 2.0f);
    auto* outline = BattleSceneOutlineOverlay::create();
    outline->setColorForFaction(nullptr);  // no owner faction: white
    EXPECT_EQ(outline->getColor(), engine::colors::white);
    outline->setColorForFaction(scene().getOwnerFaction());
    EXPECT_EQ(outline->getColor(), (engine::Color3B{200, 40, 40}));
    outline->setOpacity(255);
    scene().addChild(outline, 25);
    scene().getTerrainNode()->setScale(0.3f);  // the outline hangs on the scene; the map's zoom does not matter
    harness().startRecording();
    harness().step();
    const auto drawn = polygons();
    harness().stopRecording();
    ASSERT_EQ(drawn.size(), 4u);
    for (const auto& d : drawn) EXPECT_EQ(d.color, (engine::Color4B{200, 40, 40, 255}));
    expectRect(drawn[0].worldBounds(), 0, 0, 1024, 2);
    // The far bands start at the window's size less the band: 768 - 2 = 766 here, 1024 - 2 = 1022
    // below.
    expectRect(drawn[1].worldBounds(), 0, 766, 1024, 2);
    expectRect(drawn[2].worldBounds(), 0, 0, 2, 768);
    expectRect(drawn[3].worldBounds(), 1022, 0, 2, 768);
}

}  // namespace
}  // namespace battletest
