// The battle map on screen: its grid tiles, heights and terrain, the
// deployment areas, ground markers, doodads and their translucency, the
// floating texts, the map files, and the map triggers' registries.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AssetsWithout.h"
#include "BattleSceneTestSupport.h"
#include "BattleTestSupport.h"
#include "app/SettingsManager.h"
#include "app/SpriteSheetManager.h"
#include "battle/Doodad.h"
#include "battle/TriggerAction.h"
#include "engine/Containers.h"
#include "engine/FileUtils.h"
#include "engine/Image.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"
#include "engine/Touch.h"
#include "ui/MenuWithPriority.h"

namespace battletest {
namespace {

// Shared ground for the map tests. Each test fills a match table, usually through MatchBuilder,
// lets openLoaded turn it into a BattleScene and reads the result off the scene's nodes. The scene
// pointer is asserted first because everything after it is reached through it.
class Map : public SceneTest {
protected:
    // Builds a map layer from a few (x, y, value) cells; cells that are not listed keep what a new
    // MapArray holds.
    static MapArray grid(int w, int h, std::initializer_list<std::tuple<int, int, int>> cells) {
        MapArray m(w, h);
        for (auto [x, y, v] : cells) m.set(x, y, v);
        return m;
    }
    // Finds a tile by its tag, which counts column by column: on a map 2 high, tile (2, 1) has tag
    // 2 * 2 + 1 = 5. Coordinates must lie on the map, since (0, 2) would give tag 2 there, which
    // is tile (1, 0). Null when no child has the tag or it is not a sprite.
    static engine::Sprite* tile(BattleScene* scene, int x, int y) {
        return dynamic_cast<engine::Sprite*>(scene->getGridBatch()->getChildByTag(x * scene->getMapHeight() + y));
    }
};

TEST_F(Map, GridTilesTakeTheirTagDepthHeightAndTerrain) {
    MatchBuilder m(3, 2);
    m.faction(1, kMe, true);
    // Layer 4 holds the heights and layer 5 the terrain, so (2, 1) is the only raised tile and (1,
    // 0) the only one with terrain 10.
    m.t.grid(4, grid(3, 2, {{2, 1, 2}})).grid(5, grid(3, 2, {{1, 0, 10}}));
    BattleScene* scene = openLoaded(m.t);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getGridBatch()->getChildrenCount(), 6u);
    // The depths written out: (x + y) * 10, so tiles on one diagonal share a depth and a larger x
    // + y draws in front.
    const int depth[3][2] = {{0, 10}, {10, 20}, {20, 30}};
    const float H = scene->getGridHeight(), W = scene->getGridWidth();
    // With a grid height of 0 a raised tile and a flat one would share a position, and the height
    // check below would prove nothing.
    ASSERT_GT(H, 0);
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 2; ++y) {
            engine::Sprite* t = tile(scene, x, y);
            ASSERT_NE(t, nullptr) << x << "," << y;
            EXPECT_EQ(t->getTag(), x * 2 + y);
            EXPECT_EQ(t->getZOrder(), depth[x][y]);
            // The isometric projection: x and y both lead down the screen by half a tile. Tile (2,
            // 1) lies at W / 2 across and -1.5 H down, and its height of 2 lifts it to -0.5 H.
            const float flatY = -(x + y) * H / 2;
            EXPECT_FLOAT_EQ(t->getPositionX(), (x - y) * W / 2);
            // A tile of height 2 sits one grid height higher.
            EXPECT_FLOAT_EQ(t->getPositionY(), x == 2 && y == 1 ? flatY + H : flatY);
            // Terrain 10 keeps its tile, unseen.
            EXPECT_EQ(t->isVisible(), !(x == 1 && y == 0));
        }
    }
    // Temporary ids count downwards and each call uses one up, so two calls in a row give
    // different ids.
    EXPECT_EQ(scene->getNextTempFormationID(), -2);
    EXPECT_EQ(scene->getNextTempFormationID(), -3);
}

TEST_F(Map, DeploymentAreasMarkTheirTilesByFacing) {
    using Tiles = std::vector<std::pair<int, int>>;
    // Lists the tiles column by column, both ends included. The order matters, because the result
    // is compared as a vector with what marked returns.
    auto span = [](int x0, int x1, int y0, int y1) {
        Tiles t;
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) t.emplace_back(x, y);
        return t;
    };
    // Facings 1 and 3 give an area 4 wide in x and 8 in y, facings 0 and 2 one of 8 by 4, counted
    // from the corner (x, y) towards larger numbers. From (16, 18) facing 0 reaches x 23 and y 21,
    // and the 20 by 20 map cuts that to 16..19 and 18..19. From INT_MAX - 3 the far edge, 7
    // further on, no longer fits an int. Match type 3 marks nothing, yet the area is kept.
    const struct {
        int matchType;
        int areaId;
        int facing;
        int x, y;
        Tiles marked;
        std::size_t kept;
    } cases[] = {
        {1, 4, 3, 5, 10, span(5, 8, 10, 17), 1},
        {1, 4, 1, 5, 10, span(5, 8, 10, 17), 1},
        {1, 4, 0, 5, 10, span(5, 12, 10, 13), 1},
        {1, 4, 2, 5, 10, span(5, 12, 10, 13), 1},
        {3, 4, 0, 5, 10, {}, 1},
        {1, 0, 0, 5, 10, span(5, 12, 10, 13), 0},    // id 0: marks, is not kept
        {1, 4, 0, 16, 18, span(16, 19, 18, 19), 1},  // in-map tiles only
        {1, 4, 0, -3, -1, span(0, 4, 0, 2), 1},
        {1, 4, 0, INT_MAX - 3, 0, {}, 1},  // the server's numbers, far off the map
        {1, 4, 3, 0, INT_MAX - 5, {}, 1},
        {1, 4, 0, INT_MIN, INT_MIN, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        MatchBuilder m(20, 20);
        m.faction(3, kMe, true);
        Table area;
        // Field 1 is the area's id, 3 and 4 its corner and 5 its facing; the player's id in field
        // 2 ties it to the faction made above.
        area.i(1, c.areaId).i(2, kMe).i(3, c.x).i(4, c.y).i(5, c.facing);
        Table areas;
        areas.h(1, area);
        m.t.h(16, areas).i(21, c.matchType);
        BattleScene* scene = openLoaded(m.t);
        ASSERT_NE(scene, nullptr);
        // The 3 is the number given to the faction above: the marked tiles carry their owner, not
        // just a flag.
        EXPECT_EQ(marked(scene->getDeploymentMapArray(), 3), c.marked) << c.facing << " type " << c.matchType;
        EXPECT_EQ(scene->board().getDeploymentAreas().size(), c.kept);
        // Its marker and button are placed wherever the corner is.
        scene->addDeploymentAreaButtons();
    }
}

TEST_F(Map, GroundMarkersStackAndFlickerAway) {
    MatchBuilder m(4, 4);
    m.faction(1, kMe, true);
    BattleScene* scene = openLoaded(m.t);
    ASSERT_NE(scene, nullptr);
    // Three markers go on one tile, so only their depth decides which is seen: the confirmation on
    // top, then the out-of-range one, then the movement.
    engine::Sprite* move = scene->addGroundMarker(1, 2, GroundMarkerTypeMovement);
    engine::Sprite* zoc = scene->addGroundMarker(1, 2, GroundMarkerTypeAttackOutOfRange);
    engine::Sprite* red = scene->addGroundMarker(1, 2, GroundMarkerTypeConfirmMovement);
    ASSERT_TRUE(move && zoc && red);
    // A type without a marker gives null, whether it is None or a number cast into the enum.
    EXPECT_EQ(scene->addGroundMarker(1, 2, GroundMarkerTypeNone), nullptr);
    EXPECT_EQ(scene->addGroundMarker(1, 2, static_cast<GroundMarkerType>(10)), nullptr);
    EXPECT_GT(red->getZOrder(), zoc->getZOrder());
    EXPECT_GT(zoc->getZOrder(), move->getZOrder());
    EXPECT_EQ(red->getPosition(), scene->positionCenterAt(1, 2));
    EXPECT_EQ(red->getOpacity(), 215);
    EXPECT_EQ(zoc->getOpacity(), 255);
    // Both start at 0, so (1, 2) can only have come from the call.
    int x = 0, y = 0;
    scene->getFirstRedGroundMarkerXY(&x, &y);
    EXPECT_EQ(std::pair(x, y), std::pair(1, 2));

    // The red marker goes back to what the movement display holds there.
    scene->mapData().movementDisplayMap.set(1, 2, GroundMarkerTypeMovementBlocked);
    // Each red marker is taken off and its tile gets the marker type that movementDisplayMap holds
    // for it. The map was changed just before to a type not yet on the tile, which shows that the
    // new marker is read from the map and is not one of the older ones.
    scene->resetRedGroundMarkersToMovementMap();
    EXPECT_TRUE(scene->getGroundMarkers(GroundMarkerTypeConfirmMovement).empty());
    EXPECT_NE(scene->getGroundMarker(1, 2, GroundMarkerTypeMovementBlocked), nullptr);

    // A confirmation marker on another tile, added while the tile at (1, 2) still has its markers,
    // so the flicker has something to clear away and something to keep.
    scene->addGroundMarker(3, 3, GroundMarkerTypeConfirmAbility);
    scene->flickerConfirmGroundMarkers();
    engine::SpriteBatchNode* batch = scene->getGroundMarkerBatch();
    EXPECT_EQ(batch->getChildrenCount(), 1u) << "only the confirmation marker stays, blinking";
    EXPECT_FALSE(batch->getChildren()[0]->isVisible());
    // The blink starts hidden, is visible a quarter of a second later, and by 0.75 seconds in
    // total the marker has removed itself from the batch.
    harness().advance(0.25);
    EXPECT_TRUE(batch->getChildren()[0]->isVisible());
    harness().advance(0.5);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
}

TEST_F(Map, DoodadsTurnTranslucentOverUnitsAndPastTheListAreSkipped) {
    // Doodads.plist: 1 a tree of height 2, 2 a rock of height 0, 3 an animated fire of height 1.
    MatchBuilder m(6, 6);
    m.faction(1, kMe, true);
    // Layer 15 holds doodad ids by tile. Id 40 has no entry in the plist, so four cells give three
    // doodads and one log line.
    m.t.grid(15, grid(6, 6, {{3, 3, 1}, {5, 5, 2}, {1, 1, 3}, {0, 5, 40}}));
    Table state;
    state
        .h(1, formationTable({unitTable(1, 1, 1, 2, 2)}))   // behind the tree
        .h(2, formationTable({unitTable(2, 1, 1, 5, 5)}));  // on the rock
    m.t.i(7, 2).h(9, state);
    BattleScene* scene = openLoaded(m.t);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(harness().logContains("doodad 40 at (0, 5) is not in \"Doodads.plist\"; skipped"));
    ASSERT_EQ(scene->getDoodads().size(), 3u);
    // Looks a doodad up by its tile, so the test does not depend on the order of the scene's list.
    auto doodadAt = [&](int x, int y) -> Doodad* {
        for (Doodad* d : scene->getDoodads())
            if (d->tileX == x && d->tileY == y) return d;
        return nullptr;
    };
    Doodad* tree = doodadAt(3, 3);
    Doodad* rock = doodadAt(5, 5);
    Doodad* fire = doodadAt(1, 1);
    ASSERT_TRUE(tree && rock && fire);
    EXPECT_EQ(tree->getZOrder(), 57);
    EXPECT_EQ(tree->getPosition(), scene->positionAt(3, 3));
    EXPECT_EQ(tree->getSprite()->getScale(), 2);
    EXPECT_TRUE(fire->isAnimated());
    // The animated doodad holds one use of its sprite sheet while it lives; the end of this test
    // checks that it is given back.
    EXPECT_EQ(SpriteSheetManager::useCount("DoodadAnim.plist"), 1);
    // The cast makes a failed check print a number instead of a character.
    auto opacity = [](Doodad* d) { return static_cast<int>(d->getSprite()->getOpacity()); };
    EXPECT_EQ(opacity(tree), Doodad::kTranslucentOpacity);
    EXPECT_EQ(opacity(rock), 255) << "a doodad of height 0 stays solid";
    EXPECT_EQ(opacity(fire), 255);

    // Only the faction map changes here; no unit moves. The tree turns solid although its unit
    // still stands behind it, so translucency follows the faction ids on the tiles, where 0 means
    // nobody.
    scene->setFactionIDAt(2, 2, 0);
    scene->setFactionIDAt(1, 1, 1);
    // Works in both directions: it dims the fire, whose own tile is now taken, and restores the
    // tree.
    scene->setDoodadsNearUnitsToTranslucent();
    EXPECT_EQ(opacity(tree), 255);
    EXPECT_EQ(opacity(fire), Doodad::kTranslucentOpacity);

    // Grid mode 2: every doodad translucent, whatever the units.
    scene->getGridBatch()->setTag(2);
    scene->updateGridState();
    EXPECT_TRUE(scene->getGridBatch()->isVisible());
    for (Doodad* d : scene->getDoodads()) EXPECT_EQ(opacity(d), Doodad::kTranslucentOpacity);
    scene->getGridBatch()->setTag(0);
    scene->updateGridState();
    EXPECT_FALSE(scene->getGridBatch()->isVisible());

    // Another scene takes the battle's place, and the step lets the change happen so that the old
    // scene and its doodads are released.
    harness().runScene(engine::Scene::create());
    harness().step();
    EXPECT_EQ(SpriteSheetManager::useCount("DoodadAnim.plist"), 0) << "the fire's sheet goes with the battle";
}

TEST_F(Map, ADoodadWithoutAPictureIsAnEmptyNode) {
    // The values are strings, numbers included, so the height of 3 has to be parsed from text.
    engine::Dictionary* entry = engine::Dictionary::create();
    entry->setObject(engine::String::create("NoSuchPicture.png"), "Image");
    entry->setObject(engine::String::create("3"), "Height");
    Doodad* d = Doodad::create(entry);
    EXPECT_EQ(d->getSprite(), nullptr);
    EXPECT_EQ(d->height, 3);
    // Both calls reach a doodad that has no sprite to change, and must leave it at that.
    d->setTranslucent();
    d->setSolid();
    // Even without an entry create returns a node, just one without children.
    EXPECT_EQ(Doodad::create(nullptr)->getChildrenCount(), 0u);
}

TEST_F(Map, FloatingTextsRiseFromTheUnitAndOnceFromAFormationsCentre) {
    BattleScene* scene = openLoaded(worldMatchTable(80));
    ASSERT_NE(scene, nullptr);
    // Collects the floating labels afresh on each call, since they remove themselves when done.
    // The depth tells them from other labels on the terrain node, and in the order of the children
    // a newer text comes after an older one.
    auto labels = [&] {
        std::vector<engine::LabelTTF*> out;
        for (engine::Node* n : scene->getTerrainNode()->getChildren())
            if (auto* l = dynamic_cast<engine::LabelTTF*>(n); l && l->getZOrder() == BattleScene::kFloatingLabelZ)
                out.push_back(l);
        return out;
    };
    Formation* line = scene->getFormationWithID(1);
    // More than one unit is needed here, or one text for the formation could not be told from one
    // text for each unit.
    ASSERT_EQ(line->getUnitCount(), 3u);
    scene->addFloatingTextMessageOn(line, "-12", {255, 0, 0}, FloatingTextAnimTypeAdvantage);
    ASSERT_EQ(labels().size(), 1u) << "one text for the whole formation";
    // Texts start this far above their anchor: one grid height plus 20 points.
    const float lift = scene->getGridHeight() + 20;
    EXPECT_EQ(labels()[0]->getPosition(), line->getCenterPosition() + engine::Point(0, lift));
    EXPECT_EQ(labels()[0]->getString(), "-12");
    EXPECT_EQ(labels()[0]->getColor(), (engine::Color3B{255, 0, 0}));

    Unit* unit = scene->getUnitWithGameID(8);
    scene->addFloatingTextMessageOn(unit, "Stunned", {255, 255, 255}, FloatingTextAnimNone);
    ASSERT_EQ(labels().size(), 2u);
    EXPECT_EQ(labels()[1]->getPosition(), unit->getPosition() + engine::Point(0, lift));

    // They rise 50 points in a second and go.
    harness().advance(0.5);
    EXPECT_GT(labels()[1]->getPositionY(), unit->getPositionY() + lift);
    // That makes 1.2 seconds in all, past the one second a text lasts; both labels are gone,
    // whatever their animation type.
    harness().advance(0.7);
    EXPECT_TRUE(labels().empty());
}

TEST_F(Map, MapNamesBuildFileNamesOnlyWhenPlain) {
    // A plain name has 1 to 64 characters: letters, digits, underscore and hyphen pass, while a
    // dot, slash, space or percent sign fails. Names of 64 and 65 letters test the limit from both
    // sides.
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"TestMap", true},    {"A_b-9", true},       {std::string(64, 'a'), true}, {std::string(65, 'a'), false},
        {"", false},          {"../TestMap", false}, {"Test Map", false},          {"TestMap/x", false},
        {"Test%sMap", false},
    };
    for (const auto& c : cases) EXPECT_EQ(BattleScene::isSafeMapName(c.name), c.safe) << c.name;

    // A bad map name does not stop the battle from opening. It goes on without the map's files,
    // with no sprite sheets and a camera limit of 0, where the sample map's file sets 480.
    MatchBuilder m(4, 4, "../TestMap");
    m.faction(1, kMe, true);
    BattleScene* scene = openLoaded(m.t);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(harness().logContains("builds no file names; no map file is read"));
    EXPECT_TRUE(scene->getMapSpriteSheets().empty());
    EXPECT_EQ(scene->camera().mapLimitLeft, 0);

    MatchBuilder sample(8, 8);
    sample.faction(1, kMe, true);
    scene = openLoaded(sample.t);
    EXPECT_EQ(scene->getMapSpriteSheets(), std::vector<std::string>{"TestMapPicture.plist"});
    EXPECT_EQ(scene->camera().mapLimitLeft, 480);
    EXPECT_FLOAT_EQ(scene->getTerrainNode()->getScale(), 0.6f) << "the map data's start zoom";
}

// A map data file of its own in a folder of the search path.
std::string writeMapData(const std::string& map, const std::string& sheets) {
    // The folder may already exist, which create_directories accepts. The caller has to add the
    // returned folder to the search paths before opening a battle.
    const std::string folder = ::testing::TempDir() + "/battle-maps";
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read as soon as the function returns.
    std::ofstream(folder + "/" + map + "Data.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>MapData</key><dict><key>Spritesheets</key><array>)"
                                                     << sheets << "</array></dict></dict></plist>";
    return folder;
}

// One entry of the Spritesheets array. There is no startY, and the bounds are written as given,
// even when they make no sense.
std::string sheet(const char* name, long long startX, long long endX, long long endY) {
    return "<dict><key>filename</key><string>" + std::string(name) + "</string><key>startX</key><integer>" +
           std::to_string(startX) + "</integer><key>endX</key><integer>" + std::to_string(endX) +
           "</integer><key>endY</key><integer>" + std::to_string(endY) + "</integer></dict>";
}

// The map-picture batches in the order of the file's sheets.
std::vector<engine::SpriteBatchNode*> pictureBatches(BattleScene* scene) {
    std::vector<engine::SpriteBatchNode*> out;
    for (engine::Node* child : scene->getTerrainNode()->getChildren())
        if (auto* batch = dynamic_cast<engine::SpriteBatchNode*>(child);
            batch && child->getZOrder() == BattleScene::kMapPictureZ)
            out.push_back(batch);
    return out;
}

TEST_F(Map, MapPictureSheetsAreBoundedByTheirCheckedPieceCount) {
    // The bounds are chosen to break careless counting. INT_MIN to INT_MAX is 2^32 columns, more
    // than an int can hold, and an int counter running up to and including INT_MAX would never
    // pass its end. The last sheet is the ordinary one: columns 0 to 7, end included, by 4 rows
    // make 32 pieces.
    const std::string folder = writeMapData(
        "SheetBounds", sheet("TestMapPicture", 5, 2, 3)                    // ends before it starts
                           + sheet("TestMapPicture", INT_MIN, INT_MAX, 1)  // far too many pieces
                           + sheet("TestMapPicture", 0, INT_MAX, 0)        // no rows
                           + sheet("TestMapPicture", INT_MAX - 1, INT_MAX, 1) + sheet("TestMapPicture", 0, 7, 4));
    // Has to come before openLoaded, which looks for the map's data file by name in the search
    // paths.
    engine::FileUtils::getInstance()->addSearchPath(folder);
    MatchBuilder m(8, 8, "SheetBounds");
    m.faction(1, kMe, true);
    BattleScene* scene = openLoaded(m.t);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(harness().logContains("map picture sheet \"TestMapPicture\" has"));
    std::vector<std::size_t> pieces;
    for (engine::SpriteBatchNode* batch : pictureBatches(scene)) pieces.push_back(batch->getChildrenCount());
    // Five sheets leave four batches: one sheet gets no batch at all, three batches stay empty,
    // and the ordinary sheet after them is still built in full.
    EXPECT_EQ(pieces, (std::vector<std::size_t>{0, 0, 0, 32}));
}

TEST_F(Map, MissingPicturesLeaveTheirFeatureOff) {
    // The sample assets without the grid, the ground markers and the map's
    // picture; a lone tile picture still gives the tile size.
    const std::string folder = testsupport::assetsWithout(
        BATTLE_ASSETS_DIR, {"GridSpriteSheet.png", "GroundMarkers.png", "TestMapPicture.png"},
        "battle-missing-pictures");
    // create_symlink throws if the link is already there, so the folder must not hold a Grid.png.
    std::filesystem::create_symlink(std::filesystem::path(BATTLE_ASSETS_DIR) / "OkBtn.png", folder + "/Grid.png");
    // Replaces the whole list instead of adding to it; with the full assets folder still in the
    // list the removed pictures would be found there.
    engine::FileUtils::getInstance()->setSearchPaths({folder});
    MatchBuilder m(8, 8);
    m.faction(1, kMe, true);
    BattleScene* scene = openLoaded(m.t);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getGridBatch(), nullptr);
    EXPECT_TRUE(harness().logContains("\"GridSpriteSheet.png\""));
    EXPECT_EQ(scene->getGroundMarkerBatch(), nullptr);
    EXPECT_TRUE(harness().logContains("\"GroundMarkers.png\""));
    EXPECT_EQ(scene->addGroundMarker(1, 2, GroundMarkerTypeMovement), nullptr);
    EXPECT_TRUE(pictureBatches(scene).empty());
    EXPECT_TRUE(harness().logContains("\"TestMapPicture.png\""));
    // Tiles are still found under a finger without the grid's pictures.
    ASSERT_GT(scene->getGridWidth(), 0);
    // The new touch starts with one reference and the RefPtr takes a second; the release below
    // gives up the first, leaving the RefPtr as the only owner.
    engine::RefPtr<engine::Touch> touch(
        new engine::Touch(0, scene->getTerrainNode()->convertToWorldSpace(scene->positionCenterAt(2, 3))));
    touch->release();
    // A round trip: the centre of tile (2, 3), turned into a world position, has to lead back to
    // the same tile.
    EXPECT_EQ(scene->convertTouchToMapXY(touch.get()), engine::Point(2, 3));
    // A few more frames, so that the scene also updates without the pictures.
    harness().step(5);
}

// Triggers of the registry, for the tests.
class CountingAction : public TriggerAction {
public:
    explicit CountingAction(engine::Dictionary* t) : TriggerAction("CountingAction", t) {}
    bool initTriggerAction(engine::Dictionary*) override { return true; }
    void run(BattleScene*) override { ++runs; }
    // Shared by all instances, because the registry creates the actions and not the test. It has
    // to be set back to 0 before a run is counted.
    static inline int runs = 0;
};

class FixedTrigger : public Trigger {
public:
    explicit FixedTrigger(engine::Dictionary* t) : Trigger("FixedTrigger", TriggerTypeRoundElapsed, t) {}
    // Reads the label from the entry's "tag" key, so that a test can tell two triggers of one type
    // apart. A missing entry or key gives an empty label.
    bool initTrigger(engine::Dictionary* t) override {
        const engine::String* tag = t ? t->valueForKey("tag") : nullptr;
        label = tag ? tag->getString() : "";
        return true;
    }
    bool checkTriggerConditions(BattleScene*) override { return true; }
    std::string label;
};

TEST_F(Map, TriggersOfUnknownTypesAreSkippedAndTheListIsInReverseOrder) {
    // Both types must be registered before the battle opens, since the map file's triggers are
    // created by name while it loads.
    Trigger::registerTrigger("FixedTrigger", [](engine::Dictionary* t) { return new FixedTrigger(t); });
    TriggerAction::registerTriggerAction("CountingAction", [](engine::Dictionary* t) { return new CountingAction(t); });
    const std::string folder = ::testing::TempDir() + "/battle-triggers";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/TriggerMapData.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>MapData</key><dict><key>Triggers</key><array>
<dict><key>TriggerType</key><string>FixedTrigger</string><key>tag</key><string>first</string>
  <key>TriggerDuration</key><real>2.5</real>
  <key>TriggerActions</key><array>
    <dict><key>TriggerActionType</key><string>CountingAction</string><key>TriggerDelay</key><real>1</real></dict>
    <dict><key>TriggerActionType</key><string>NoSuchAction</string></dict>
  </array></dict>
<dict><key>TriggerType</key><string>NoSuchTrigger</string></dict>
<dict><key>TriggerType</key><string>FixedTrigger</string><key>tag</key><string>second</string></dict>
</array></dict></dict></plist>)";
    engine::FileUtils::getInstance()->addSearchPath(folder);
    MatchBuilder m(4, 4, "TriggerMap");
    m.faction(1, kMe, true);
    BattleScene* scene = openLoaded(m.t);
    ASSERT_NE(scene, nullptr);
    // Three entries are listed and two are left: the unknown type leaves no null behind in the
    // list.
    ASSERT_EQ(scene->getTriggers().size(), 2u);
    for (const auto& t : scene->getTriggers()) ASSERT_NE(t, nullptr);
    // The list runs backwards, so the last usable entry of the file is at index 0. The cast holds
    // because FixedTrigger is the only type registered here.
    EXPECT_EQ(static_cast<FixedTrigger*>(scene->getTriggers()[0].get())->label, "second");
    Trigger* first = scene->getTriggers()[1].get();
    EXPECT_EQ(static_cast<FixedTrigger*>(first)->label, "first");
    // The unknown action is dropped on its own; its trigger and the other action stay.
    ASSERT_EQ(first->getActions().size(), 1u);
    EXPECT_FLOAT_EQ(first->getActions()[0]->getDelay(), 1);
    EXPECT_FLOAT_EQ(first->getDuration(), 2.5f);
    EXPECT_EQ(Trigger::newTriggerWithTemplate("NoSuchTrigger", nullptr), nullptr);

    // The follow-up (here: emptying the deployment menu) after the duration, at once for 0.
    const auto followUp = engine::callfunc_selector(&BattleScene::removeDeploymentAreaButtons);
    // Puts an item into the deployment menu and returns the count. The follow-up empties this
    // menu, so a count of 0 shows that it has run.
    auto pending = [&] {
        scene->getDeploymentMenu()->addChild(engine::MenuItem::create());
        return scene->getDeploymentMenu()->getChildrenCount();
    };
    CountingAction::runs = 0;
    ASSERT_EQ(pending(), 1u);
    first->runWithFollowUp(scene, followUp);
    // The action has run before the clock moves at all, even with its delay of 1; only the
    // follow-up waits.
    EXPECT_EQ(CountingAction::runs, 1);
    // 2.4 seconds is just short of the duration of 2.5, and 0.2 more takes it past.
    harness().advance(2.4);
    EXPECT_EQ(scene->getDeploymentMenu()->getChildrenCount(), 1u);
    harness().advance(0.2);
    EXPECT_EQ(scene->getDeploymentMenu()->getChildrenCount(), 0u);
    ASSERT_EQ(pending(), 1u);
    // This trigger has no TriggerDuration in the file, which counts as 0: the menu is empty
    // without any advance of the clock.
    scene->getTriggers()[0]->runWithFollowUp(scene, followUp);
    EXPECT_EQ(scene->getDeploymentMenu()->getChildrenCount(), 0u);
    // The registries are static and outlive the scene, so the test types are taken out again
    // before other tests run.
    Trigger::clearRegistry();
    TriggerAction::clearRegistry();
}

// The sample maps' pictures, read where the battle put their pieces: under
// each tile's centre lies that tile's own top face (ground of its height,
// the checker telling it from its neighbours), under each unit's feet its
// tile, and past the map's side corners nothing.
TEST_F(Map, TheSampleMapPicturesLieUnderTheTilesTheBattlePlaces) {
    const struct {
        int matchId;
        const char* sheet;
    } maps[] = {{77, "TestMapPicture"},
                {80, "TestMapRisePicture"},
                {81, "TestMapFlatPicture"},
                {131, "VoskCampaignWelcomeRugMap1Picture"},
                {132, "VoskCampaignGamingTableMap1Picture"}};
    for (const auto& map : maps) {
        SCOPED_TRACE(map.sheet);
        engine::Image sheet;
        // The picture is loaded a second time, straight from its file, so that single pixels can
        // be read and compared with where the scene put the pieces.
        ASSERT_TRUE(engine::Image::loadPng(std::string(BATTLE_ASSETS_DIR) + "/" + map.sheet + ".png", sheet));
        BattleScene* scene = openLoaded(worldMatchTable(map.matchId));
        ASSERT_NE(scene, nullptr);
        std::vector<engine::SpriteBatchNode*> batches;
        for (engine::Node* child : scene->getTerrainNode()->getChildren())
            if (child->getZOrder() == BattleScene::kMapPictureZ)
                if (auto* batch = dynamic_cast<engine::SpriteBatchNode*>(child)) batches.push_back(batch);
        ASSERT_EQ(batches.size(), 1u);
        // The picture's pixel at a point of the terrain node; transparent
        // where no piece lies.
        const auto at = [&](engine::Point p) {
            // The pieces' positions are in the batch's own units, so the batch's scale is divided
            // out of the terrain point first.
            const engine::Point q(p.x / batches[0]->getScaleX(), p.y / batches[0]->getScaleY());
            for (engine::Node* child : batches[0]->getChildren()) {
                auto* piece = static_cast<engine::Sprite*>(child);
                const engine::Rect r = piece->getTextureRect();
                // A piece's position is its centre, so its left and top edges lie half a size
                // away.
                const float left = piece->getPositionX() - r.size.width / 2;
                const float top = piece->getPositionY() + r.size.height / 2;
                // The left and top edges belong to a piece, the right and bottom ones do not. A
                // point on a shared edge therefore falls in one piece only, and the pixel offset
                // stays inside the rectangle: 0 to 63 for a width of 64.
                if (q.x < left || q.x >= left + r.size.width || q.y > top || q.y <= top - r.size.height) continue;
                // Node y grows upwards and image rows grow downwards, so the row is the distance
                // from the piece's top edge.
                return sheet.pixel(static_cast<int>(r.origin.x + (q.x - left)),
                                   static_cast<int>(r.origin.y + (top - q.y)));
            }
            return engine::Color4B{0, 0, 0, 0};
        };
        const int w = scene->getMapWidth(), h = scene->getMapHeight();
        const float W = scene->getGridWidth(), H = scene->getGridHeight();
        // On an empty map the loops below would pass without checking a single tile.
        ASSERT_GT(w * h, 0);
        // Ground is opaque, with green more than 20 above both red and blue. The sums are done in
        // int, so 250 + 20 is 270 and does not wrap.
        const auto isGround = [](engine::Color4B c) { return c.a == 255 && c.g > c.r + 20 && c.g > c.b + 20; };
        // Within the drawing's smoothing of one face; neighbours differ by more.
        const auto near = [](engine::Color4B a, engine::Color4B b) {
            return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3 && a.a == b.a;
        };
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                SCOPED_TRACE(testing::Message() << "tile " << x << "," << y);
                // A raised tile in front covers part of the diamonds behind it.
                bool covered = false;
                // Tiles with larger x or y stand in front, so only those up to two steps away are
                // compared. The bounds are tested before heightAt is asked, and (0, 0), the tile
                // itself, is left out.
                for (int dx = 0; dx <= 2; ++dx)
                    for (int dy = 0; dy <= 2; ++dy)
                        covered |= (dx || dy) && x + dx < w && y + dy < h &&
                                   scene->heightAt(x + dx, y + dy) > scene->heightAt(x, y);
                if (covered) continue;
                const engine::Point centre = scene->positionCenterAt(x, y);
                const engine::Color4B c = at(centre);
                // Terrain 10 is a hole in the map: its tile is hidden, and the picture must not
                // show ground there either.
                if (scene->terrainAt(x, y) == 10) {
                    EXPECT_FALSE(isGround(c));
                    continue;
                }
                EXPECT_TRUE(isGround(c)) << int(c.r) << " " << int(c.g) << " " << int(c.b) << " " << int(c.a);
                // Most of the way to each corner of the diamond it is the same face.
                for (engine::Point corner : {engine::Point(-W / 2, 0), engine::Point(W / 2, 0), engine::Point(0, H / 2),
                                             engine::Point(0, -H / 2)}) {
                    // At 0.6 of the way the side points lie 0.3 W from the centre, well inside the
                    // diamond, whose corner is at 0.5 W. A picture shifted or scaled wrongly would
                    // show another face there.
                    EXPECT_TRUE(near(at(centre + corner * 0.6f), c));
                }
                // Proves that the colours can tell tiles apart; if neighbours looked alike, the
                // checks above would also pass on a picture that is one tile off. Only neighbours
                // of equal height that are not holes are compared.
                if (x + 1 < w && scene->heightAt(x + 1, y) == scene->heightAt(x, y) &&
                    scene->terrainAt(x + 1, y) != 10) {
                    EXPECT_FALSE(near(at(scene->positionCenterAt(x + 1, y)), c));
                }
            }
        }
        // The point tested is a quarter of a grid height above the unit's position, and it must
        // show the same face as the centre of the unit's tile.
        for (Unit* unit : scene->getUnitArray())
            EXPECT_TRUE(near(at(unit->getPosition() + engine::Point(0, H / 4)),
                             at(scene->positionCenterAt(unit->getX(), unit->getY()))))
                << "unit " << unit->gameID;
        // Tile (0, h - 1) has the smallest x - y and so the leftmost corner, (w - 1, 0) the
        // rightmost, and (0, 0) lies at the top. Four points beyond each corner the picture must
        // be fully transparent or have no piece.
        EXPECT_EQ(at(scene->positionCenterAt(0, h - 1) + engine::Point(-W / 2 - 4, 0)).a, 0);
        EXPECT_EQ(at(scene->positionCenterAt(w - 1, 0) + engine::Point(W / 2 + 4, 0)).a, 0);
        EXPECT_EQ(at(scene->positionCenterAt(0, 0) + engine::Point(0, H / 2 + 4)).a, 0);
    }
}
}  // namespace
}  // namespace battletest
