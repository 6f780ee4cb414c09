/*
 * Holds the battle model of map layers, factions, formations and units, builds it from server data
 * and turns the player's commands into order entries. loadMap comes first, because it sizes the
 * layers and makes the factions that reloadRoundData looks up by id. Each reload replaces the
 * units and formations with new objects, so pointers from an earlier round no longer name anything
 * on the board. Units and formations are held by retain and release, factions by unique_ptr, while
 * the list of ordered formations holds no reference of its own.
 */
#include "battle/model/BattleBoard.h"

#include <algorithm>

#include "battle/model/Ability.h"
#include "battle/model/Buff.h"
#include "battle/model/CommandID.h"
#include "battle/model/Formation.h"
#include "battle/model/MatchTable.h"
#include "battle/model/Pathfinder.h"
#include "battle/model/RoundState.h"
#include "battle/model/Unit.h"
#include "engine/Platform.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "BattleBoard";

}  // namespace

BattleBoard::BattleBoard() { Pathfinder::initialize(); }

BattleBoard::~BattleBoard() { clearFormationsAndUnits(); }

// Replaces the five layers with new ones of one size, so their earlier contents are lost.
void BattleBoard::setMapSize(int width, int height) {
    heights_ = MapArray(width, height);
    terrain_ = MapArray(width, height);
    doodads_ = MapArray(width, height);
    deployment_ = MapArray(width, height);
    occupancy_ = MapArray(width, height);
    // Temporary ids start at -2 because reloadRoundData gives -1 to the formations it makes for
    // units that do not fit.
    nextTempFormationID_ = -2;
}

void BattleBoard::loadMap(const MatchTable& match) {
    setMapSize(match.mapWidth, match.mapHeight);
    heights_ = match.heightMap;
    terrain_ = match.terrainMap;
    doodads_ = match.doodadMap;
    matchType_ = match.matchType;
    secondBrigadeDeployed = match.secondBrigadeDeployed;
    deployedDivisionID = match.deployedDivisionId;
    // The factions must be in place before the loop below, which finds each area's owner by player
    // id.
    setFactions(match.factions);
    deploymentAreas_.clear();
    for (const DeploymentArea& area : match.deploymentAreas) {
        // An area with id 0 is left out of the list but can still mark its tiles below.
        if (area.areaId != 0) deploymentAreas_.push_back(area);
        // For match type 3 the areas are listed and the deployment layer stays unmarked.
        if (matchType_ == 3) continue;
        const Faction* owner = getFactionWithPlayerID(area.ownerPlayerId);
        if (!owner) continue;
        // The corner comes from the server: only the tiles on the map, the
        // far edge computed where it cannot overflow.
        auto end = [](int from, int span, int size) {
            // The end is exclusive. From 30 with span 10 on a map of 32 it is 32, not 40; from -2
            // with span 5 it is 3, and the loop's start at 0 leaves tiles 0 to 2.
            return static_cast<int>(std::min<long long>(static_cast<long long>(from) + span, size));
        };
        const int x1 = end(area.x, area.spanX(), deployment_.width());
        const int y1 = end(area.y, area.spanY(), deployment_.height());
        // Where areas overlap, the later one in the match's list decides the tile.
        for (int x = std::max(area.x, 0); x < x1; ++x)
            for (int y = std::max(area.y, 0); y < y1; ++y) deployment_.set(x, y, owner->factionId);
    }
}

// Projects a tile to isometric coordinates with y pointing up. With gridWidth 64 and gridHeight
// 32, tile (3, 1) at height 0 lands on (64, -64), and each step of height lifts it by 16.
engine::Point BattleBoard::positionAt(int x, int y) const {
    // In 64 bits: a tile off the map (a deployment corner from the server)
    // must not overflow.
    const auto across = static_cast<float>(static_cast<long long>(x) - y);
    const auto down = static_cast<float>(static_cast<long long>(x) + y);
    return {across * gridWidth / 2, -down * gridHeight / 2 + heightAt(x, y) * gridHeight / 2};
}

engine::Point BattleBoard::positionCenterAt(int x, int y) const {
    engine::Point p = positionAt(x, y);
    p.y += gridHeight / 2;
    return p;
}

// Each faction gets its own heap object, so its address stays the same while the vector grows. A
// further call destroys the old objects, and with them the targets of pointers the getters gave
// out.
void BattleBoard::setFactions(const std::vector<Faction>& factions) {
    factions_.clear();
    for (const Faction& f : factions) factions_.push_back(std::make_unique<Faction>(f));
}

Faction* BattleBoard::getFactionWithID(int factionID) const {
    for (const auto& f : factions_)
        if (f->factionId == factionID) return f.get();
    return nullptr;
}

Faction* BattleBoard::getFactionWithPlayerID(int playerID) const {
    for (const auto& f : factions_)
        if (f->playerId == playerID) return f.get();
    return nullptr;
}

Faction* BattleBoard::getOwnerFaction() const {
    for (const auto& f : factions_)
        if (f->isLocalPlayer) return f.get();
    return nullptr;
}

// Returns the first faction that is not local and has a positive player id; sides with an id of 0
// or less are passed over.
Faction* BattleBoard::getOpponentPlayerFaction() const {
    for (const auto& f : factions_)
        if (!f->isLocalPlayer && f->playerId > 0) return f.get();
    return nullptr;
}

Unit* BattleBoard::getUnitWithGameID(int gameID) const {
    for (Unit* u : units_)
        if (u->gameID == gameID) return u;
    return nullptr;
}

// Null and units already present are ignored, so the board holds one reference per unit and the
// single release in removeUnit balances it.
void BattleBoard::addUnit(Unit* unit) {
    if (!unit || std::find(units_.begin(), units_.end(), unit) != units_.end()) return;
    unit->retain();
    units_.push_back(unit);
}

// Touches the board's list and selection only; the unit's formation is left as it is. The release
// comes last because it may destroy the unit.
void BattleBoard::removeUnit(Unit* unit) {
    const auto it = std::find(units_.begin(), units_.end(), unit);
    if (it == units_.end()) return;
    units_.erase(it);
    if (selected_ == unit) selected_ = nullptr;
    unit->release();
}

Formation* BattleBoard::getFormationWithID(int formationID) const {
    for (Formation* f : formations_)
        if (f->getFormationID() == formationID) return f;
    return nullptr;
}

void BattleBoard::addFormation(Formation* formation) {
    if (!formation || std::find(formations_.begin(), formations_.end(), formation) != formations_.end()) return;
    formation->retain();
    formations_.push_back(formation);
}

void BattleBoard::removeFormation(Formation* formation) {
    const auto it = std::find(formations_.begin(), formations_.end(), formation);
    if (it == formations_.end()) return;
    formations_.erase(it);
    // The ordered list does not retain, so the formation must leave it before the release, or
    // buildOrders could follow a dangling pointer.
    std::erase(orderedFormations_, formation);
    formation->release();
}

void BattleBoard::removeEmptyFormations() {
    // Collected first because removeFormation erases from formations_, which would break a loop
    // still running over it.
    std::vector<Formation*> empty;
    for (Formation* f : formations_)
        if (f->getUnitCount() == 0) empty.push_back(f);
    for (Formation* f : empty) removeFormation(f);
}

void BattleBoard::updateUnitsMoveOrder() {
    // Formation::compareByInitiative's order, each formation's keys read once
    // rather than at every comparison; the index keeps equal keys in order.
    std::vector<MoveOrderKeys>& keyed = moveOrderKeys_;
    // The vector is a member so that its capacity is reused from one call to the next.
    keyed.clear();
    keyed.reserve(formations_.size());
    for (Formation* f : formations_)
        keyed.push_back({f->isStunned(), f->getModifiedInitiative(), f->getInitiativeBreak(), keyed.size(), f});
    // Stunned formations go last, then higher initiative first, then higher tie-break. A stunned
    // one with initiative 5 therefore follows two others with initiative 3, and of those the one
    // with tie-break 2 precedes the one with 1.
    std::sort(keyed.begin(), keyed.end(), [](const MoveOrderKeys& a, const MoveOrderKeys& b) {
        if (a.stunned != b.stunned) return b.stunned;
        if (a.initiative != b.initiative) return a.initiative > b.initiative;
        if (a.tieBreak != b.tieBreak) return a.tieBreak > b.tieBreak;
        return a.index < b.index;
    });
    // The same pointers are written back in a new order, so no reference count changes.
    for (std::size_t i = 0; i < keyed.size(); ++i) formations_[i] = keyed[i].formation;
    keyed.clear();
}

Unit* BattleBoard::createUnit(int unitDataID, Faction* faction) { return Unit::create(this, unitDataID, faction); }

Formation* BattleBoard::createFormation(int formationID) { return Formation::create(this, formationID); }

void BattleBoard::clearFormationsAndUnits() {
    for (Formation* f : formations_) {
        // A unit retained elsewhere can outlive its formation, so its back pointer is cut before
        // the formation is released. Formations go before units so that getUnits still lists live
        // objects here.
        for (Unit* u : f->getUnits()) u->setFormation(nullptr);
        f->release();
    }
    formations_.clear();
    for (Unit* u : units_) u->release();
    units_.clear();
    selected_ = nullptr;
    // The ordered list and the pending commands point at the objects just released, so they are
    // emptied with them.
    orderedFormations_.clear();
    preCommands_.clear();
}

void BattleBoard::reloadRoundData(const RoundState& state) {
    // The old units live until the new model is complete.
    outgoingUnits_.assign(units_.begin(), units_.end());
    outgoingFormations_.assign(formations_.begin(), formations_.end());
    // These extra references outweigh the releases in clearFormationsAndUnits and are given back
    // at the end of the reload.
    for (Unit* u : outgoingUnits_) u->retain();
    for (Formation* f : outgoingFormations_) f->retain();
    clearFormationsAndUnits();
    // The new units mark this layer again one by one, so marks of the last round must be gone
    // first.
    occupancy_.clearMap(0);
    nextTempFormationID_ = -2;

    std::vector<std::pair<Formation*, int>>& targets = reloadTargets_;
    targets.clear();
    targets.reserve(state.formations.size());
    for (const RoundStateFormation& fs : state.formations) {
        Formation* formation = createFormation(fs.formationID);
        if (!formation) continue;
        addFormation(formation);
        for (const RoundStateUnit& us : fs.units) {
            Faction* faction = getFactionWithID(us.factionID);
            Unit* unit = createUnit(us.unitDataID, faction);
            if (!unit) {
                engine::platform::logf(LogLevel::Warn, kTag, "unit %d of kind %d is not in the unit catalog; skipped",
                                       us.gameID, us.unitDataID);
                continue;
            }
            // The board takes its reference before any formation is involved, so a unit its
            // formation refuses still stays in the model.
            addUnit(unit);
            unit->maxFormationSize = us.maxFormationSize;
            unit->movement = us.movement;
            unit->initiative = us.initiative;
            unit->maxHealth = us.maxHealth;
            unit->range = us.range;
            unit->gameID = us.gameID;
            unit->setTile(us.x, us.y);
            unit->setHealth(us.health);
            if (isUnitFacing(us.facing)) {
                unit->setFacingWithAnim(static_cast<UnitFacing>(us.facing), UnitAnimIdle);
            } else {
                engine::platform::logf(LogLevel::Warn, kTag, "unit %d has facing %d; it faces north-east", us.gameID,
                                       us.facing);
                unit->setFacingWithAnim(UnitFacingNorthEast, UnitAnimIdle);
            }
            unit->value8 = us.value8;
            unit->initiativeTieBreak = us.initiativeTieBreak;
            unit->attachmentID = us.attachmentID;
            unit->attachmentChanged();
            unit->deploymentIndex = us.deploymentIndex;
            // A faction id that names no faction still marks the tiles.
            unit->factionID = us.factionID;
            // Takes no arguments, so the tile and the faction id have to be set on the unit
            // beforehand.
            unit->markOccupancy();

            for (const RoundStateAbility& as : us.abilities) {
                Ability* ability = Ability::createWithTemplate(as.className);
                if (!ability) {
                    engine::platform::logf(LogLevel::Warn, kTag, "unit %d: ability class \"%s\" is unknown; skipped",
                                           us.gameID, as.className.c_str());
                    continue;
                }
                // The values go in before addAbility, so the unit receives a filled ability.
                ability->setFromRoundState(as);
                unit->addAbility(ability);
            }
            for (const BuffRecord& b : us.buffs) unit->addBuff(Buff::create(b));
            // This buff is derived from the faction's value, not from the unit's buff list, and is
            // made anew at each reload.
            if (faction && faction->hardenedValue > 0) unit->addBuff(Buff::createHardenedBuff(faction->hardenedValue));

            if (!formation->addUnit(unit)) {
                engine::platform::logf(LogLevel::Warn, kTag,
                                       "unit %d does not fit formation %d; it gets a formation of its own (id -1)",
                                       us.gameID, fs.formationID);
                // Several of these can share the id -1, and getFormationWithID then finds only the
                // first. The action, order and target read below go to the listed formation, not
                // to this one.
                if (Formation* own = createFormation(-1)) {
                    addFormation(own);
                    own->addUnit(unit);
                }
            }
            // A non-zero index marks a unit that still waits for deployment. If preDeploy names
            // it, the index is zeroed and it stays visible; otherwise it is hidden. The lookup
            // uses the index, so it must run before the zeroing.
            if (unit->deploymentIndex != 0) {
                if (isUnitInPreDeployArray(unit)) unit->deploymentIndex = 0;
                else unit->setVisible(false);
            }
        }
        formation->action = static_cast<FormationAction>(fs.action);
        formation->order = static_cast<FormationOrder>(fs.order);
        formation->x = fs.targetX;
        formation->y = fs.targetY;
        formation->abilityName.clear();
        targets.emplace_back(formation, fs.targetUnitGameID);
    }
    // Targets need a second pass because a formation may aim at a unit that appears later in the
    // round state. Id 0 means no target, and an id that is not found also gives null.
    for (auto [formation, gameID] : targets) {
        formation->targetUnit = gameID != 0 ? getUnitWithGameID(gameID) : nullptr;
        // Follows the target assignment so that the backup is taken from the finished order.
        formation->backupPrevActionsAndOrders();
    }
    updateUnitsMoveOrder();
    // Runs after the sort, so formations are visited in move order.
    for (Formation* f : formations_) f->updateUnitDestinations();
    for (Unit* u : units_) u->holdsAccumulatedDamage = false;
    targets.clear();
    // An old formation or unit that nobody else retains is destroyed from here on.
    for (Formation* f : outgoingFormations_) f->release();
    outgoingFormations_.clear();
    for (Unit* u : outgoingUnits_) u->release();
    outgoingUnits_.clear();
}

// A unit is recognised by faction id and deployment index together; its game id plays no part.
bool BattleBoard::isUnitInPreDeployArray(const Unit* unit) const {
    return std::find(preDeploy.begin(), preDeploy.end(), SkipDeployData{unit->factionID, unit->deploymentIndex}) !=
           preDeploy.end();
}

bool BattleBoard::isUnitInSkipDeployArray(const Unit* unit) const {
    return std::find(skipAutoDeploy.begin(), skipAutoDeploy.end(),
                     SkipDeployData{unit->factionID, unit->deploymentIndex}) != skipAutoDeploy.end();
}

OrderEntry BattleBoard::orderForPreCommand(const FormationPreCommand& c) {
    OrderEntry e;
    e.formationID = c.formationID;
    switch (c.type) {
        case FormationPreCommand::kFlip: e.command = CommandIDFlip; break;
        case FormationPreCommand::kForm: {
            e.command = CommandIDForm;
            // For a form command x and y carry the step belonging to the facing, not a tile.
            const auto [sx, sy] = Pathfinder::getXYForFacing(c.facing);
            e.x = sx;
            e.y = sy;
            // A missing unit is written as -1, here and for the second one.
            e.unitGameID = c.firstUnit ? c.firstUnit->gameID : -1;
            e.secondUnitGameID = c.secondUnit ? c.secondUnit->gameID : -1;
            break;
        }
        case FormationPreCommand::kBreak:
            e.command = CommandIDBreak;
            // For a break x and y carry the ids of the two new formations.
            e.x = c.firstNewFormationID;
            e.y = c.secondNewFormationID;
            break;
        default: break;
    }
    return e;
}

// An action takes precedence: the standing order is written only when there is no action. A value
// that matches no case leaves the entry with its formation id and its default command.
OrderEntry BattleBoard::orderForFormation(const Formation& f) {
    OrderEntry e;
    e.formationID = f.getFormationID();
    switch (f.action) {
        case FormationActionNone:
            switch (f.order) {
                case FormationOrderStandGround: e.command = CommandIDStandGround; break;
                case FormationOrderAdvance:
                    e.command = CommandIDAdvance;
                    e.x = f.x;
                    e.y = f.y;
                    break;
                case FormationOrderPursue:
                    e.command = CommandIDPursue;
                    e.unitGameID = f.targetUnit ? f.targetUnit->gameID : -1;
                    break;
                default: break;
            }
            break;
        case FormationActionMove:
            e.command = CommandIDMove;
            e.x = f.x;
            e.y = f.y;
            break;
        case FormationActionUseAbility:
            e.command = CommandIDUseAbility;
            e.x = f.x;
            e.y = f.y;
            // Tile and unit are both filled in whatever the ability aims at, with -1 when no unit
            // is targeted.
            e.unitGameID = f.targetUnit ? f.targetUnit->gameID : -1;
            e.abilityName = f.abilityName;
            break;
        case FormationActionWheel:
            e.command = CommandIDWheel;
            e.x = f.x;
            e.y = f.y;
            break;
        default: break;
    }
    return e;
}

// Pre-commands come first, in their own order, since a break names new formation ids that later
// entries can refer to. A formation outside orderedFormations_ adds no entry of its own.
std::vector<OrderEntry> BattleBoard::buildOrders() const {
    std::vector<OrderEntry> entries;
    for (const FormationPreCommand& c : preCommands_) entries.push_back(orderForPreCommand(c));
    for (const Formation* f : orderedFormations_) entries.push_back(orderForFormation(*f));
    return entries;
}
