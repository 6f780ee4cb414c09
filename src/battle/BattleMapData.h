#pragma once

#include <string>
#include <vector>

#include "battle/BattleTypes.h"
#include "battle/model/MapArray.h"

namespace engine {
class Node;
class Sprite;
class SpriteBatchNode;
}  // namespace engine
class AuraLayer;
class BattleSceneFlatOverlay;
class BattleSceneOutlineOverlay;
class Doodad;
class MenuWithPriority;
class UnitBanner;

// What the battle screen's map set-up builds and keeps: the terrain node with
// its grid, marker and aura layers, the overlays, the doodads, the ground,
// goal and deployment-area markers, and the map's sprite sheets. The nodes
// are the screen's children (borrowed here) unless marked retained.
class BattleMapData {
public:
    bool ready = false;
    engine::Node* terrainNode = nullptr;
    engine::SpriteBatchNode* gridBatch = nullptr;
    engine::SpriteBatchNode* groundMarkerBatch = nullptr;
    AuraLayer* auraLayer = nullptr;
    MenuWithPriority* deploymentMenu = nullptr;
    BattleSceneOutlineOverlay* outlineOverlay = nullptr;
    BattleSceneFlatOverlay* flatOverlay = nullptr;
    std::vector<engine::Sprite*> groundMarkers[kGroundMarkerTypeCount];
    std::vector<engine::Sprite*> goalMarkers;  // retained
    // The old units' banners during a rebuild, for the new units to take over.
    std::vector<UnitBanner*> spareBanners;     // retained
    std::vector<engine::Sprite*> areaMarkers;  // retained
    std::vector<std::string> mapSheets;
    std::vector<Doodad*> doodads;                    // retained
    std::vector<engine::Sprite*> deploymentMarkers;  // retained, one per area
    bool deploymentAreasShown = false;
    bool groundMarkerSheetLoaded = false;
    // The selected formation's movement display (7 and 8 per tile), kept by the orders code.
    MapArray movementDisplayMap;
};
