#pragma once

#include <string>
#include <utility>
#include <vector>

#include "battle/model/UnitFacing.h"
#include "engine/Containers.h"
#include "engine/Node.h"
#include "engine/Ref.h"

class Ability;
class BattleBoard;
class Buff;
class Faction;
class Formation;

// 1 infantry, 2 polearm, 3 cavalry, 4 archer, 5 support; other values none.
using UnitType = int;
enum : int {
    UnitTypeInfantry = 1,
    UnitTypePolearm = 2,
    UnitTypeCavalry = 3,
    UnitTypeArcher = 4,
    UnitTypeSupport = 5,
};

// 0 idle, 1 walk, 2 ready (attack), 3 ability.
enum UnitAnim : int {
    UnitAnimIdle = 0,
    UnitAnimWalk = 1,
    UnitAnimReady = 2,
    UnitAnimAbility = 3,
};

// One unit on the battle map, with the server's numbers for it. This is the
// unit's state and rules; the battle screen draws it (sprite, shadow,
// banner) and animates it.
class Unit : public engine::Node {
public:
    // Null when the unit catalog has no record of that id.
    static Unit* create(BattleBoard* board, int unitDataID, Faction* faction);
    ~Unit() override;

    virtual bool init(BattleBoard* board, int unitDataID, Faction* faction);

    BattleBoard* getBoard() const { return board_; }
    Faction* getFaction() const { return faction_; }
    Formation* getFormation() const { return formation_; }
    void setFormation(Formation* formation) { formation_ = formation; }

    // --- derived values ---
    // Initiative plus every buff's modifier, no floor.
    int getModifiedInitiative() const;
    // 0 while immobilised (buff 149); else movement plus every buff's
    // modifier, never below 0.
    int getModifiedMovement() const;
    bool isStunned() const;

    // --- buffs and abilities ---
    Buff* getBuff(int buffID) const;
    void addBuff(Buff* buff);
    // The first buff of that id, if any.
    void removeBuff(int buffID);
    const std::vector<engine::RefPtr<Buff>>& getBuffs() const { return buffs_; }
    // The first ability of that class name, or null.
    Ability* getAbility(const std::string& className) const;
    // Makes this unit the ability's owner and appends it.
    void addAbility(Ability* ability);
    const std::vector<engine::RefPtr<Ability>>& getAbilities() const { return abilities_; }

    // --- tile and facing ---
    int getX() const { return x_; }
    int getY() const { return y_; }
    // Sets the tile without touching the occupancy map (the loader and the
    // rules that write it themselves).
    void setTile(int x, int y) {
        x_ = x;
        y_ = y;
    }
    // Moves to (x, y) on the board: the old tiles (the whole block of a swarm
    // unit) are cleared in the occupancy map and the new ones get the faction
    // id. A unit alone in its formation turns towards the tile first.
    virtual void moveUnit(int x, int y);
    // The tiles the unit stands on: one, or the 2 x 2 block of a swarm unit.
    std::vector<std::pair<int, int>> getTiles() const;
    // Writes factionID into the occupancy map on the unit's tiles, or 0 when
    // clear is set.
    void markOccupancy(bool clear = false) const;

    UnitFacing getFacing() const { return facing_; }
    // Facing and animation; the screen runs the animation.
    virtual void setFacingWithAnim(UnitFacing facing, UnitAnim anim);
    void setFacingOnly(UnitFacing facing) { facing_ = facing; }
    UnitAnim getCurrentAnim() const { return currentAnim_; }

    int getDestinationX() const { return destinationX_; }
    int getDestinationY() const { return destinationY_; }
    void setDestination(int x, int y) {
        destinationX_ = x;
        destinationY_ = y;
    }

    // --- health ---
    float getHealth() const { return health_; }
    virtual void setHealth(float health) { health_ = health; }
    // Health minus amount (a negative amount heals), never above the maximum;
    // a dead unit is not healed. False when nothing changed for that reason.
    virtual bool reduceHealth(int amount);

    // Called once attachmentID is set from a round state; a drawn unit
    // refreshes its banner's icon.
    virtual void attachmentChanged() {}

    // (x + y) x 10, plus 19 for a swarm unit.
    int getIntendedZOrder() const;

    // --- unit type ---
    UnitType getUnitType() const { return unitType_; }
    const char* getUnitTypeSpriteName() const { return getUnitTypeSpriteName(unitType_); }
    static const char* getUnitTypeSpriteName(UnitType type);
    // Whether own has the advantage over other in that kind of exchange.
    static bool hasUnitTypeAdvantage(UnitType own, UnitType other, bool oneSided);
    bool hasUnitTypeAdvantage(UnitType other, bool oneSided) const {
        return hasUnitTypeAdvantage(unitType_, other, oneSided);
    }

    // The next file of a sound list of "UnitSounds.plist", through one counter
    // shared by every key; "" for a key without files.
    static std::string getNextSoundEffect(const std::string& key);
    // The sound lists, read from "UnitSounds.plist" by the first unit made;
    // tests put their own. Null forgets them.
    static void setUnitSounds(engine::Dictionary* sounds);
    static void loadUnitSounds();
    // x, then y.
    static bool sortByPosition(const Unit* a, const Unit* b);

    std::string describe() const override;

    // Catalog values.
    int unitDataID = 0;
    std::string name;
    bool swarm = false;
    bool fastMover = false;
    // Round-state values.
    // The faction id the unit marks the occupancy map with: its faction's,
    // or the round state's when that names no faction.
    int factionID = 0;
    int gameID = 0;
    int maxFormationSize = 0;
    int movement = 0;
    int initiative = 0;
    float maxHealth = 0.0f;
    // 0 or less no attack, 1 melee, 2 or more ranged. Written for a moment by
    // the ranged unit abilities.
    int range = 0;
    int initiativeTieBreak = 0;
    int value8 = 0;  // round-state key 8, kept
    int attachmentID = 0;
    int deploymentIndex = 0;
    int menuState = 0;  // a UnitMenuState of the orders code
    // While set, health changes show at once and without texts.
    bool quiet = true;
    bool holdsAccumulatedDamage = false;
    std::string soundCategory;
    std::string deathSound = "Deathcry.wav";
    int attackTargetX = -1;
    int attackTargetY = -1;

protected:
    Unit() = default;

private:
    BattleBoard* board_ = nullptr;
    Faction* faction_ = nullptr;
    Formation* formation_ = nullptr;
    UnitType unitType_ = 0;
    int x_ = 0;
    int y_ = 0;
    UnitFacing facing_ = UnitFacingNorthEast;
    UnitAnim currentAnim_ = UnitAnimIdle;
    float health_ = 0.0f;
    int destinationX_ = -1;
    int destinationY_ = -1;
    std::vector<engine::RefPtr<Buff>> buffs_;
    std::vector<engine::RefPtr<Ability>> abilities_;
};
