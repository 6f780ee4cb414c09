// The battle screen's own touches and its camera: pan, pinch, the tapped
// tile, the limits and the camera moves.
#include <gtest/gtest.h>

#include <cmath>

#include "BattleSceneTestSupport.h"
#include "engine/Director.h"

namespace battletest {
namespace {

// Drives a loaded battle scene with simulated fingers and direct camera calls, then reads the
// result off the terrain node. Panning and zooming show up as that node's position and scale, so
// the tests set its scale, send a pinch, a drag or panCameraTo, and compare. Picking shows up in
// the last tapped tile, where (-1, -1) stands for no tile. Screen points depend on the present pan
// and zoom, so they are worked out after the camera has been placed.
class Camera : public SceneTest {
protected:
    // A map with no limits: small enough to stay centred at every zoom.
    BattleScene* openSmall(const std::string& map = "NoMapFile") {
        MatchBuilder m(4, 4, map);
        m.faction(1, kMe, true);
        return openLoaded(m.t);
    }
    // Goes through the terrain node's own transform, so the result holds for the zoom and position
    // of this moment. A point taken before a scale or a pan no longer lies on its tile.
    engine::Point screenOf(BattleScene* scene, const engine::Point& terrain) {
        return scene->getTerrainNode()->convertToWorldSpace(terrain);
    }
    // Two fingers from a distance apart to another, about the screen's centre.
    void pinch(float from, float to) {
        // Both fingers keep the same distance from this point, so the pinch has no sideways drift:
        // from 200 puts them at x 412 and 612.
        const engine::Point c(512, 384);
        const int a = harness().touchDown(c - engine::Point(from / 2, 0));
        const int b = harness().touchDown(c + engine::Point(from / 2, 0));
        for (int i = 1; i <= 4; ++i) {
            // Four even steps, one frame apart. From 200 to 80 the distances are 170, 140, 110 and
            // 80.
            const float d = from + (to - from) * i / 4;
            harness().touchMove(a, c - engine::Point(d / 2, 0));
            harness().touchMove(b, c + engine::Point(d / 2, 0));
            harness().step();
        }
        // The fingers lift where the last move left them, so the lift adds no movement of its own.
        harness().touchUp(a, c - engine::Point(to / 2, 0));
        harness().touchUp(b, c + engine::Point(to / 2, 0));
    }
};

TEST_F(Camera, APinchZoomsWithinItsBounds) {
    BattleScene* scene = openSmall();
    ASSERT_NE(scene, nullptr);
    engine::Node* terrain = scene->getTerrainNode();
    // The zoom follows the ratio of the finger distances: 0.5 * 300 / 200 = 0.75. Results outside
    // 0.25 to 0.85 stop at the bound, as the first two rows show.
    const struct {
        float start, from, to, zoom;
    } cases[] = {
        {0.5f, 200, 80, 0.25f},   // would be 0.2
        {0.5f, 100, 200, 0.85f},  // would be 1.0
        {0.5f, 200, 300, 0.75f},
    };
    for (const auto& c : cases) {
        // A pinch multiplies the zoom it finds, so the start is set again for each row; otherwise
        // the second would begin at the 0.25 left by the first.
        terrain->setScale(c.start);
        pinch(c.from, c.to);
        EXPECT_NEAR(terrain->getScale(), c.zoom, 1e-4) << c.from << " to " << c.to;
        // With both fingers up the scene must have forgotten the pinch, or the next row would
        // begin with stale touches.
        EXPECT_FALSE(scene->isPinching());
        EXPECT_EQ(scene->getActiveTouchCount(), 0u);
    }
    EXPECT_EQ(scene->getLastTappedTile(), engine::Point(-1, -1)) << "two fingers pick no tile";
}

TEST_F(Camera, CameraMovesFitClampAndAnimate) {
    BattleScene* scene = openSmall();
    ASSERT_NE(scene, nullptr);
    engine::Node* terrain = scene->getTerrainNode();
    // Zoom 0 asks for the zoom that fits the two points. 0.5208 * 1024 is about 533, which gives
    // 0.267 for a span of 2000; 768 * 0.53125 is 408, which gives 0.272 for a height of 1500. A
    // zoom above 0 is taken as given apart from the lower bound, so 1.5 passes although a pinch
    // stops at 0.85.
    const struct {
        engine::Point from, to;
        float zoom, expected;
    } cases[] = {
        {{0, 0}, {100, 0}, 0, 1},  // fits at 5.33, at most 1
        {{0, 0}, {2000, 0}, 0, 0.5208f * 1024 / 2000},
        {{0, 0}, {0, 1500}, 0, 768 * 0.53125f / 1500},
        {{0, 0}, {0, 0}, 0.1f, 0.25f},  // never below 0.25
        {{0, 0}, {0, 0}, 1.5f, 1.5f},
    };
    for (const auto& c : cases) {
        // Without animation the zoom is in place when the call returns, so no frame has to pass
        // before the check.
        scene->panCameraTo(c.from, c.to, c.zoom, false, 0, CameraPanModeLinear);
        EXPECT_NEAR(terrain->getScale(), std::max(c.expected, 0.25f), 1e-4);
    }
    // Differs from the 1.5 of the last row and from the fit's upper limit of 1, so a kept zoom
    // can't be mistaken for either.
    terrain->setScale(0.7f);
    scene->panCameraTo({0, 0}, {0, 0}, -1, false, 0, CameraPanModeLinear);
    EXPECT_FLOAT_EQ(terrain->getScale(), 0.7f) << "zoom below 0 keeps the zoom";

    // The animated move starts from the present zoom, so 0.7 still stands right after the call;
    // 0.6 seconds then outlast its half second.
    scene->panCameraTo(2, 1, 0.5f, true, 0.5f, CameraPanModeEaseOut);
    EXPECT_FLOAT_EQ(terrain->getScale(), 0.7f);
    harness().advance(0.6);
    EXPECT_FLOAT_EQ(terrain->getScale(), 0.5f);
}

TEST_F(Camera, ASmallMapStaysCentredWhateverThePan) {
    BattleScene* scene = openSmall();
    ASSERT_NE(scene, nullptr);
    engine::Node* terrain = scene->getTerrainNode();
    // The largest zoom a pinch can reach, and so the hardest case for a map that must still fit.
    terrain->setScale(0.85f);
    // Zoom -1 keeps 0.85 and settles the node for that scale. The position read next is the
    // reference for the drag and for the limits.
    scene->panCameraTo(0, 0, -1, false, 0, CameraPanModeLinear);
    const engine::Point centred = terrain->getPosition();
    harness().drag({300, 300}, {700, 600}, 4);
    EXPECT_EQ(terrain->getPosition(), centred);
    // The map's middle is on the screen's centre.
    const float mapLeft = scene->positionAt(0, 3).x - scene->getGridWidth() / 2;
    // Row and column run diagonally, so on this 4 by 4 map (0, 3) is the leftmost tile and (3, 0)
    // the rightmost. Half a grid width beyond them gives the map's outer edges.
    const float mapRight = scene->positionAt(3, 0).x + scene->getGridWidth() / 2;
    EXPECT_NEAR(screenOf(scene, {(mapLeft + mapRight) / 2, 0}).x, 512, 0.01);
    // A position far outside on both axes comes back as the centred one, since a map that fits
    // leaves no room to move.
    const engine::Point adjusted = scene->getTerrainPosAdjustedForLimits({-5000, 7000});
    EXPECT_NEAR(adjusted.x, centred.x, 0.01);
    EXPECT_NEAR(adjusted.y, centred.y, 0.01);
}

TEST_F(Camera, ATapPicksTheTileAndAMoveOfOnePointPicksNothing) {
    MatchBuilder m(6, 6, "NoMapFile");
    m.faction(1, kMe, true);
    // (2, 2) raised one grid height sits over (1, 1); (4, 1) is impassable.
    MapArray heights(6, 6);
    heights.set(2, 2, 2);
    MapArray terrain(6, 6);
    // This value makes (1, 1) the tile that gets passed over further down, while the raised (2, 2)
    // behind the same screen point stays pickable.
    terrain.set(1, 1, 10);
    m.t.grid(4, heights).grid(5, terrain);
    BattleScene* scene = openLoaded(m.t);
    ASSERT_NE(scene, nullptr);
    scene->getTerrainNode()->setScale(0.8f);
    scene->panCameraTo(2, 2, -1, false, 0, CameraPanModeLinear);

    // Three corners and an inner tile, two of them with unequal x and y so that swapped axes fail.
    // (0, 5) comes last because the label checks below read the final tap.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {3, 4}, {5, 5}, {0, 5}}) {
        harness().tap(screenOf(scene, scene->positionCenterAt(x, y)));
        EXPECT_EQ(scene->getLastTappedTile(), engine::Point(x, y));
    }
    // The diagnostic labels follow the tap and stay invisible.
    EXPECT_EQ(scene->getDiagnosticLabel(0)->getString(), "Tile X: 0");
    EXPECT_EQ(scene->getDiagnosticLabel(1)->getString(), "Tile Y: 5");
    EXPECT_EQ(scene->getDiagnosticLabel(0)->getOpacity(), 0);
    // The first tile along the search that holds the point: the one behind,
    // unless it is passed over while impassable tiles are skipped.
    const engine::Point shared = screenOf(scene, scene->positionCenterAt(2, 2));
    EXPECT_TRUE(scene->camera().skipImpassableTiles) << "set when the HUD is built";
    // With the skip off the search stops at (1, 1), the first tile that holds the point. With it
    // on, the same tap goes past that tile and ends at (2, 2).
    scene->camera().skipImpassableTiles = false;
    harness().tap(shared);
    EXPECT_EQ(scene->getLastTappedTile(), engine::Point(1, 1));
    scene->camera().skipImpassableTiles = true;
    harness().tap(shared);
    EXPECT_EQ(scene->getLastTappedTile(), engine::Point(2, 2));
    // Off the map.
    harness().tap(screenOf(scene, scene->positionCenterAt(9, 9)));
    // The tap before picked (2, 2), so a miss clears the old tile instead of leaving it.
    EXPECT_EQ(scene->getLastTappedTile(), engine::Point(-1, -1));

    // A finger that moves by one point before it lifts picks nothing.
    const engine::Point at = screenOf(scene, scene->positionCenterAt(0, 0));
    const int id = harness().touchDown(at);
    harness().touchMove(id, at + engine::Point(1, 0));
    harness().touchUp(id, at + engine::Point(1, 0));
    EXPECT_EQ(scene->getLastTappedTile(), engine::Point(-1, -1));
    // The lift also clears the moved flag, so the next touch starts as a possible tap.
    EXPECT_FALSE(scene->isTouchMoved());

    // Without a tile size every point is off the map.
    EXPECT_EQ(scene->convertGridPointToMapXY(scene->positionCenterAt(0, 0)), engine::Point(0, 0));
    // Comes last because the scene keeps the zero height for the rest of the test.
    scene->board().gridHeight = 0;
    EXPECT_EQ(scene->convertGridPointToMapXY(scene->positionCenterAt(0, 0)), engine::Point(-1, -1));
    EXPECT_EQ(scene->convertGridPointToMapXY({1e30f, -1e30f}), engine::Point(-1, -1));
}

TEST_F(Camera, NoPanOrPinchInTheBattlePhaseOrBeforeLoadingEnds) {
    MatchBuilder m(8, 8);
    m.faction(1, kMe, true);
    // Opened without loading, on the builder's default map, which has room to pan, unlike the
    // small maps above.
    BattleScene* scene = open(m.t);
    ASSERT_NE(scene, nullptr);
    // Before the first load has ended every touch is taken and ignored.
    harness().tap({512, 384});
    EXPECT_EQ(scene->getActiveTouchCount(), 0u);
    load(scene);
    // Long enough for the curtain to finish and touch input to be enabled.
    harness().advance(0.4);

    engine::Node* terrain = scene->getTerrainNode();
    const engine::Point start = terrain->getPosition();
    harness().drag({512, 384}, {540, 390}, 3);
    // Proves that a drag does move this map; without it the unchanged positions below would show
    // nothing about the locks.
    EXPECT_NE(terrain->getPosition(), start) << "the sample map pans at its start zoom";

    // Each row closes the camera by one means alone: the phase, the camera lock or the input lock.
    const struct {
        BattleScenePhase phase;
        bool cameraLock;
        bool inputLocked;
    } locks[] = {{BattleScenePhaseBattle, false, false},
                 {BattleScenePhaseCommand, true, false},
                 {BattleScenePhaseCommand, false, true}};
    for (const auto& lock : locks) {
        // All three values are written for each row, which also lifts the lock of the row before.
        scene->board().setBattleScenePhase(lock.phase);
        scene->camera().cameraLock = lock.cameraLock;
        scene->camera().inputLocked = lock.inputLocked;
        const engine::Point before = terrain->getPosition();
        const float zoom = terrain->getScale();
        harness().drag({512, 384}, {560, 400}, 3);
        // Would multiply the zoom by 0.6 if it got through.
        pinch(200, 120);
        EXPECT_EQ(terrain->getPosition(), before);
        EXPECT_EQ(terrain->getScale(), zoom);
    }
}

}  // namespace
}  // namespace battletest
