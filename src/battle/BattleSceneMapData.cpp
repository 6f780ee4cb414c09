// The map category: the battlefield of the match, its files and grids, the
// decorations on the ground and the board rebuilt from a round state.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/SpriteSheetManager.h"
#include "battle/AuraLayer.h"
#include "battle/BattleScene.h"
#include "battle/Doodad.h"
#include "battle/BattleFormation.h"
#include "battle/BattleSceneFlatOverlay.h"
#include "battle/BattleSceneOutlineOverlay.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/AbilityActiveTargetDirection.h"
#include "battle/model/AbilityActiveTargetSelf.h"
#include "battle/model/AbilityActiveTargetTile.h"
#include "battle/model/Formation.h"
#include "battle/model/Unit.h"
#include "engine/Containers.h"
#include "engine/EaseActions.h"
#include "engine/FileUtils.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Platform.h"
#include "engine/Plist.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "BattleScene";
// The same sheet name is loaded in initMapDataCategory and taken out again in
// deallocMapDataCategory, so both must go on using this constant.
constexpr const char* kGridSheet = "GridSpriteSheet.plist";
constexpr const char* kFloatingFont = "8-BIT WONDER.ttf";
// Far below the doodads' 10 * x + 10 * y - 3, so the deployment squares lie on the ground and are
// drawn beneath whatever stands on the same terrain node.
constexpr int kDeploymentMarkerZ = INT_MIN + 500000;
// A map picture sheet of more pieces than this is refused (logged): the
// numbers come from a data file.
constexpr int kMaxSheetPieces = 4096;

// Look of one marker kind: the sprite frame to draw and the opacity, from 0 to 255, that the
// sprite is given.
struct MarkerKind {
    const char* frame;
    std::uint8_t opacity;
};
// Indexed directly by the GroundMarkerType value, so the rows must stay in the order of that enum.
// Row 0 has no frame and is kept out by isMarkerKind; a kind added without a row would end up with
// a null frame name.
constexpr MarkerKind kMarkerKinds[kGroundMarkerTypeCount] = {
    {nullptr, 0},
    {"TargetMarker-Attack.png", 215},
    {"TargetMarker-AttackInRange.png", 255},
    {"TargetMarker-AttackOutOfRange.png", 255},
    {"TargetMarker-Bombard.png", 215},
    {"TargetMarker-ConfirmAbility.png", 255},
    {"TargetMarker-ConfirmMovement.png", 215},
    {"TargetMarker-Movement.png", 215},
    {"TargetMarker-MovementBlocked.png", 215},
    {"TargetMarker-AbilityInRange.png", 215},
};

// When the key or the dictionary is missing, out keeps the value it had. The camera limits rely on
// this: a map that leaves one out keeps the limit already set.
bool readNumber(engine::Dictionary* d, const char* key, float& out) {
    const engine::String* s = d ? d->valueForKey(key) : nullptr;
    if (!s) return false;
    out = s->floatValue();
    return true;
}

// A missing key reads as 0, which the caller can't tell from a written 0. Use readNumber where the
// difference matters.
int intFor(engine::Dictionary* d, const char* key) {
    const engine::String* s = d ? d->valueForKey(key) : nullptr;
    return s ? s->intValue() : 0;
}

// A missing key gives an empty string, which isSafeMapName refuses, so a sheet without a file name
// is skipped by the same check as a malformed one.
std::string stringFor(engine::Dictionary* d, const char* key) {
    const engine::String* s = d ? d->valueForKey(key) : nullptr;
    return s ? s->getString() : std::string();
}

// A missing list gives an empty vector, and items that are not dictionaries are passed over. An
// entry that lacks one of its two keys is still added, with 0 in that place.
std::vector<SkipDeployData> readDeployList(engine::Dictionary* mapData, const char* key) {
    std::vector<SkipDeployData> out;
    engine::Array* list = mapData ? mapData->arrayForKey(key) : nullptr;
    if (!list) return out;
    for (engine::Ref* item : *list) {
        auto* entry = dynamic_cast<engine::Dictionary*>(item);
        if (entry) out.push_back({intFor(entry, "factionID"), intFor(entry, "deploymentIndex")});
    }
    return out;
}

// Guards the accesses to kMarkerKinds and groundMarkers, both indexed by kind. 0 is refused as
// well, because its row has no frame to draw.
bool isMarkerKind(GroundMarkerType kind) { return kind >= 1 && kind < kGroundMarkerTypeCount; }

}  // namespace

// Accepts ASCII letters, digits, underscore and hyphen, so a name can bring neither a dot nor a
// slash into the file names built from it: "Map_01" passes, "a.b" and "a/b" do not. Taking each
// character as unsigned makes bytes above 127 fail the range tests whatever the platform's char
// is.
bool BattleScene::isSafeMapName(const std::string& name) {
    if (name.empty() || name.size() > kMaxMapNameLength) return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// --- set-up and tear-down ---

void BattleScene::initMapDataCategory() {
    // The size, the grids, the factions and the deployment areas (areas
    // mark in-map tiles only).
    board_.loadMap(match_);
    // The round fields are copied from the match after loadMap, when the board already has its
    // size, grids and factions.
    turns_.currentRoundState = match_.currentRoundState;
    turns_.previousRoundState = match_.previousRoundState;
    turns_.roundLog = match_.roundLog;
    turns_.pendingOrders = match_.pendingOrders;
    // Made after loadMap because the map array is created by the board, whose size is known from
    // there on. It holds marker kinds as numbers, which resetRedGroundMarkersToMovementMap turns
    // back into markers.
    mapData_.movementDisplayMap = board_.makeMap();

    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile(kGridSheet);
    // The tile size comes from the grid picture: first from its frame in the sheet, then from a
    // loose "Grid.png", and else it is zero with a warning. The original size counts the
    // transparent border that packing may have trimmed, so the tile keeps its full measure.
    if (engine::SpriteFrame* grid = frames->spriteFrameByName("Grid.png")) {
        board_.gridWidth = grid->getOriginalSize().width;
        board_.gridHeight = grid->getOriginalSize().height;
    } else if (engine::Texture2D* grid = engine::TextureCache::sharedTextureCache()->addImage("Grid.png")) {
        board_.gridWidth = grid->getContentSize().width;
        board_.gridHeight = grid->getContentSize().height;
    } else {
        board_.gridWidth = board_.gridHeight = 0;
        engine::platform::log(LogLevel::Warn, kTag, "no \"Grid.png\": the map has no tile size");
    }

    // Parent of the grid, markers, doodads, pictures, formations and units, so it has to exist
    // before buildGrid, readMapFiles and buildDoodads add to it. Other methods test this pointer
    // to learn whether there is a map to draw on.
    mapData_.terrainNode = engine::Node::create();
    mapData_.terrainNode->setPosition(0, 0);
    mapData_.terrainNode->setAnchorPoint({0, 0});
    addChild(mapData_.terrainNode, 0);
    buildGrid();

    mapData_.auraLayer = AuraLayer::create();
    mapData_.terrainNode->addChild(mapData_.auraLayer, kAuraZ);
    // May stay null when the picture is missing. addGroundMarker then returns null and the marker
    // lists stay empty, so the rest of the scene goes on without markers.
    mapData_.groundMarkerBatch = engine::SpriteBatchNode::create("GroundMarkers.png", 29);
    if (mapData_.groundMarkerBatch) mapData_.terrainNode->addChild(mapData_.groundMarkerBatch, kGroundMarkerZ);
    else engine::platform::log(LogLevel::Warn, kTag, "no \"GroundMarkers.png\": the map shows no ground markers");

    readMapFiles();
    buildDoodads();

    mapData_.deploymentMenu = MenuWithPriority::create(kDeploymentMenuPriority);
    mapData_.deploymentMenu->setPosition(0, 0);
    mapData_.terrainNode->addChild(mapData_.deploymentMenu, kDeploymentMenuZ);

    // This overlay hangs on the scene itself, while the flat one below hangs on the terrain node
    // and so follows its position and scale. Both start hidden.
    mapData_.outlineOverlay = BattleSceneOutlineOverlay::create();
    mapData_.outlineOverlay->setColorForFaction(getOwnerFaction());
    mapData_.outlineOverlay->setOpacity(255);
    mapData_.outlineOverlay->setVisible(false);
    addChild(mapData_.outlineOverlay, kOutlineOverlayZ);
    mapData_.flatOverlay = BattleSceneFlatOverlay::create();
    mapData_.flatOverlay->setColor({0, 0, 0});
    mapData_.flatOverlay->setOpacity(120);
    mapData_.flatOverlay->setVisible(false);
    mapData_.terrainNode->addChild(mapData_.flatOverlay, kFlatOverlayZ);
    // Set last: deallocMapDataCategory takes the grid frames out of the shared cache only when
    // this set-up has run to its end.
    mapData_.ready = true;
}

// Puts one sprite on each tile into a single batch. Without the picture the batch stays null,
// which the users of gridBatch check for.
void BattleScene::buildGrid() {
    mapData_.gridBatch = engine::SpriteBatchNode::create("GridSpriteSheet.png", 29);
    if (!mapData_.gridBatch) {
        engine::platform::log(LogLevel::Warn, kTag, "no \"GridSpriteSheet.png\": the map shows no grid");
        return;
    }
    mapData_.gridBatch->setVisible(false);
    // The tag of the batch stores the grid display mode. updateGridState shows the grid for modes
    // 1 and 2, and mode 2 also makes the doodads translucent. The batch stays hidden until that
    // method runs.
    mapData_.gridBatch->setTag(SettingsManager::sharedInstance()->GetDefaultGridDisplay());
    mapData_.terrainNode->addChild(mapData_.gridBatch, kGridZ, mapData_.gridBatch->getTag());
    for (int x = 0; x < getMapWidth(); ++x) {
        for (int y = 0; y < getMapHeight(); ++y) {
            engine::Sprite* tile = engine::Sprite::createWithSpriteFrameName("Grid.png");
            if (!tile) continue;
            tile->setAnchorPoint({0.5f, 0});
            tile->setPosition(positionAt(x, y));
            // Impassable tiles get a sprite too, but a hidden one, so the tag of a tile finds its
            // sprite whatever the terrain.
            tile->setVisible(terrainAt(x, y) != BattleBoard::kTerrainImpassable);
            // The tag packs the tile into one number, x * height + y: on a map 20 tiles high, tile
            // (3, 5) gets 65. Doodads and ground markers use the same scheme. The draw order grows
            // with x + y, so tiles further along the diagonal come later.
            mapData_.gridBatch->addChild(tile, 10 * x + 10 * y, x * getMapHeight() + y);
        }
    }
}

void BattleScene::readMapFiles() {
    // Checked before the name becomes part of a file name. On refusal the limits, offsets,
    // pictures, triggers and deploy lists keep what they had.
    if (!isSafeMapName(mapName_)) {
        engine::platform::logf(LogLevel::Warn, kTag, "map name \"%.64s\" builds no file names; no map file is read",
                               mapName_.c_str());
        return;
    }
    engine::Dictionary* file = engine::Plist::dictionaryFromFile(mapName_ + "Data.plist");
    engine::Dictionary* mapData = file ? file->dictionaryForKey("MapData") : nullptr;
    if (!mapData) {
        engine::platform::logf(LogLevel::Warn, kTag, "map \"%s\" has no map data", mapName_.c_str());
        return;
    }
    readNumber(mapData, "mapLimitLeft", camera_.mapLimitLeft);
    readNumber(mapData, "mapLimitRight", camera_.mapLimitRight);
    readNumber(mapData, "mapLimitTop", camera_.mapLimitTop);
    readNumber(mapData, "mapLimitBottom", camera_.mapLimitBottom);
    // Kept as whole numbers for placing the picture pieces below; the camera gets the same offsets
    // as floats.
    const int offsetX = intFor(mapData, "OffsetX");
    const int offsetY = intFor(mapData, "OffsetY");
    camera_.mapOffsetX = static_cast<float>(offsetX);
    camera_.mapOffsetY = static_cast<float>(offsetY);

    if (engine::Array* sheets = mapData->arrayForKey("Spritesheets")) {
        for (engine::Ref* item : *sheets) {
            auto* sheet = dynamic_cast<engine::Dictionary*>(item);
            const std::string name = stringFor(sheet, "filename");
            if (!isSafeMapName(name)) {
                engine::platform::logf(LogLevel::Warn, kTag, "map picture sheet \"%.64s\" skipped", name.c_str());
                continue;
            }
            const int startX = intFor(sheet, "startX"), endX = intFor(sheet, "endX"), endY = intFor(sheet, "endY");
            // Widened before subtracting, so extreme bounds from the file can't overflow an int.
            // At most 2^32 columns times 2^31 - 1 rows still fits a long long, which makes the
            // limit check below reliable. An endX below startX gives no columns.
            const long long columns = endX < startX ? 0 : static_cast<long long>(endX) - startX + 1;
            // Rows are counted from 1 to endY, so a zero or negative endY means no pieces. The
            // loop below is then not entered, and its division by rows can't meet a zero.
            const long long rows = std::max(0, endY);
            const long long pieces = columns * rows;
            if (pieces > kMaxSheetPieces) {
                engine::platform::logf(LogLevel::Warn, kTag, "map picture sheet \"%s\" has %lld pieces; skipped",
                                       name.c_str(), pieces);
                continue;
            }
            engine::SpriteBatchNode* batch = engine::SpriteBatchNode::create(name + ".png", 29);
            if (!batch) {
                engine::platform::logf(LogLevel::Warn, kTag, "no \"%s.png\": that part of the map picture is left out",
                                       name.c_str());
                continue;
            }
            // Noted once the batch exists, so deallocMapDataCategory unloads exactly the sheets
            // loaded here and none of the skipped ones.
            mapData_.mapSheets.push_back(name + ".plist");
            // The frames must be in the cache before the loop asks for them by name.
            SpriteSheetManager::loadSpriteSheet(mapData_.mapSheets.back());
            batch->setScale(2);
            mapData_.terrainNode->addChild(batch, kMapPictureZ);
            char frame[48];
            // Counted from the checked bounds: no step reaches past endX.
            for (long long k = 0; k < pieces; ++k) {
                // Walks column by column, with k / rows giving the column and k % rows the row.
                // For startX -2, endX 1 and endY 3 there are 12 pieces, and k = 7 gives i = -2 + 2
                // = 0 and j = 1 + 1 = 2, the frame "x0y2.png".
                const int i = static_cast<int>(startX + k / rows);
                const int j = static_cast<int>(1 + k % rows);
                std::snprintf(frame, sizeof frame, "x%dy%d.png", i, j);
                engine::Sprite* piece = engine::Sprite::createWithSpriteFrameName(frame);
                // A frame that the sheet lacks leaves a gap in the picture; the remaining pieces
                // are still placed.
                if (!piece) continue;
                // Pieces lie 32 units apart, with rows running downwards. With offsets 10 and 0,
                // piece (2, 1) stands at (74, -32) times uiScale_, measured inside the batch
                // before its scale of 2 applies.
                piece->setPosition((32.0f * i + offsetX) * uiScale_, (offsetY - 32.0f * j) * uiScale_);
                // Nearest-neighbour sampling keeps the enlarged pixels sharp and stops
                // neighbouring pieces from blending at their seams.
                if (piece->getTexture()) piece->getTexture()->setAliasTexParameters();
                batch->addChild(piece);
            }
        }
    }

    // The first camera move.
    float startZoom = 0;
    // startZoom stays 0 when the map names no zoom, and missing start coordinates also read as 0.
    // The limits and offsets above are already in place when the camera is moved.
    readNumber(mapData, "CameraStartZoom", startZoom);
    panCameraTo(intFor(mapData, "CameraStartX"), intFor(mapData, "CameraStartY"), startZoom, false, 0,
                CameraPanModeLinear);

    const std::string prefix = stringFor(mapData, "DialogueFilePrefix");
    // A map without a prefix has no dialogue, and that is not logged. The prefix is checked like a
    // map name because it becomes part of a file name, joined with the current locale.
    if (!prefix.empty()) {
        if (isSafeMapName(prefix)) {
            const std::string name = prefix + "-" + Localization::getCurrentLocale() + ".plist";
            if (engine::Dictionary* dialogue = engine::Plist::dictionaryFromFile(name)) {
                // The new dictionary is retained before the old one is released, so the order also
                // holds if both are the same object. If the file can't be read, the dialogue
                // loaded earlier stays.
                dialogue->retain();
                if (dialogueDict_) dialogueDict_->release();
                dialogueDict_ = dialogue;
            }
        } else {
            engine::platform::logf(LogLevel::Warn, kTag, "dialogue prefix \"%.64s\" builds no file name",
                                   prefix.c_str());
        }
    }

    if (engine::Array* triggers = mapData->arrayForKey("Triggers")) {
        for (engine::Ref* item : *triggers) {
            auto* triggerTemplate = dynamic_cast<engine::Dictionary*>(item);
            const std::string type = stringFor(triggerTemplate, "TriggerType");
            // Ownership of the new trigger passes to the unique_ptr below. An item that is no
            // dictionary gives a null trigger with an empty type and ends in the same warning as
            // an unknown type.
            Trigger* trigger = triggerTemplate ? Trigger::newTriggerWithTemplate(type, triggerTemplate) : nullptr;
            if (!trigger) {
                engine::platform::logf(LogLevel::Warn, kTag, "trigger of type \"%.64s\" is unknown; skipped",
                                       type.c_str());
                continue;
            }
            triggers_.addFirst(std::unique_ptr<Trigger>(trigger));
        }
    }
    board_.preDeploy = readDeployList(mapData, "PreDeploy");
    board_.skipAutoDeploy = readDeployList(mapData, "SkipAutoDeploy");
}

// Places a doodad on each tile whose doodad map value is above 0. The value is the index into
// "Doodads.plist", so entry 0 of that list is not used.
void BattleScene::buildDoodads() {
    engine::Array* entries = nullptr;
    for (int x = 0; x < getMapWidth(); ++x) {
        for (int y = 0; y < getMapHeight(); ++y) {
            const int v = board_.getDoodadMap().get(x, y);
            if (v <= 0) continue;
            // The list is loaded at the first tile that needs it, so a map without doodads doesn't
            // open the file. If it can't be read, the method stops at once and the warning appears
            // a single time.
            if (!entries) {
                entries = engine::Plist::arrayFromFile("Doodads.plist");
                if (!entries) {
                    engine::platform::log(LogLevel::Warn, kTag,
                                          "no \"Doodads.plist\": the map's doodads are not drawn");
                    return;
                }
            }
            auto* entry = dynamic_cast<engine::Dictionary*>(entries->objectAtIndex(static_cast<std::size_t>(v)));
            if (!entry) {
                engine::platform::logf(LogLevel::Warn, kTag,
                                       "doodad %d at (%d, %d) is not in \"Doodads.plist\"; skipped", v, x, y);
                continue;
            }
            Doodad* doodad = Doodad::create(entry);
            doodad->setPosition(positionAt(x, y));
            // The tile is stored apart from the screen position because
            // setDoodadsNearUnitsToTranslucent looks for units from it.
            doodad->setTilePos(x, y);
            // Three below the step of its own tile and seven above that of the previous diagonal:
            // at (2, 3) the order is 47, between 40 and 50.
            mapData_.terrainNode->addChild(doodad, 10 * x + 10 * y - 3, x * getMapHeight() + y);
            // The list holds a reference of its own besides the parent's; deallocMapDataCategory
            // gives it back.
            doodad->retain();
            mapData_.doodads.push_back(doodad);
        }
    }
}

// Gives back the references held outside the node tree, unloads the map's sheets, and then forgets
// the nodes. Lists are emptied and pointers set to null, so a second call finds nothing left to
// release.
void BattleScene::deallocMapDataCategory() {
    removeMovementGoalMarkers();
    // Matches the retain in showDeploymentAreas. The areas hold the same pointers without a
    // reference, so the loop below clears them before one can be used again.
    for (engine::Sprite* marker : mapData_.deploymentMarkers) marker->release();
    mapData_.deploymentMarkers.clear();
    for (DeploymentArea& area : board_.getDeploymentAreas()) area.marker = nullptr;
    // Ground markers are kept alive by their batch and not retained by these lists, so clearing is
    // enough; a release here would be one too many.
    for (auto& list : mapData_.groundMarkers) list.clear();
    for (const std::string& sheet : mapData_.mapSheets) SpriteSheetManager::unloadSpriteSheet(sheet);
    mapData_.mapSheets.clear();
    for (Doodad* d : mapData_.doodads) d->release();
    mapData_.doodads.clear();
    triggers_.clear();
    if (mapData_.ready) engine::SpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFramesFromFile(kGridSheet);
    mapData_.ready = false;
    // These nodes are children in the scene's tree and were not retained here, so the pointers are
    // dropped without a release.
    mapData_.terrainNode = nullptr;
    mapData_.gridBatch = nullptr;
    mapData_.groundMarkerBatch = nullptr;
    mapData_.auraLayer = nullptr;
    mapData_.deploymentMenu = nullptr;
    mapData_.outlineOverlay = nullptr;
    mapData_.flatOverlay = nullptr;
}

// --- formations and units ---

void BattleScene::addFormation(Formation* formation) {
    // The qualified call runs BattleBoard's own version without going through an override. The
    // formation then joins the terrain node unless it already has a parent, since a node can have
    // just one.
    board_.BattleBoard::addFormation(formation);
    if (formation && mapData_.terrainNode && !formation->getParent())
        mapData_.terrainNode->addChild(formation, kFormationZ);
}

// Taken off the map before the board lets go of it, so the formation's parent is not read after
// the board may have dropped its reference.
void BattleScene::removeFormation(Formation* formation) {
    if (formation && mapData_.terrainNode && formation->getParent() == mapData_.terrainNode)
        mapData_.terrainNode->removeChild(formation, true);
    board_.BattleBoard::removeFormation(formation);
}

// Creates a unit and hands it a banner left over from the units before a reload, if there is one.
// Outside a reload spareBanners is empty, and initBanner gets null.
Unit* BattleScene::createUnit(int unitDataID, Faction* faction) {
    BattleUnit* unit = BattleUnit::create(this, unitDataID, faction);
    if (!unit) return nullptr;
    UnitBanner* spare = nullptr;
    if (!mapData_.spareBanners.empty()) {
        spare = mapData_.spareBanners.back();
        mapData_.spareBanners.pop_back();
    }
    unit->initBanner(spare);
    // Gives back the reference that reloadRoundData took when it put the banner into spareBanners.
    // It must come after initBanner, which needs the banner alive.
    if (spare) spare->release();
    return unit;
}

Formation* BattleScene::createFormation(int formationID) { return BattleFormation::create(this, formationID); }

// Finds the scene behind a board. Null means that the pointer was null or that the board belongs
// to no scene, so callers must check the result.
BattleScene* BattleScene::sceneOf(BattleBoard* board) {
    auto* own = dynamic_cast<BattleSceneBoard*>(board);
    return own ? &own->getScene() : nullptr;
}

// Rebuilds the board from a round state. The order matters: drop pointers to the old units, take
// them off the map and save their banners, let the board build the new model, place the new units,
// then refresh what is derived from them, such as markers, labels and doodads.
void BattleScene::reloadRoundData(const RoundState& state) {
    // Nothing may go on pointing at the units about to be freed.
    deselectForReload();
    // The old units leave the map; the board keeps them alive until the new
    // model is complete.
    // Their banners stay for the new units, taken last first: mostly of the
    // same kind, in the same order.
    for (auto it = getUnitArray().rbegin(); it != getUnitArray().rend(); ++it) {
        // With old units A, B and C the banners are pushed as C, B, A. createUnit takes from the
        // back, so the first new unit gets the banner of A.
        Unit* u = *it;
        if (auto* unit = dynamic_cast<BattleUnit*>(u)) {
            // takeBanner hands over a RefPtr that drops its reference at the end of this block.
            // The extra retain keeps the banner alive inside the raw pointer list.
            if (engine::RefPtr<UnitBanner> spare = unit->takeBanner()) {
                spare->retain();
                mapData_.spareBanners.push_back(spare.get());
            }
            unit->removeFromMap();
        } else if (u->getParent()) {
            u->getParent()->removeChild(u, true);
        }
    }
    for (Formation* f : getFormationArray())
        if (f->getParent()) f->getParent()->removeChild(f, true);
    // The qualified call runs BattleBoard's own reload, not an override. The old units and
    // formations must be off the map by now, because the board frees them in this step.
    board_.BattleBoard::reloadRoundData(state);
    // What is left over when the new round has fewer units. Each banner still carries the
    // reference taken above, so it is detached and released.
    for (UnitBanner* spare : mapData_.spareBanners) {
        spare->removeFromParent();
        spare->release();
    }
    mapData_.spareBanners.clear();
    placeUnitsOnMap();

    setDoodadsNearUnitsToTranslucent();
    // Both lists may still name units of the old model, so they are emptied before anything reads
    // them again.
    combat_.attackingUnits.clear();
    combat_.killedUnits.clear();
    clearCombatPairArrays();
    removeAllGroundMarkers();
    refreshUnitBannerOrders();
    updateUnitsMoveOrder();
    // Comes after the reload because the goals are read from the orders and destinations of the
    // new units and formations.
    updateMovementGoalMarkers();
    setUnitsQuiet(false);
}

// Battle units put themselves on their tile. Other units are added to the terrain node here or, if
// they have a parent already, just get their draw order renewed.
void BattleScene::placeUnitsOnMap() {
    if (!mapData_.terrainNode) return;
    for (Unit* u : getUnitArray()) {
        if (auto* unit = dynamic_cast<BattleUnit*>(u)) {
            unit->placeOnTile();
            continue;
        }
        if (!u->getParent()) mapData_.terrainNode->addChild(u, u->getIntendedZOrder());
        else u->setZOrder(u->getIntendedZOrder());
        u->setPosition(positionAt(u->getX(), u->getY()));
    }
}

// Writes the place of each formation in the order of moves on the banners of its units, after the
// board has brought that order up to date.
void BattleScene::updateUnitsMoveOrder() {
    board_.updateUnitsMoveOrder();
    int number = 1;
    for (Formation* f : getFormationArray()) {
        // A stunned formation shows -1 but still uses up its number: with the second of three
        // stunned, the labels are 1, -1 and 3.
        const int label = f->isStunned() ? -1 : number;
        for (Unit* u : f->getUnits())
            if (auto* unit = dynamic_cast<BattleUnit*>(u); unit && unit->getBanner())
                unit->getBanner()->setInitiativeLabel(label);
        ++number;
    }
}

// --- ground markers ---

engine::Sprite* BattleScene::addGroundMarker(int x, int y, GroundMarkerType kind) {
    // Returns null for an unknown kind, a missing batch or a missing frame, so callers that use
    // the marker must check it. Kinds cast from map values also pass through this check.
    if (!isMarkerKind(kind) || !mapData_.groundMarkerBatch) return nullptr;
    engine::Sprite* marker = engine::Sprite::createWithSpriteFrameName(kMarkerKinds[kind].frame);
    if (!marker) return nullptr;
    marker->setAnchorPoint({0.5f, 0.5f});
    marker->setScale(0.75f);
    marker->setPosition(positionCenterAt(x, y));
    marker->setOpacity(kMarkerKinds[kind].opacity);
    // Markers of different kinds can share a tile, so the draw order leaves room between
    // diagonals: at (2, 3) most kinds get 500, an out-of-range marker 501 and a movement
    // confirmation 502.
    int z = 100 * (x + y);
    if (kind == GroundMarkerTypeConfirmMovement) z += 2;
    else if (kind == GroundMarkerTypeAttackOutOfRange) z += 1;
    mapData_.groundMarkerBatch->addChild(marker, z, x * getMapHeight() + y);
    // The batch refuses a marker from another sheet; the list holds only
    // markers it keeps alive.
    if (marker->getParent() != mapData_.groundMarkerBatch) return nullptr;
    mapData_.groundMarkers[kind].push_back(marker);
    return marker;
}

// Searches the list of one kind by tile tag and returns the first match. y must stay below the map
// height: on a map 20 tiles high, (0, 20) has the same tag as (1, 0).
engine::Sprite* BattleScene::getGroundMarker(int x, int y, GroundMarkerType kind) const {
    if (!isMarkerKind(kind)) return nullptr;
    const int tag = x * getMapHeight() + y;
    for (engine::Sprite* marker : mapData_.groundMarkers[kind])
        if (marker->getTag() == tag) return marker;
    return nullptr;
}

// An unknown kind gets a shared empty list instead of a bad index. The result refers to the live
// list, so adding or removing markers while looping over it would invalidate the loop.
const std::vector<engine::Sprite*>& BattleScene::getGroundMarkers(GroundMarkerType kind) const {
    static const std::vector<engine::Sprite*> kNone;
    return isMarkerKind(kind) ? mapData_.groundMarkers[kind] : kNone;
}

void BattleScene::removeGroundMarker(int x, int y, GroundMarkerType kind) {
    engine::Sprite* marker = getGroundMarker(x, y, kind);
    if (!marker) return;
    std::vector<engine::Sprite*>& list = mapData_.groundMarkers[kind];
    // The marker was found in this same list, so find can't miss. It leaves the list before it
    // leaves its parent, since the parent may hold the last reference.
    list.erase(std::find(list.begin(), list.end(), marker));
    if (marker->getParent()) marker->getParent()->removeChild(marker, true);
}

void BattleScene::removeAllGroundMarkers() {
    for (auto& list : mapData_.groundMarkers) {
        for (engine::Sprite* marker : list)
            if (marker->getParent()) marker->getParent()->removeChild(marker, true);
        list.clear();
    }
}

// Undoes the tag of the first movement confirmation marker: with a height of 20, tag 65 gives x =
// 3 and y = 5. Without such a marker both results are -1. Either pointer may be null if that value
// isn't wanted.
void BattleScene::getFirstRedGroundMarkerXY(int* x, int* y) const {
    const auto& red = mapData_.groundMarkers[GroundMarkerTypeConfirmMovement];
    const int h = getMapHeight();
    const int tag = red.empty() || h <= 0 ? -1 : red.front()->getTag();
    if (x) *x = tag < 0 ? -1 : tag / h;
    if (y) *y = tag < 0 ? -1 : tag % h;
}

void BattleScene::resetRedGroundMarkersToMovementMap() {
    // Works on a copy with the real list already cleared, because addGroundMarker in the loop may
    // push a new marker into that very list.
    const std::vector<engine::Sprite*> red = mapData_.groundMarkers[GroundMarkerTypeConfirmMovement];
    mapData_.groundMarkers[GroundMarkerTypeConfirmMovement].clear();
    const int h = getMapHeight();
    for (engine::Sprite* marker : red) {
        // Read before removeChild, which may free the marker.
        const int tag = marker->getTag();
        if (marker->getParent()) marker->getParent()->removeChild(marker, true);
        if (h <= 0) continue;
        // The map value is the marker kind to put back on the tile. 0 or less leaves the tile
        // bare, and a number beyond the known kinds is refused by addGroundMarker.
        const int v = mapData_.movementDisplayMap.get(tag / h, tag % h);
        if (v > 0) addGroundMarker(tag / h, tag % h, static_cast<GroundMarkerType>(v));
    }
}

// Blinks the two confirmation kinds away and removes the other kinds at once.
void BattleScene::flickerConfirmGroundMarkers() {
    for (int kind = 1; kind < kGroundMarkerTypeCount; ++kind) {
        for (engine::Sprite* marker : mapData_.groundMarkers[kind]) {
            if (kind != GroundMarkerTypeConfirmAbility && kind != GroundMarkerTypeConfirmMovement) {
                if (marker->getParent()) marker->getParent()->removeChild(marker, true);
                continue;
            }
            marker->setVisible(false);
            // Makes a new delay per call, because an action object keeps its own running state and
            // can't fill several places of one sequence.
            auto wait = [] { return engine::DelayTime::create(0.1f); };
            // The marker starts hidden, shows from 0.2 to 0.3 and from 0.4 to 0.5 seconds, and is
            // then removed by the callback.
            marker->runAction(engine::Sequence::create(
                wait(), wait(), engine::Show::create(), wait(), engine::Hide::create(), wait(), engine::Show::create(),
                wait(), engine::Hide::create(),
                engine::CallFuncND::create(this, engine::callfuncND_selector(&BattleScene::removeChildCallback),
                                           marker)));
        }
        // Cleared while the blinking sprites are still on the map: lookups no longer find them,
        // and new markers can be added at once. The batch keeps them alive until the callback
        // removes them.
        mapData_.groundMarkers[kind].clear();
    }
}

// Ends an action sequence by taking its node off the map. The node passed as data wins, and the
// sender is used when the data is null.
void BattleScene::removeChildCallback(engine::Node* sender, void* node) {
    auto* target = node ? static_cast<engine::Node*>(node) : sender;
    if (target) target->removeFromParentAndCleanup(true);
}

void BattleScene::addZOCGroundMarkers(const MapArray* map) {
    if (!map) return;
    for (int x = 0; x < map->width(); ++x)
        for (int y = 0; y < map->height(); ++y)
            if (map->get(x, y) > 0) addGroundMarker(x, y, GroundMarkerTypeAttackOutOfRange);
}

// Shows where a formation can go and, over it, its ZOC map. A null or empty formation just clears
// the markers. On a tile in both maps the ZOC marker is drawn on top, as its order is one higher.
void BattleScene::showExtendedMovementRadius(Formation* formation) {
    removeAllGroundMarkers();
    if (!formation || formation->getUnitCount() == 0) return;
    MapArray display = board_.makeMap();
    formation->getDisplayMapArrayForExtendedMovementRadius(&display, false);
    for (int x = 0; x < display.width(); ++x)
        for (int y = 0; y < display.height(); ++y)
            if (display.get(x, y) > 0) addGroundMarker(x, y, GroundMarkerTypeMovement);
    MapArray zoc = board_.makeMap();
    formation->getZOCMap(&zoc);
    addZOCGroundMarkers(&zoc);
}

// Shows two maps of the formation in one set of markers, replacing those on the ground. A null or
// empty formation just clears them, and getAnchor is not reached.
void BattleScene::showExtendedAttackRadius(Formation* formation) {
    removeAllGroundMarkers();
    if (!formation || formation->getUnitCount() == 0) return;
    MapArray display = board_.makeMap();
    formation->getDisplayMapArrayForExtendedAttackRadius(&display, false);
    MapArray attack = board_.makeMap();
    // A range of 0 or 1 counts as melee; from 2 on the ranged map is used.
    if (formation->getAnchor()->range < 2) formation->getMeleeAttackMap(&attack);
    else formation->getRangedAttackMap(&attack);
    // Adding the maps tells the two markers apart. A tile with 1 in one map and 0 in the other
    // gives 1, the out-of-range marker; 1 in both gives 2, the in-range marker. Other sums draw
    // nothing.
    display += attack;
    for (int x = 0; x < display.width(); ++x) {
        for (int y = 0; y < display.height(); ++y) {
            if (display.get(x, y) == 1) addGroundMarker(x, y, GroundMarkerTypeAttackOutOfRange);
            else if (display.get(x, y) == 2) addGroundMarker(x, y, GroundMarkerTypeAttackInRange);
        }
    }
}

// --- movement-goal and ability-area markers ---

engine::Sprite* BattleScene::takeGoalMarker(std::size_t& used, std::vector<engine::Sprite*>& pool) {
    // The first used sprites of a pool are taken in this pass, the rest are free. A free one is
    // handed out before a new one is made, so repeated updates keep their sprites.
    if (used < pool.size()) return pool[used++];
    // The address of the pool decides the picture, so a pool passed in must be goalMarkers itself
    // or it gets the area picture.
    engine::Sprite* marker = &pool == &mapData_.goalMarkers
                                 ? engine::Sprite::create("GroundIndicator_Base.png")
                                 : engine::Sprite::createWithSpriteFrameName("TargetMarker-Bombard.png");
    if (!marker) return nullptr;
    // The pool's own reference, given back in trimGoalMarkers. It keeps the marker valid even
    // while it has no parent.
    marker->retain();
    pool.push_back(marker);
    ++used;
    return marker;
}

// Drops sprites from the back until used are left, so those handed out in this pass, which stand
// at the front, survive.
void BattleScene::trimGoalMarkers(std::size_t used, std::vector<engine::Sprite*>& pool) {
    while (pool.size() > used) {
        engine::Sprite* marker = pool.back();
        pool.pop_back();
        if (marker->getParent()) marker->getParent()->removeChild(marker, true);
        marker->release();
    }
}

// Redraws the markers for pending moves and ability targets from the current orders. Both pools
// follow the same course: count from 0, take a sprite per tile, place it, then trim the surplus.
void BattleScene::updateMovementGoalMarkers() {
    if (!mapData_.terrainNode) return;
    // The markers are shown together with the grid. updateGridState changes their visibility later
    // on, without placing them anew.
    const bool visible = mapData_.gridBatch && mapData_.gridBatch->isVisible();
    auto place = [&](engine::Sprite* marker, const engine::Point& at, const engine::Point& anchor, int x, int y) {
        marker->setAnchorPoint(anchor);
        marker->setPosition(at);
        marker->setVisible(visible);
        const int z = kGoalMarkerZ + x + y;
        // A reused marker usually hangs on the terrain node already and just gets a new draw
        // order; a fresh one is added.
        if (marker->getParent() != mapData_.terrainNode) {
            if (marker->getParent()) marker->getParent()->removeChild(marker, true);
            mapData_.terrainNode->addChild(marker, z);
        } else {
            marker->setZOrder(z);
        }
    };

    std::size_t used = 0;
    for (Unit* u : getUnitArray()) {
        const Formation* f = u->getFormation();
        if (!f || (f->action != FormationActionMove && f->action != FormationActionWheel)) continue;
        const int gx = u->getDestinationX(), gy = u->getDestinationY();
        // A negative destination means that the unit has no goal to mark.
        if (gx < 0 || gy < 0) continue;
        std::vector<std::pair<int, int>> tiles{{gx, gy}};
        // A swarm covers two by two tiles starting at its destination: goal (4, 7) marks (4, 7),
        // (5, 7), (4, 8) and (5, 8).
        if (u->swarm) tiles = {{gx, gy}, {gx + 1, gy}, {gx, gy + 1}, {gx + 1, gy + 1}};
        for (const auto& [x, y] : tiles)
            if (engine::Sprite* m = takeGoalMarker(used, mapData_.goalMarkers))
                place(m, positionCenterAt(x, y), {0.5f, 0.5f}, x, y);
    }
    for (Unit* u : getUnitArray()) {
        const Formation* f = u->getFormation();
        if (!f || f->action != FormationActionUseAbility) continue;
        auto* ability = dynamic_cast<AbilityActiveTargetTile*>(f->getAbility(f->abilityName));
        if (!ability || !ability->showsTargetTileBanner) continue;
        if (engine::Sprite* m = takeGoalMarker(used, mapData_.goalMarkers)) {
            engine::Point at = positionAt(f->x, f->y);
            // Lifts the marker by 6 scaled units divided by its own scale; a scale of 0 counts as
            // 1 to avoid dividing by zero.
            at.y += 6 * uiScale_ / (m->getScale() != 0 ? m->getScale() : 1);
            place(m, at, {0.5f, 0}, f->x, f->y);
        }
    }
    // Trimmed after both loops, because movement goals and ability targets share this pool and the
    // one running count.
    trimGoalMarkers(used, mapData_.goalMarkers);

    used = 0;
    for (Formation* f : getFormationArray()) {
        if (f->action != FormationActionUseAbility) continue;
        std::vector<int> xs, ys;
        Ability* ability = f->getAbility(f->abilityName);
        // The kind of ability decides how the tiles are found. An ability that is null or of
        // another kind leaves both lists empty, so nothing is drawn for it.
        if (auto* tile = dynamic_cast<AbilityActiveTargetTile*>(ability); tile && tile->showsTargetArea) {
            tile->getHighlightPositions(f->x, f->y, xs, ys);
        } else if (auto* direction = dynamic_cast<AbilityActiveTargetDirection*>(ability)) {
            direction->getHighlightPositions(f->x, f->y, xs, ys);
        } else if (auto* self = dynamic_cast<AbilityActiveTargetSelf*>(ability)) {
            self->getHighlightPositions(xs, ys);
        }
        for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
            // An area near the edge may reach beyond the map; those tiles are dropped before a
            // sprite is taken for them.
            if (!isValid(xs[i], ys[i])) continue;
            if (engine::Sprite* m = takeGoalMarker(used, mapData_.areaMarkers)) {
                m->setOpacity(128);
                place(m, positionAt(xs[i], ys[i]), {0.5f, 0}, xs[i], ys[i]);
            }
        }
    }
    trimGoalMarkers(used, mapData_.areaMarkers);
}

// With a count of 0 the trim empties both pools and gives back their references.
void BattleScene::removeMovementGoalMarkers() {
    trimGoalMarkers(0, mapData_.goalMarkers);
    trimGoalMarkers(0, mapData_.areaMarkers);
}

// --- grid and doodads ---

void BattleScene::updateGridState() {
    if (!mapData_.gridBatch) return;
    // Modes 1 and 2, read from the tag of the batch, show the grid. The goal and area markers are
    // not children of the batch, so they have to be switched along with it.
    const bool visible = mapData_.gridBatch->getTag() == 1 || mapData_.gridBatch->getTag() == 2;
    mapData_.gridBatch->setVisible(visible);
    for (engine::Sprite* m : mapData_.goalMarkers) m->setVisible(visible);
    for (engine::Sprite* m : mapData_.areaMarkers) m->setVisible(visible);
    // Needed here because mode 2 turns the doodads translucent whether or not a unit is near.
    setDoodadsNearUnitsToTranslucent();
}

// Makes a doodad translucent while it covers a unit and solid again otherwise. In grid mode 2 the
// doodads are made translucent without a search.
void BattleScene::setDoodadsNearUnitsToTranslucent() {
    if (mapData_.gridBatch && mapData_.gridBatch->getTag() == 2) {
        setDoodadsToTranslucent();
        return;
    }
    for (Doodad* d : mapData_.doodads) {
        bool hidesUnit = false;
        // The height comes with the doodad, so the search is cut at the longer side of the map,
        // beyond which the diagonal can hold no further tile.
        const int reach = std::min(d->height, std::max(getMapWidth(), getMapHeight()));
        for (int i = 0; i < reach && !hidesUnit; ++i) {
            // Looks along the diagonal that the doodad hides, its own tile included: height 3 at
            // (5, 5) checks (5, 5), (4, 4) and (3, 3). isValid has to come first, so the faction
            // is not read off the map.
            const int x = d->tileX - i, y = d->tileY - i;
            hidesUnit = isValid(x, y) && factionIDAt(x, y) != 0;
        }
        if (hidesUnit) d->setTranslucent();
        else d->setSolid();
    }
}

void BattleScene::setDoodadsToTranslucent() {
    for (Doodad* d : mapData_.doodads) d->setTranslucent();
}

// --- deployment areas ---

void BattleScene::showDeploymentAreas() {
    if (!mapData_.terrainNode) return;
    auto& areas = board_.getDeploymentAreas();
    for (DeploymentArea& area : areas) {
        // A square is made the first time its area is shown and kept in the area, so later calls
        // just make it visible again.
        if (!area.marker) {
            // In match type 3 areas with owner -1 get no square. The continue also skips
            // setVisible below, which would otherwise be called on a null marker.
            if (getMatchType() == 3 && area.ownerPlayerId == -1) continue;
            engine::Sprite* marker = engine::Sprite::create("DeploymentSquare.png");
            marker->setAnchorPoint({0.5f, 1});
            engine::Point at = positionAt(area.x, area.y);
            // The anchor is at the top middle, so this sets the upper edge one tile height plus
            // uiScale_ above the tile's position.
            at.y += board_.gridHeight + uiScale_;
            marker->setPosition(at);
            marker->setOpacity(200);
            marker->setTag(area.areaId);
            mapData_.terrainNode->addChild(marker, kDeploymentMarkerZ);
            // The reference for deploymentMarkers, released in deallocMapDataCategory. The pointer
            // in the area is a plain copy and holds none.
            marker->retain();
            mapData_.deploymentMarkers.push_back(marker);
            area.marker = marker;
        }
        area.marker->setVisible(true);
    }
    mapData_.deploymentAreasShown = true;
}

// The squares stay in memory, hidden, for the next showing; the buttons are removed and are built
// anew by addDeploymentAreaButtons.
void BattleScene::hideDeploymentAreas() {
    for (const DeploymentArea& area : board_.getDeploymentAreas())
        if (area.marker) area.marker->setVisible(false);
    mapData_.deploymentAreasShown = false;
    removeDeploymentAreaButtons();
}

// Shows the squares and puts a tappable arrow on the player's own areas.
void BattleScene::addDeploymentAreaButtons() {
    showDeploymentAreas();
    if (!mapData_.deploymentMenu) return;
    // Indexed by the facing: 0 northeast, 1 northwest, 2 southwest, 3 southeast. kCircles must
    // keep the same order.
    static constexpr const char* kButtons[] = {"DeployNortheast.png", "DeployNorthwest.png", "DeploySouthwest.png",
                                               "DeploySoutheast.png"};
    static constexpr const char* kCircles[] = {"DeployCircleNortheast.png", "DeployCircleNorthwest.png",
                                               "DeployCircleSouthwest.png", "DeployCircleSoutheast.png"};
    const int me = PlayerStatLayer::sharedLayer()->getPlayerID();
    // Clears the old buttons first, so a repeated call does not stack a second set over them.
    removeDeploymentAreaButtons();
    for (const DeploymentArea& area : board_.getDeploymentAreas()) {
        // Area 1 holds the first brigade already.
        if (area.ownerPlayerId != me || area.areaId == 1) continue;
        const int facing = static_cast<int>(area.facing);
        // Keeps an unexpected facing from indexing past the four pictures.
        if (facing < 0 || facing > 3) continue;
        engine::Sprite* normal = engine::Sprite::create(kButtons[facing]);
        engine::Sprite* circle = engine::Sprite::create(kCircles[facing]);
        // An anchor outside the range of 0 to 1 moves the picture off its position: the circle is
        // drawn 1.65 of its widths to the right and 1.4 of its heights up from the corner of the
        // button.
        circle->setAnchorPoint({-1.65f, -1.4f});
        const float bob = board_.gridHeight / 12;
        // Moves up by a twelfth of a tile height and down by the same amount, so the endless loop
        // doesn't drift.
        engine::Action* bobbing = engine::RepeatForever::create(
            engine::Sequence::create(engine::EaseSineInOut::create(engine::MoveBy::create(0.7f, {0, bob})),
                                     engine::EaseSineInOut::create(engine::MoveBy::create(0.7f, {0, -bob}))));
        bobbing->setTag(kDeployCircleTag);
        circle->runAction(bobbing);
        normal->addChild(circle, 10);
        // The pressed state needs a sprite of its own, since a node can't have two parents. The
        // circle hangs on the normal sprite and so is not part of the pressed picture.
        auto* button = engine::MenuItemSprite::create(normal, engine::Sprite::create(kButtons[facing]));
        button->setCallback([this](engine::MenuItem* item) { deploymentAreaTapped(item); });
        // The anchors mirror each other across the middle, 0.335 and 1 - 0.335 = 0.665, for the
        // two pairs of facings.
        button->setAnchorPoint(facing == 0 || facing == 2 ? engine::Point(0.335f, 0.94f)
                                                          : engine::Point(0.665f, 0.94f));
        button->setScale(2.06f);
        engine::Point at = positionCenterAt(area.x, area.y);
        at.y += 0.3f * board_.gridHeight;
        button->setPosition(at);
        // The button carries the area id as its tag, which identifies its area once the item
        // reaches deploymentAreaTapped.
        mapData_.deploymentMenu->addChild(button, 0, area.areaId);
    }
}

void BattleScene::removeDeploymentAreaButtons() {
    if (mapData_.deploymentMenu) mapData_.deploymentMenu->removeAllChildrenWithCleanup(true);
}

// --- floating feedback ---

engine::FiniteTimeAction* BattleScene::createFloatingTextAnim(FloatingTextAnim kind) {
    // Makes a new action at each call, so a label and its outline can run the same kind side by
    // side.
    switch (static_cast<int>(kind)) {
        case 1:
            // The two factors cancel out, 3 * 1/3 here and 1.5 * 2/3 below, so the node pops up
            // and returns to the scale it had.
            return engine::Sequence::create(engine::ScaleBy::create(0.2f, 3), engine::ScaleBy::create(0.3f, 1.0f / 3));
        case 3:
            return engine::Sequence::create(engine::ScaleBy::create(0.2f, 1.5f),
                                            engine::ScaleBy::create(0.3f, 2.0f / 3));
        // Squeezes the width to a tenth and doubles the height, and the node stays that way until
        // it is removed.
        case 4: return engine::ScaleBy::create(0.8f, 0.1f, 2);
        // Other kinds get a short wait, which changes nothing visible but gives the Spawn in
        // runFloatingTextAnim a valid action.
        default: return engine::DelayTime::create(0.1f);
    }
}

void BattleScene::runFloatingTextAnim(engine::Node* node, FloatingTextAnim kind) {
    engine::FiniteTimeAction* anim = createFloatingTextAnim(kind);
    // The spawn lasts as long as its longest part, one second, while the node rises by 50 *
    // uiScale_. The exponential easing keeps it nearly opaque for most of that time. The callback
    // then takes it off the map, so callers need not remove it.
    node->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::EaseExponentialIn::create(engine::FadeOut::create(1)),
                              engine::MoveBy::create(1, {0, 50 * uiScale_}), anim),
        engine::CallFuncND::create(this, engine::callfuncND_selector(&BattleScene::removeChildCallback), node)));
}

// The point is in the coordinates of the terrain node. Without a sprite or a map nothing happens.
void BattleScene::addFloatingSpriteOn(const engine::Point& point, engine::Sprite* sprite, FloatingTextAnim kind) {
    if (!sprite || !mapData_.terrainNode) return;
    // At a UI scale of 1 the sprite is doubled; otherwise it takes the UI scale itself.
    sprite->setScale(uiScale_ == 1 ? 2 : uiScale_);
    sprite->setAnchorPoint({0.5f, 0.5f});
    sprite->setPosition(point);
    mapData_.terrainNode->addChild(sprite, kFloatingOutlineZ);
    runFloatingTextAnim(sprite, kind);
}

void BattleScene::addFloatingSpriteOn(Unit* unit, engine::Sprite* sprite, FloatingTextAnim kind) {
    if (!unit) return;
    // One tile height plus 20 above the unit's position, the same lift as for text messages.
    addFloatingSpriteOn(unit->getPosition() + engine::Point(0, board_.gridHeight + 20), sprite, kind);
}

void BattleScene::addFloatingSpriteOn(Formation* formation, engine::Sprite* sprite, FloatingTextAnim kind) {
    // An empty formation has no units to take a centre from, so it is refused before
    // getCenterPosition is called.
    if (!formation || formation->getUnitCount() == 0) return;
    addFloatingSpriteOn(formation->getCenterPosition() + engine::Point(0, board_.gridHeight + 20), sprite, kind);
}

void BattleScene::addFloatingTextMessageOn(const engine::Point& point, const char* text, const engine::Color3B& colour,
                                           FloatingTextAnim kind) {
    if (!mapData_.terrainNode) return;
    // Null text is turned into an empty string before it reaches the label.
    engine::LabelTTF* label = engine::LabelTTF::create(text ? text : "", kFloatingFont, 16 * uiScale_);
    label->setColor(colour);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(point);
    // The outline is a separate sprite made from the finished label, so colour, anchor and
    // position are set first. Both run the same animation and stay together; if no outline can be
    // made, the label is shown alone.
    if (engine::Sprite* outline = KVGlobals::createStroke(label, 2, {0, 0, 0})) {
        mapData_.terrainNode->addChild(outline, kFloatingOutlineZ);
        runFloatingTextAnim(outline, kind);
    }
    mapData_.terrainNode->addChild(label, kFloatingLabelZ);
    runFloatingTextAnim(label, kind);
}

void BattleScene::addFloatingTextMessageOn(Unit* unit, const char* text, const engine::Color3B& colour,
                                           FloatingTextAnim kind) {
    // The unit is checked before its position is read; the rest is left to the version that takes
    // a point.
    if (!unit) return;
    addFloatingTextMessageOn(unit->getPosition() + engine::Point(0, board_.gridHeight + 20), text, colour, kind);
}

void BattleScene::addFloatingTextMessageOn(Formation* formation, const char* text, const engine::Color3B& colour,
                                           FloatingTextAnim kind) {
    // Null and empty formations are refused here, as in the sprite version, before the centre is
    // computed.
    if (!formation || formation->getUnitCount() == 0) return;
    addFloatingTextMessageOn(formation->getCenterPosition() + engine::Point(0, board_.gridHeight + 20), text, colour,
                             kind);
}
