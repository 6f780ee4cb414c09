#pragma once

#include <memory>
#include <vector>

#include "battle/model/DeploymentArea.h"
#include "battle/model/Faction.h"
#include "battle/model/FormationPreCommand.h"
#include "battle/model/MapArray.h"
#include "battle/model/OrdersTable.h"
#include "engine/Geometry.h"

class Formation;
class MatchTable;
class RoundState;
class Unit;

// 0 command phase (orders are given), 1 battle phase (the resolved round is replayed).
enum BattleScenePhase : int {
    BattleScenePhaseCommand = 0,
    BattleScenePhaseBattle = 1,
};

// A {faction id, deployment index} pair of the map's deployment exceptions.
struct SkipDeployData {
    int factionID = 0;
    int deploymentIndex = 0;
    bool operator==(const SkipDeployData&) const = default;
};

// What the battle's rules read and write: the map and its grids, the
// factions, formations and units, the phase and the round, the selection and
// the orders of the turn. The battle screen derives from it and adds the
// drawing; tests use it as it is.
class BattleBoard {
public:
    static constexpr int kTerrainImpassable = 10;

    BattleBoard();
    virtual ~BattleBoard();
    BattleBoard(const BattleBoard&) = delete;
    BattleBoard& operator=(const BattleBoard&) = delete;

    // --- the map ---
    // Zeroes the five grids at that size (0 for a size below 0).
    void setMapSize(int width, int height);
    // The map of a match: its size, its height, terrain and doodad grids,
    // its factions and its deployment areas (areas of id 0 mark the
    // deployment map but are not kept; a match of type 3 marks nothing).
    void loadMap(const MatchTable& match);
    int getMapWidth() const { return heights_.width(); }
    int getMapHeight() const { return heights_.height(); }
    bool isValid(int x, int y) const { return heights_.isValid(x, y); }
    int heightAt(int x, int y) const { return heights_.get(x, y); }
    int terrainAt(int x, int y) const { return terrain_.get(x, y); }
    int factionIDAt(int x, int y) const { return occupancy_.get(x, y); }
    void setFactionIDAt(int x, int y, int factionID) { occupancy_.set(x, y, factionID); }
    MapArray& getHeightMap() { return heights_; }
    MapArray& getTerrainMap() { return terrain_; }
    MapArray& getDoodadMap() { return doodads_; }
    MapArray& getOccupancyMap() { return occupancy_; }
    const MapArray& getDeploymentMapArray() const { return deployment_; }
    MapArray& getDeploymentMap() { return deployment_; }
    // A zero map of the board's size.
    MapArray makeMap() const { return MapArray(getMapWidth(), getMapHeight()); }

    // The tile's drawing origin in the terrain node: the bottom vertex of its
    // diamond, raised by its height; and the diamond's centre.
    virtual engine::Point positionAt(int x, int y) const;
    engine::Point positionCenterAt(int x, int y) const;
    float gridWidth = 64.0f;
    float gridHeight = 32.0f;

    // --- phase and round ---
    BattleScenePhase getBattleScenePhase() const { return phase_; }
    void setBattleScenePhase(BattleScenePhase phase) { phase_ = phase; }
    int getRoundNum() const { return round_; }
    void setRoundNum(int round) { round_ = round; }
    int getMatchType() const { return matchType_; }
    void setMatchType(int type) { matchType_ = type; }

    // --- factions ---
    void setFactions(const std::vector<Faction>& factions);
    const std::vector<std::unique_ptr<Faction>>& getFactions() const { return factions_; }
    Faction* getFactionWithID(int factionID) const;
    Faction* getFactionWithPlayerID(int playerID) const;
    // The local player's faction, and the first other faction with a human player.
    Faction* getOwnerFaction() const;
    Faction* getOpponentPlayerFaction() const;

    // --- formations and units ---
    const std::vector<Unit*>& getUnitArray() const { return units_; }
    Unit* getUnitWithGameID(int gameID) const;
    void addUnit(Unit* unit);
    void removeUnit(Unit* unit);
    const std::vector<Formation*>& getFormationArray() const { return formations_; }
    Formation* getFormationWithID(int formationID) const;
    // Appends and retains; the screen also puts it on the map.
    virtual void addFormation(Formation* formation);
    virtual void removeFormation(Formation* formation);
    void removeEmptyFormations();
    // Sorts the formations by Formation::compareByInitiative, equal ones
    // keeping their order.
    void updateUnitsMoveOrder();
    Unit* getSelectedUnit() const { return selected_; }
    void setSelectedUnit(Unit* unit) { selected_ = unit; }
    // -2, then -3, ...: ids for formations split off on the client.
    int getNextTempFormationID() { return nextTempFormationID_--; }

    // Throws the formations and units away and builds those of the round
    // state: units from the unit catalog (a unit id it lacks is skipped,
    // logged), their abilities from the ability registry (an unknown class
    // is skipped), their buffs, the hardened buff of their faction, the
    // occupancy map, the formations' orders and targets.
    virtual void reloadRoundData(const RoundState& state);
    // Made for the round state; the screen makes its drawing kinds.
    virtual Unit* createUnit(int unitDataID, Faction* faction);
    virtual Formation* createFormation(int formationID);

    // --- deployment ---
    const std::vector<DeploymentArea>& getDeploymentAreas() const { return deploymentAreas_; }
    // The screen gives the areas their markers.
    std::vector<DeploymentArea>& getDeploymentAreas() { return deploymentAreas_; }
    std::vector<SkipDeployData> preDeploy;
    std::vector<SkipDeployData> skipAutoDeploy;
    bool isUnitInPreDeployArray(const Unit* unit) const;
    bool isUnitInSkipDeployArray(const Unit* unit) const;
    bool secondBrigadeDeployed = false;
    int deployedDivisionID = 0;

    // --- the turn's orders ---
    std::vector<FormationPreCommand>& getPreCommands() { return preCommands_; }
    // The formations whose order differs from the round's start, in the
    // order of their latest change.
    std::vector<Formation*>& getOrderedFormations() { return orderedFormations_; }
    // The orders table's entries: the pre-commands, then the ordered formations.
    std::vector<OrderEntry> buildOrders() const;
    static OrderEntry orderForPreCommand(const FormationPreCommand& command);
    static OrderEntry orderForFormation(const Formation& formation);

private:
    void clearFormationsAndUnits();

    MapArray heights_;
    MapArray terrain_;
    MapArray doodads_;
    MapArray deployment_;
    MapArray occupancy_;
    BattleScenePhase phase_ = BattleScenePhaseCommand;
    int round_ = 0;
    int matchType_ = 0;
    std::vector<std::unique_ptr<Faction>> factions_;
    std::vector<Unit*> units_;            // retained
    std::vector<Formation*> formations_;  // retained
    Unit* selected_ = nullptr;
    int nextTempFormationID_ = -2;
    std::vector<DeploymentArea> deploymentAreas_;
    std::vector<FormationPreCommand> preCommands_;
    std::vector<Formation*> orderedFormations_;
    // Scratch of reloadRoundData and updateUnitsMoveOrder, kept between calls:
    // a large allocation in mid-rebuild makes the allocator merge its free lists.
    struct MoveOrderKeys {
        bool stunned;
        int initiative;
        int tieBreak;
        std::size_t index;
        Formation* formation;
    };
    std::vector<Unit*> outgoingUnits_;            // retained during a rebuild
    std::vector<Formation*> outgoingFormations_;  // retained during a rebuild
    std::vector<std::pair<Formation*, int>> reloadTargets_;
    std::vector<MoveOrderKeys> moveOrderKeys_;
};
