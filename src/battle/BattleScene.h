#pragma once
// least form: only what the units, formations, banners and overlays call; the battle screen proper replaces it.

#include <vector>

#include "battle/BattleTypes.h"
#include "battle/model/BattleBoard.h"
#include "engine/Color.h"
#include "engine/Geometry.h"
#include "engine/Layer.h"

class Formation;
class Unit;
class UnitBanner;

class BattleScene : public engine::Layer, public BattleBoard {
public:
    static BattleScene* create();
    bool init() override;

    // The node that holds the map, units, banners and markers.
    engine::Node* getTerrainNode() const { return terrainNode_; }
    int getGridHeight() const { return static_cast<int>(gridHeight); }
    engine::Point getTerrainPosAdjustedForLimits(engine::Point p) const { return p; }

    void addFloatingTextMessageOn(Unit* unit, const char* text, const engine::Color3B& colour, FloatingTextAnim kinds);
    void playUnitAttackSound(int unitDataID);
    void playUnitAttackEffect(int unitDataID, int targetX, int targetY);
    void setDoodadsNearUnitsToTranslucent() {}
    void addGroundMarker(int x, int y, GroundMarkerType kind);

    bool shouldDrawFormationRibbons() const { return drawRibbons; }
    bool shouldDimFormationRibbons() const { return dimRibbons; }
    bool canTapUnitBanners() const { return bannerTapsAllowed; }
    void unitBannerTapped(UnitBanner* banner);

    Unit* createUnit(int unitDataID, Faction* faction) override;
    Formation* createFormation(int formationID) override;
    void addFormation(Formation* formation) override;
    void removeFormation(Formation* formation) override;
    void reloadRoundData(const RoundState& state) override;

    // What the least form records, for tests.
    struct Marker {
        int x, y;
        GroundMarkerType kind;
    };
    std::vector<Marker> markers;
    std::vector<int> attackSounds;
    std::vector<UnitBanner*> tappedBanners;
    bool drawRibbons = true;
    bool dimRibbons = false;
    bool bannerTapsAllowed = true;

private:
    engine::Node* terrainNode_ = nullptr;
};
