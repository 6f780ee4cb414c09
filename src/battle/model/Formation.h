#pragma once

#include <climits>
#include <string>
#include <vector>

#include "battle/model/MapArray.h"
#include "battle/model/Pathnode.h"
#include "battle/model/UnitFacing.h"
#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Ref.h"

class Ability;
class BattleBoard;
class Unit;

// 0 none, 1 move, 2 use ability, 3 wheel.
enum FormationAction : int {
    FormationActionNone = 0,
    FormationActionMove = 1,
    FormationActionUseAbility = 2,
    FormationActionWheel = 3,
};

// 0 stand ground, 1 advance to a tile, 2 pursue a unit.
enum FormationOrder : int {
    FormationOrderStandGround = 0,
    FormationOrderAdvance = 1,
    FormationOrderPursue = 2,
};

// A line of one to three units of one kind and faction that takes one order a
// round. Besides its units and its order it answers the geometric questions
// of the client's order checks: where it may move, where it strikes, where
// it could get by turning about or wheeling, and whether it may take in a
// unit. The first unit is the anchor; its facing is the formation's.
class Formation : public engine::Node {
public:
    // Null on failure.
    static Formation* create(BattleBoard* board, int formationID);
    ~Formation() override;

    virtual bool init(BattleBoard* board, int formationID);
    virtual bool canAddUnit(Unit* unit) const;
    virtual bool addUnit(Unit* unit);
    virtual void removeUnit(Unit* unit);
    // Third unit, then first, then second, so a dead third unit is gone
    // before the line could split.
    void removeDeadUnits();
    // Reverses the line when its second unit stands on the anchor's wrong side.
    void reorderAnchorUnit();
    void rebuildAbilityLists();

    BattleBoard* getBoard() const { return board_; }
    int getFormationID() const { return formationID_; }
    void setFormationID(int id) { formationID_ = id; }
    const std::vector<Unit*>& getUnits() const { return units_; }
    std::size_t getUnitCount() const { return units_.size(); }
    Unit* getAnchor() const { return units_.empty() ? nullptr : units_.front(); }

    // --- orders ---
    void removeActionsAndOrders();
    void backupPrevActionsAndOrders();
    bool hasActionsAndOrdersChanged() const;
    void updateUnitDestinations();

    FormationAction action = FormationActionNone;
    FormationAction prevAction = FormationActionNone;
    FormationOrder order = FormationOrderStandGround;
    FormationOrder prevOrder = FormationOrderStandGround;
    // Target tile of a move or tile ability; for a wheel or a direction
    // ability the step of the target facing. -1 unset.
    int x = -1;
    int prevX = -1;
    int y = -1;
    int prevY = -1;
    Unit* targetUnit = nullptr;  // not retained
    Unit* prevTargetUnit = nullptr;
    std::string abilityName;
    std::string prevAbilityName;

    // --- derived values ---
    bool isStunned() const;
    // The smallest among the units; 0 for an empty formation.
    int getModifiedInitiative() const;
    int getInitiativeBreak() const;
    int getModifiedMovement() const;
    // a acts before b: not stunned first, then higher initiative, then higher
    // tie-break.
    static bool compareByInitiative(const Formation* a, const Formation* b);

    // The distinct active ability of that class name, else the passive one.
    Ability* getAbility(const std::string& className) const;
    // Formation-level use of an active ability: with the all-units flag every
    // copy must be usable and the cooldown is the largest, else one usable
    // copy will do and the cooldown is the smallest (INT_MAX without copies).
    bool isActiveAbilityUsable(const std::string& className) const;
    int getActiveAbilityCooldown(const std::string& className) const;
    const std::vector<Ability*>& getActiveAbilities() const { return activeAbilities_; }
    const std::vector<Ability*>& getDistinctActiveAbilities() const { return distinctActive_; }
    const std::vector<Ability*>& getDistinctPassiveAbilities() const { return distinctPassive_; }

    engine::Point getCenterPosition() const;
    // The smallest Manhattan distance from a tile of a unit (every tile of a
    // swarm unit) to (x, y); INT_MAX without units.
    int boxDistanceTo(int x, int y) const;
    int boxDistanceTo(const Unit* unit) const;

    // --- maps (each of the board's size; a map passed in is written, never resized) ---
    // The number of enemy threats on each tile.
    void getZOCMap(MapArray* zoc) const;
    void getMeleeAttackMap(MapArray* map) const;
    void getRangedAttackMap(MapArray* map) const;
    // Marks 7 on the tiles the formation can reach, 8 on those it reaches
    // only through friendly units; answers the reachable nodes.
    PathnodeList getDisplayMapArrayForMovementRadius(MapArray* display, bool flag);
    // The tiles it could reach, or strike, after turning about or wheeling.
    void getDisplayMapArrayForExtendedMovementRadius(MapArray* display, bool flag);
    void getDisplayMapArrayForExtendedAttackRadius(MapArray* attack, bool flag);

    // --- manoeuvres ---
    void flipFormation();
    void flipFormationTemporary();
    // Whether the line can make a quarter turn towards facing.
    bool canWheelTowards(UnitFacing facing, bool passFriendly);
    // The wheel done at once, on the board: units turn and move, the
    // occupancy map follows.
    bool wheelTowardsTemporary(UnitFacing facing);
    // Every unit moves by (x - anchor x, y - anchor y).
    virtual void moveFormation(int x, int y);

    // The anchor's facing; north-east without units.
    UnitFacing getFacing() const;

protected:
    Formation() = default;
    std::vector<Unit*> units_;  // retained

private:
    enum class ExtendedPaint { Movement, Attack };
    void extendedRadius(MapArray* map, ExtendedPaint paint);
    void paintPosition(MapArray* map, ExtendedPaint paint) const;
    void paintReach(MapArray* map, ExtendedPaint paint);
    // Reverses the line when its second unit stands at anchor + step of G, so
    // that the pivot of a wheel towards G comes first.
    bool orderForWheel(UnitFacing towards);
    void shiftUnits(int dx, int dy);
    // Whether the line may wheel onto a tile held by that faction id (0: empty).
    bool mayWheelOnto(int occupant, bool passFriendly) const;

    BattleBoard* board_ = nullptr;
    int formationID_ = 0;
    std::vector<Ability*> activeAbilities_;  // owned by the units
    std::vector<Ability*> distinctActive_;
    std::vector<Ability*> distinctPassive_;
};
