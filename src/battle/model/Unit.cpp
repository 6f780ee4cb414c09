/*
 * Holds a battle unit's state and the rules that derive numbers from it, while the board keeps the
 * occupancy map. A unit starts in create, which runs init and deletes the object again when the
 * catalog has no record. Buffs are stored as a plain list and summed at each query, so adding or
 * removing one needs no recalculation. Movement goes through moveUnit, which keeps the tile and
 * the map in step, whereas setTile changes the tile alone. The sound lists and their counter are
 * static and shared by the units.
 */
#include "battle/model/Unit.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "battle/model/Ability.h"
#include "battle/model/BattleBoard.h"
#include "battle/model/Buff.h"
#include "battle/model/Faction.h"
#include "battle/model/Formation.h"
#include "battle/model/Pathfinder.h"
#include "engine/Containers.h"
#include "engine/Platform.h"
#include "engine/Plist.h"
#include "profile/UnitData.h"

namespace {

engine::RefPtr<engine::Dictionary>& unitSounds() {
    static engine::RefPtr<engine::Dictionary> sounds;
    return sounds;
}

bool& unitSoundsRead() {
    static bool read = false;
    return read;
}

// Position in the sound lists. It lives outside any unit, so successive calls from different units
// advance the same rotation.
int& soundCounter() {
    static int counter = 0;
    return counter;
}

// Saturates instead of wrapping. The callers sum in long long first, so large modifiers end at
// INT_MAX or INT_MIN rather than flipping sign.
int clampToInt(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

}  // namespace

Unit* Unit::create(BattleBoard* board, int unitDataID, Faction* faction) {
    Unit* unit = new Unit();
    if (unit->init(board, unitDataID, faction)) return engine::autoreleased(unit);
    delete unit;
    return nullptr;
}

Unit::~Unit() = default;

bool Unit::init(BattleBoard* board, int unitDataID, Faction* faction) {
    if (!engine::Node::init()) return false;
    // Runs before the catalog lookup, so the lists are read even when this unit turns out to have
    // no record.
    loadUnitSounds();
    const UnitData* data = UnitData::getUnitDataForUnitID(unitDataID);
    if (!data) return false;
    setAnchorPoint({0.5f, 0.0f});
    board_ = board;
    faction_ = faction;
    // Without a faction the id is 0, the same value markOccupancy writes for a cleared tile.
    factionID = faction ? faction->factionId : 0;
    this->unitDataID = unitDataID;
    name = data->name;
    unitType_ = data->unitClass;
    swarm = data->swarm;
    fastMover = data->flag17;
    return true;
}

int Unit::getModifiedInitiative() const {
    long long sum = initiative;
    for (const auto& b : buffs_) sum += b->initiativeModifier;
    return clampToInt(sum);
}

int Unit::getModifiedMovement() const {
    // Tested before the sum, so no positive modifier can give an immobilised unit movement.
    // Otherwise movement 3 with modifiers -2 and -4 sums to -3 and gives 0.
    if (getBuff(Buff::kImmobilisedBuffId)) return 0;
    long long sum = movement;
    for (const auto& b : buffs_) sum += b->movementModifier;
    return sum < 0 ? 0 : clampToInt(sum);
}

bool Unit::isStunned() const {
    return std::any_of(buffs_.begin(), buffs_.end(), [](const auto& b) { return b->stun; });
}

Buff* Unit::getBuff(int buffID) const {
    for (const auto& b : buffs_)
        if (b->buffId == buffID) return b.get();
    return nullptr;
}

// A null buff is ignored. An id already present is appended again and its modifiers count twice;
// getBuff and removeBuff then act on the earliest one.
void Unit::addBuff(Buff* buff) {
    if (buff) buffs_.emplace_back(buff);
}

void Unit::removeBuff(int buffID) {
    const auto it = std::find_if(buffs_.begin(), buffs_.end(), [buffID](const auto& b) { return b->buffId == buffID; });
    if (it != buffs_.end()) buffs_.erase(it);
}

Ability* Unit::getAbility(const std::string& className) const {
    for (const auto& a : abilities_)
        if (a->className == className) return a.get();
    return nullptr;
}

void Unit::addAbility(Ability* ability) {
    if (!ability) return;
    ability->owner = this;
    abilities_.emplace_back(ability);
}

// The stored tile is the corner with the lowest x and y. A swarm unit at (3, 4) covers (3, 4), (4,
// 4), (3, 5) and (4, 5).
std::vector<std::pair<int, int>> Unit::getTiles() const {
    if (!swarm) return {{x_, y_}};
    return {{x_, y_}, {x_ + 1, y_}, {x_, y_ + 1}, {x_ + 1, y_ + 1}};
}

void Unit::markOccupancy(bool clear) const {
    if (!board_) return;
    for (const auto& [tx, ty] : getTiles()) board_->setFactionIDAt(tx, ty, clear ? 0 : factionID);
}

void Unit::moveUnit(int x, int y) {
    // The facing is worked out while the unit still stands on its old tile, because setTile below
    // overwrites the start of the step.
    if (formation_ && formation_->getUnitCount() == 1)
        setFacingWithAnim(Pathfinder::getFacingForUnitTowardsXY(this, x, y, true), currentAnim_);
    // Clearing comes before the move and marking after it. A swarm unit going from (3, 4) to (4,
    // 4) keeps two tiles; marking first would let the clear erase them.
    markOccupancy(true);
    setTile(x, y);
    markOccupancy();
}

void Unit::setFacingWithAnim(UnitFacing facing, UnitAnim anim) {
    facing_ = facing;
    currentAnim_ = anim;
}

bool Unit::reduceHealth(int amount) {
    // Damage is still applied to a dead unit, and health has no floor here, so it can go below 0.
    // Healing 5 at health 8 of 10 gives 13, cut to 10.
    if (amount < 0 && health_ <= 0) return false;
    health_ -= static_cast<float>(amount);
    if (health_ > maxHealth) health_ = maxHealth;
    return true;
}

int Unit::getIntendedZOrder() const {
    // At (3, 4) a single unit gets 70 and a swarm unit 89. That is above single units whose x + y
    // is 8 (80) and below those at 9 (90), the sum of the block's far corner.
    const long long z = (static_cast<long long>(x_) + y_) * 10 + (swarm ? 19 : 0);
    return clampToInt(z);
}

const char* Unit::getUnitTypeSpriteName(UnitType type) {
    switch (type) {
        case UnitTypeInfantry: return "BannerPlain-Infantry.png";
        case UnitTypePolearm: return "BannerPlain-Polearm.png";
        case UnitTypeCavalry: return "BannerPlain-Cavalry.png";
        case UnitTypeArcher: return "BannerPlain-Archer.png";
        case UnitTypeSupport: return "BannerPlain-Support.png";
        default: return "";
    }
}

// The two-sided case is a cycle: cavalry beats archer, archer is beaten by no other type here,
// polearm beats cavalry and infantry beats polearm. The one-sided case knows a single pair, archer
// over infantry.
bool Unit::hasUnitTypeAdvantage(UnitType own, UnitType other, bool oneSided) {
    if (oneSided) return own == UnitTypeArcher && other == UnitTypeInfantry;
    return (own == UnitTypeCavalry && other == UnitTypeArcher) ||
           (own == UnitTypePolearm && other == UnitTypeCavalry) ||
           (own == UnitTypeInfantry && other == UnitTypePolearm);
}

void Unit::setUnitSounds(engine::Dictionary* sounds) {
    unitSounds() = sounds;
    // Null leaves the flag unset, so the next unit made reads the file again.
    unitSoundsRead() = sounds != nullptr;
    soundCounter() = 0;
}

void Unit::loadUnitSounds() {
    if (unitSoundsRead()) return;
    // Set before the read, so a missing file is tried and logged once, not for each new unit.
    unitSoundsRead() = true;
    unitSounds() = engine::Plist::dictionaryFromFile("UnitSounds.plist");
    if (!unitSounds())
        engine::platform::log(engine::platform::LogLevel::Warn, "Unit",
                              "UnitSounds.plist could not be read; units play no sounds by key");
}

std::string Unit::getNextSoundEffect(const std::string& key) {
    const engine::Dictionary* sounds = unitSounds().get();
    const engine::Array* files = sounds ? sounds->arrayForKey(key) : nullptr;
    if (!files || files->empty()) return "";
    int& counter = soundCounter();
    // The counter advances before use: from 0, a list of three files gives index 1, then 2, then
    // 0. A counter left at 4 by a longer list restarts at 0 on a list of two, which keeps the
    // index in range.
    if (++counter >= static_cast<int>(files->count())) counter = 0;
    const auto* name = dynamic_cast<const engine::String*>(files->objectAtIndex(static_cast<std::size_t>(counter)));
    return name ? name->getCString() : "";
}

bool Unit::sortByPosition(const Unit* a, const Unit* b) { return a->x_ != b->x_ ? a->x_ < b->x_ : a->y_ < b->y_; }

std::string Unit::describe() const {
    return engine::Node::describe() + " unit " + std::to_string(gameID) + " at (" + std::to_string(x_) + ", " +
           std::to_string(y_) + ")";
}
