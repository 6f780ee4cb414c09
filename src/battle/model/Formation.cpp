/*
 * Keeps one to three like units in a straight line and works out, from their tiles and the facing
 * they share, where the line can move, strike, flip or wheel. The order of units_ matters, because
 * the first unit's tile and facing stand for the whole line; adding, removing, flipping and
 * wheeling therefore end by putting the anchor right again. An order sits in the public fields, is
 * compared with a backup and is turned into unit destinations. For the maps, enemy melee zones
 * feed the pathfinder, and the nodes it returns are painted as tiles. The temporary manoeuvres
 * change the real units, so code that only wants an answer must undo them.
 */
#include "battle/model/Formation.h"

#include <algorithm>
#include <cstdlib>

#include "battle/model/Ability.h"
#include "battle/model/AbilityActive.h"
#include "battle/model/AbilityActiveTargetDirection.h"
#include "battle/model/AbilityActiveTargetTile.h"
#include "battle/model/BattleBoard.h"
#include "battle/model/Buff.h"
#include "battle/model/Faction.h"
#include "battle/model/Pathfinder.h"
#include "battle/model/Unit.h"

namespace {

// Widened before the subtraction so that heights far apart cannot overflow an int. Heights 3 and 4
// pass, 3 and 5 do not.
bool withinOne(int a, int b) { return std::llabs(static_cast<long long>(a) - b) <= 1; }

std::pair<int, int> stepOf(UnitFacing facing) { return Pathfinder::getXYForFacing(facing); }

bool containsName(const std::vector<Ability*>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const Ability* a) { return a->className == name; });
}

}  // namespace

Formation* Formation::create(BattleBoard* board, int formationID) {
    Formation* f = new Formation();
    if (f->init(board, formationID)) return engine::autoreleased(f);
    delete f;
    return nullptr;
}

Formation::~Formation() {
    for (Unit* u : units_) {
        // Only a back pointer to this very formation is cleared: a FormationFake holds units that
        // still belong to another formation, and that link must outlive it. The release pairs with
        // the retain made when the unit was added.
        if (u->getFormation() == this) u->setFormation(nullptr);
        u->release();
    }
}

bool Formation::init(BattleBoard* board, int formationID) {
    if (!engine::Node::init()) return false;
    setAnchorPoint({0.5f, 0.0f});
    setPosition({0.0f, 0.0f});
    board_ = board;
    formationID_ = formationID;
    removeActionsAndOrders();
    return true;
}

// --- membership ---

bool Formation::canAddUnit(Unit* u) const {
    if (!u) return false;
    // An empty formation takes any unit that is not null, even one with a swarm flag; the tests
    // below can then rely on an anchor.
    if (units_.empty()) return true;
    const Unit* a = units_.front();
    if (a->swarm) return false;
    if (std::find(units_.begin(), units_.end(), u) != units_.end()) return false;
    if (u->unitDataID != a->unitDataID || u->getFaction() != a->getFaction()) return false;
    if (static_cast<long long>(units_.size()) >= u->maxFormationSize) return false;
    auto heightFits = [&](const Unit* other) {
        return !board_ ||
               withinOne(board_->heightAt(u->getX(), u->getY()), board_->heightAt(other->getX(), other->getY()));
    };
    if (units_.size() == 1)
        return Pathfinder::boxDistance(u->getX(), u->getY(), a->getX(), a->getY()) == 1 && heightFits(a);
    if (units_.size() != 2) return false;
    const Unit* b = units_[1];
    // A third unit must continue the line at one of its ends. With a at (4,4) and b at (5,4) the
    // step is (1,0), so (3,4) and (6,4) fit while (4,5) does not. Its height is compared with the
    // end it would stand beside, not with the far unit.
    const int dx = b->getX() - a->getX();
    const int dy = b->getY() - a->getY();
    if (u->getX() == a->getX() - dx && u->getY() == a->getY() - dy) return heightFits(a);
    if (u->getX() == b->getX() + dx && u->getY() == b->getY() + dy) return heightFits(b);
    return false;
}

// A unit that still has a formation is refused, so the caller must take it out of the old one
// first. Any change of membership also drops the current order, since that was given to a
// different line.
bool Formation::addUnit(Unit* u) {
    if (!canAddUnit(u) || u->getFormation()) return false;
    u->setFormation(this);
    u->retain();
    removeActionsAndOrders();
    // A third unit that stands before the anchor goes to the front, so that the vector keeps the
    // order of the tiles. With units at (4,4) and (5,4), the tile 2*4-5 = 3 gives (3,4) as the
    // front place. Other code takes units_[1] to be the anchor's direct neighbour.
    if (units_.size() == 2 && u->getX() == 2 * units_[0]->getX() - units_[1]->getX() &&
        u->getY() == 2 * units_[0]->getY() - units_[1]->getY())
        units_.insert(units_.begin(), u);
    else units_.push_back(u);
    rebuildAbilityLists();
    reorderAnchorUnit();
    return true;
}

void Formation::removeUnit(Unit* u) {
    const auto it = std::find(units_.begin(), units_.end(), u);
    if (it == units_.end()) return;
    removeActionsAndOrders();
    if (units_.size() == 3 && it == units_.begin() + 1) {
        // Without its middle the line falls apart: the third unit leaves too.
        Unit* third = units_[2];
        units_.pop_back();
        // The link has to go before the split: addUnit refuses a unit that still has a formation.
        // The reference held by this formation is released only at the end of the block, after the
        // new formation has retained the unit. A third unit with no health left gets no formation
        // of its own.
        third->setFormation(nullptr);
        if (third->getHealth() > 0 && board_) {
            if (Formation* split = board_->createFormation(-1)) {
                split->addUnit(third);
                board_->addFormation(split);
            }
        }
        third->release();
    }
    u->setFormation(nullptr);
    units_.erase(std::find(units_.begin(), units_.end(), u));
    u->release();
    rebuildAbilityLists();
    reorderAnchorUnit();
}

// Works on a copy of the list, because removeUnit changes units_, and the RefPtr keeps each unit
// alive until the loop is done. If the first and second of three die, the first goes first, the
// second is then an end unit, and the survivor stays in this formation instead of being split off.
// The getFormation test skips units that a split has already moved elsewhere.
void Formation::removeDeadUnits() {
    std::vector<engine::RefPtr<Unit>> order;
    for (std::size_t i : {std::size_t{2}, std::size_t{0}, std::size_t{1}})
        if (i < units_.size()) order.emplace_back(units_[i]);
    for (const auto& u : order)
        if (u->getFormation() == this && u->getHealth() <= 0) removeUnit(u.get());
}

// Each facing has one side on which the second unit belongs: towards higher x for north-east,
// lower y for north-west, lower x for south-west and higher y for south-east. A line facing
// north-east with units at x 5, 4, 3 is therefore reversed to 3, 4, 5. Equal coordinates leave the
// order alone.
void Formation::reorderAnchorUnit() {
    if (units_.size() < 2) return;
    const Unit* a = units_[0];
    const Unit* b = units_[1];
    bool reverse = false;
    switch (a->getFacing()) {
        case UnitFacingNorthEast: reverse = b->getX() < a->getX(); break;
        case UnitFacingNorthWest: reverse = a->getY() < b->getY(); break;
        case UnitFacingSouthWest: reverse = a->getX() < b->getX(); break;
        case UnitFacingSouthEast: reverse = b->getY() < a->getY(); break;
        default: break;
    }
    if (reverse) std::reverse(units_.begin(), units_.end());
}

// activeAbilities_ gets every unit's copy, while the distinct lists keep the first copy met for
// each class name. A name already in either distinct list is not entered again, so it appears in
// just one of them. The pointers belong to the units, so the lists must be rebuilt whenever a unit
// comes or goes.
void Formation::rebuildAbilityLists() {
    activeAbilities_.clear();
    distinctActive_.clear();
    distinctPassive_.clear();
    for (const Unit* u : units_) {
        for (const auto& ability : u->getAbilities()) {
            Ability* a = ability.get();
            const bool known =
                containsName(distinctActive_, a->className) || containsName(distinctPassive_, a->className);
            if (a->isActive()) {
                activeAbilities_.push_back(a);
                if (!known) distinctActive_.push_back(a);
            } else if (!known) {
                distinctPassive_.push_back(a);
            }
        }
    }
}

UnitFacing Formation::getFacing() const { return units_.empty() ? UnitFacingNorthEast : units_.front()->getFacing(); }

// --- orders ---

void Formation::removeActionsAndOrders() {
    // Current and previous values are reset together, so hasActionsAndOrdersChanged answers false
    // straight afterwards.
    action = prevAction = FormationActionNone;
    order = prevOrder = FormationOrderStandGround;
    x = prevX = -1;
    y = prevY = -1;
    targetUnit = prevTargetUnit = nullptr;
    abilityName.clear();
    prevAbilityName.clear();
}

void Formation::backupPrevActionsAndOrders() {
    prevAction = action;
    prevOrder = order;
    prevX = x;
    prevY = y;
    prevTargetUnit = targetUnit;
    prevAbilityName = abilityName;
}

// Tile, target and ability name count only where the action or order uses them. A changed x under
// no action and stand ground, for instance, is no change. The action is checked first and then the
// order, as both can be set at once and share the same x, y and targetUnit.
bool Formation::hasActionsAndOrdersChanged() const {
    if (action != prevAction || order != prevOrder) return true;
    const bool tileChanged = x != prevX || y != prevY;
    switch (action) {
        case FormationActionUseAbility: {
            if (abilityName != prevAbilityName) return true;
            const Ability* a = getAbility(abilityName);
            // A cast of null gives null, so an ability name the formation doesn't have falls back
            // to comparing the target unit.
            const bool aimsAtTile =
                dynamic_cast<const AbilityActiveTargetTile*>(a) || dynamic_cast<const AbilityActiveTargetDirection*>(a);
            if (aimsAtTile ? tileChanged : targetUnit != prevTargetUnit) return true;
            break;
        }
        case FormationActionMove:
        case FormationActionWheel:
            if (tileChanged) return true;
            break;
        default: break;
    }
    switch (order) {
        case FormationOrderPursue: return targetUnit != prevTargetUnit;
        case FormationOrderAdvance: return tileChanged;
        default: return false;
    }
}

void Formation::updateUnitDestinations() {
    if (units_.empty()) return;
    if (action == FormationActionWheel && units_.size() >= 2) {
        // For a wheel, x and y hold the step of the new facing and not a tile.
        const UnitFacing g = Pathfinder::getFacingForXY(x, y);
        if (!isUnitFacing(g)) return;  // no step: the destinations stay
        const auto [fx, fy] = stepOf(getFacing());
        const bool reversed = orderForWheel(g);
        for (std::size_t i = 0; i < units_.size(); ++i) {
            const int n = static_cast<int>(i);
            // The pivot comes first and keeps its tile, as n is 0. Unit n stands n steps behind it
            // against the new facing, and the sum of both steps brings it n steps along the old
            // one. Facing (1,0) and wheeling to (0,1), units at (5,5), (5,4), (5,3) go to (5,5),
            // (6,5), (7,5).
            units_[i]->setDestination(units_[i]->getX() + n * (fx + x), units_[i]->getY() + n * (fy + y));
        }
        // Only destinations are set here and the units have not moved yet, so the line gets its
        // former order back.
        if (reversed) std::reverse(units_.begin(), units_.end());
    } else if (action == FormationActionMove) {
        const int dx = x - units_.front()->getX();
        const int dy = y - units_.front()->getY();
        for (Unit* u : units_) u->setDestination(u->getX() + dx, u->getY() + dy);
    }
}

// --- derived values ---

bool Formation::isStunned() const {
    return std::any_of(units_.begin(), units_.end(), [](const Unit* u) { return u->isStunned(); });
}

int Formation::getModifiedInitiative() const {
    if (units_.empty()) return 0;
    int v = units_.front()->getModifiedInitiative();
    for (const Unit* u : units_) v = std::min(v, u->getModifiedInitiative());
    return v;
}

int Formation::getInitiativeBreak() const {
    if (units_.empty()) return 0;
    int v = units_.front()->initiativeTieBreak;
    for (const Unit* u : units_) v = std::min(v, u->initiativeTieBreak);
    return v;
}

int Formation::getModifiedMovement() const {
    if (units_.empty()) return 0;
    int v = units_.front()->getModifiedMovement();
    for (const Unit* u : units_) v = std::min(v, u->getModifiedMovement());
    return v;
}

bool Formation::compareByInitiative(const Formation* a, const Formation* b) {
    const bool sa = a->isStunned();
    const bool sb = b->isStunned();
    // When just one of the two is stunned, a comes first exactly if b is the stunned one. Full
    // equality ends in false, which a strict ordering for sorting requires.
    if (sa != sb) return sb;
    const int ia = a->getModifiedInitiative();
    const int ib = b->getModifiedInitiative();
    if (ia != ib) return ia > ib;
    return a->getInitiativeBreak() > b->getInitiativeBreak();
}

Ability* Formation::getAbility(const std::string& className) const {
    for (Ability* a : distinctActive_)
        if (a->className == className) return a;
    for (Ability* a : distinctPassive_)
        if (a->className == className) return a;
    return nullptr;
}

bool Formation::isActiveAbilityUsable(const std::string& className) const {
    const Ability* entry = getAbility(className);
    bool any = false;
    bool all = true;
    for (const Ability* a : activeAbilities_) {
        if (a->className != className) continue;
        const bool usable = a->isUsable();
        any = any || usable;
        all = all && usable;
    }
    // Without any copy, all would still be true from its start value, so a passive or unknown name
    // has to be turned away here.
    const bool hasCopies = std::any_of(activeAbilities_.begin(), activeAbilities_.end(),
                                       [&](const Ability* a) { return a->className == className; });
    if (!hasCopies) return false;
    return entry && entry->requiresAllUnits ? all : any;
}

int Formation::getActiveAbilityCooldown(const std::string& className) const {
    const Ability* entry = getAbility(className);
    const bool everyUnit = entry && entry->requiresAllUnits;
    // The start value is the neutral one for the comparison that follows: 0 for the largest,
    // INT_MAX for the smallest. Cooldowns of 0, 2 and 1 give 2 when all units are required and 0
    // otherwise.
    int v = everyUnit ? 0 : INT_MAX;
    for (const Ability* a : activeAbilities_) {
        if (a->className != className) continue;
        v = everyUnit ? std::max(v, a->cooldownRemaining) : std::min(v, a->cooldownRemaining);
    }
    return v;
}

engine::Point Formation::getCenterPosition() const {
    if (units_.empty()) return {0.0f, 0.0f};
    engine::Point sum{0.0f, 0.0f};
    for (const Unit* u : units_) {
        sum.x += u->getPosition().x;
        sum.y += u->getPosition().y;
    }
    const auto n = static_cast<float>(units_.size());
    return {sum.x / n, sum.y / n};
}

int Formation::boxDistanceTo(int tx, int ty) const {
    int best = INT_MAX;
    for (const Unit* u : units_)
        for (const auto& [ux, uy] : u->getTiles()) best = std::min(best, Pathfinder::boxDistance(ux, uy, tx, ty));
    return best;
}

int Formation::boxDistanceTo(const Unit* unit) const {
    int best = INT_MAX;
    if (!unit) return best;
    for (const auto& [tx, ty] : unit->getTiles()) best = std::min(best, boxDistanceTo(tx, ty));
    return best;
}

// --- maps ---

void Formation::getZOCMap(MapArray* zoc) const {
    zoc->clearMap(0);
    // With either of these abilities the formation ignores enemy zones, and the map stays at 0
    // throughout.
    if (getAbility("AblGenOutflank") || getAbility("AblGenEvasion")) return;
    const Faction* own = units_.empty() ? nullptr : units_.front()->getFaction();
    if (!own || !board_) return;
    MapArray melee = board_->makeMap();
    for (const Formation* other : board_->getFormationArray()) {
        const Unit* first = other->getAnchor();
        if (!first || !first->getFaction() || !first->getBuff(Buff::kZoneOfControlBuffId)) continue;
        if (!own->isHostileOnFaction(first->getFaction())) continue;
        // The same scratch map serves every enemy formation, because getMeleeAttackMap clears it
        // first. Adding it to zoc makes each tile count the formations that threaten it.
        other->getMeleeAttackMap(&melee);
        *zoc += melee;
        const auto& line = other->getUnits();
        if (line.size() >= 2 && first->getUnitType() == UnitTypePolearm) {
            const Unit* second = line[1];
            const Unit* last = line.back();
            // A polearm line also threatens the tile beyond each of its ends. With units at (4,4),
            // (5,4) and (6,4) these are (3,4) and (7,4); with only the first two, last is the
            // second unit and the tiles are (3,4) and (6,4).
            zoc->add(2 * first->getX() - second->getX(), 2 * first->getY() - second->getY(), 1);
            zoc->add(second->getX() + last->getX() - first->getX(), second->getY() + last->getY() - first->getY(), 1);
        }
    }
    // Done after all the sums, since the polearm tiles above are added without a look at the
    // terrain.
    for (int tx = 0; tx < zoc->width(); ++tx)
        for (int ty = 0; ty < zoc->height(); ++ty)
            if (board_->terrainAt(tx, ty) == BattleBoard::kTerrainImpassable) zoc->set(tx, ty, 0);
}

void Formation::getMeleeAttackMap(MapArray* m) const {
    m->clearMap(0);
    if (units_.empty() || !board_ || units_.front()->range <= 0) return;
    // A tile is struck only if it is on the board and at most one height level from the tile the
    // blow comes from. The validity test stands first so that heightAt is not asked about a target
    // off the board.
    auto mark = [&](int tx, int ty, int fromX, int fromY) {
        if (board_->isValid(tx, ty) && withinOne(board_->heightAt(tx, ty), board_->heightAt(fromX, fromY)))
            m->set(tx, ty, 1);
    };
    const Unit* a = units_.front();
    const int ax = a->getX();
    const int ay = a->getY();
    if (units_.size() >= 2) {
        const auto [fx, fy] = stepOf(a->getFacing());
        // A line strikes only straight ahead, one tile for each unit, whereas a lone unit below
        // reaches its neighbours on all four sides.
        for (const Unit* u : units_) mark(u->getX() + fx, u->getY() + fy, u->getX(), u->getY());
    } else if (!a->swarm) {
        for (int d = 0; d < 4; ++d) {
            const auto [sx, sy] = stepOf(static_cast<UnitFacing>(d));
            mark(ax + sx, ay + sy, ax, ay);
        }
    } else {
        // A swarm unit covers the two by two block from (ax, ay) to (ax+1, ay+1). These are the
        // eight tiles along its edges, without the diagonal corners, and each is compared in
        // height with the block tile it touches. For (4,4), tile (6,5) is measured from (5,5).
        mark(ax, ay - 1, ax, ay);
        mark(ax - 1, ay, ax, ay);
        mark(ax + 2, ay + 1, ax + 1, ay + 1);
        mark(ax + 1, ay + 2, ax + 1, ay + 1);
        mark(ax + 2, ay, ax + 1, ay);
        mark(ax + 1, ay - 1, ax + 1, ay);
        mark(ax, ay + 2, ax, ay + 1);
        mark(ax - 1, ay + 1, ax, ay + 1);
    }
}

void Formation::getRangedAttackMap(MapArray* m) const {
    m->clearMap(0);
    if (units_.empty() || !board_) return;
    const Unit* a = units_.front();
    const int r = a->range;
    if (r <= 0) return;
    if (units_.size() == 1) {
        const auto tiles = a->getTiles();
        for (const auto& [tx, ty] : tiles) m->setWithinRadius(r, 1, tx, ty);
        // The unit's own tiles are cleared in a second pass, because the radius around one tile of
        // a swarm covers its other tiles again.
        for (const auto& [tx, ty] : tiles) m->set(tx, ty, 0);
    } else {
        for (const Unit* u : units_) {
            m->setWithinConeRadius(u->range, 1, u->getX(), u->getY(), u->getFacing());
            m->set(u->getX(), u->getY(), 0);
        }
    }
    for (int tx = 0; tx < m->width(); ++tx)
        for (int ty = 0; ty < m->height(); ++ty)
            if (board_->terrainAt(tx, ty) == BattleBoard::kTerrainImpassable) m->set(tx, ty, 0);
}

PathnodeList Formation::getDisplayMapArrayForMovementRadius(MapArray* display, bool flag) {
    display->clearMap(0);
    if (units_.empty() || !board_) return {};
    MapArray zoc = board_->makeMap();
    getZOCMap(&zoc);
    const int movement = getModifiedMovement();
    // Two searches with the same movement and zones: the first may not pass friendly units, the
    // second may. What only the second reaches is marked as going through friends, and costG of
    // the returned nodes holds that kind instead of a path cost.
    const PathnodeList alone = Pathfinder::getMovementNodes(this, movement, false, false, flag, &zoc);
    PathnodeList nodes = Pathfinder::getMovementNodes(this, movement, false, true, flag, &zoc);
    MapArray reachedAlone = board_->makeMap();
    for (const auto& n : alone) reachedAlone.set(n->x, n->y, 1);
    for (Pathnode* n : nodes)
        n->costG = reachedAlone.get(n->x, n->y) ? Pathnode::kKindReachable : Pathnode::kKindThroughFriendly;

    const Unit* anchor = units_.front();
    const int ax = anchor->getX();
    const int ay = anchor->getY();
    if (units_.size() >= 2) {
        // A line may also step back one tile, turning about to do it.
        const auto [fx, fy] = stepOf(anchor->getFacing());
        // The flip makes the pathfinder see the line facing the other way, with its other end as
        // anchor. It is undone before the node is added and painted, as the painting measures from
        // the original anchor. The search through friendly units runs only if the free one fails.
        flipFormationTemporary();
        const Unit* back = units_.front();
        int alone_cost = 0;
        int through_cost = 0;
        const bool free = Pathfinder::canMoveFormation(this, back->getX(), back->getY(), back->getFacing(), false,
                                                       false, flag, &alone_cost);
        const bool throughFriendly =
            !free && Pathfinder::canMoveFormation(this, back->getX(), back->getY(), back->getFacing(), false, true,
                                                  flag, &through_cost);
        flipFormationTemporary();
        if (free || throughFriendly) {
            Pathnode* n = nodes.add(Pathnode(ax - fx, ay - fy, static_cast<unsigned>(free ? alone_cost : through_cost),
                                             nodes.empty() ? nullptr : nodes.front()));
            n->costG = free ? Pathnode::kKindReachable : Pathnode::kKindThroughFriendly;
        }
    }

    // Tiles reached freely are painted last, so they win where both kinds overlap. A node gives
    // the anchor's place, and every unit tile is shifted by the same amount: with the anchor at
    // (4,4) and a node at (6,4), a tile at (4,5) marks (6,5). Nodes with costF 0 are not painted.
    for (const unsigned kind : {Pathnode::kKindThroughFriendly, Pathnode::kKindReachable}) {
        for (const auto& n : nodes) {
            if (n->costF == 0 || n->costG != kind) continue;
            for (const Unit* u : units_)
                for (const auto& [tx, ty] : u->getTiles())
                    display->set(tx + n->x - ax, ty + n->y - ay, static_cast<int>(kind));
        }
    }
    return nodes;
}

void Formation::shiftUnits(int dx, int dy) {
    for (Unit* u : units_) u->setTile(u->getX() + dx, u->getY() + dy);
}

void Formation::paintPosition(MapArray* map, ExtendedPaint paint) const {
    if (paint == ExtendedPaint::Movement) {
        for (const Unit* u : units_)
            for (const auto& [tx, ty] : u->getTiles()) map->set(tx, ty, 1);
        return;
    }
    // The attack maps clear whatever map they are given, so this position gets its own and only
    // its hits are copied over. That way the caller's map collects the union of all positions.
    // Needs a board and at least one unit, which extendedRadius has checked.
    MapArray attack = board_->makeMap();
    if (units_.front()->range < 2) getMeleeAttackMap(&attack);
    else getRangedAttackMap(&attack);
    for (int tx = 0; tx < attack.width(); ++tx)
        for (int ty = 0; ty < attack.height(); ++ty)
            if (attack.get(tx, ty) > 0) map->set(tx, ty, 1);
}

void Formation::paintReach(MapArray* map, ExtendedPaint paint) {
    MapArray zoc = board_->makeMap();
    getZOCMap(&zoc);
    // The nodes are found before any unit is shifted. Each shift is taken back before the next
    // node, so dx and dy are always measured from the same anchor tile.
    const PathnodeList nodes = Pathfinder::getMovementNodes(this, getModifiedMovement(), false, false, false, &zoc);
    for (const auto& n : nodes) {
        const int dx = n->x - units_.front()->getX();
        const int dy = n->y - units_.front()->getY();
        shiftUnits(dx, dy);
        paintPosition(map, paint);
        shiftUnits(-dx, -dy);
    }
}

void Formation::extendedRadius(MapArray* map, ExtendedPaint paint) {
    map->clearMap(0);
    if (units_.empty() || !board_) return;
    if (units_.size() >= 2) {
        const UnitFacing forward = getFacing();
        const UnitFacing back = oppositeFacing(forward);
        const auto [fx, fy] = stepOf(forward);
        // The two quarter turns from the forward step: for (1,0) they are (0,-1) and (0,1).
        const UnitFacing r1 = Pathfinder::getFacingForXY(fy, -fx);
        const UnitFacing r2 = Pathfinder::getFacingForXY(-fy, fx);
        flipFormationTemporary();
        paintReach(map, paint);
        flipFormationTemporary();
        for (const UnitFacing side : {r1, r2}) {
            if (wheelTowardsTemporary(side)) {
                paintReach(map, paint);
                // Undoes the wheel about the same pivot. If (5,5), (5,4), (5,3) facing (1,0) has
                // wheeled to (5,5), (6,5), (7,5), the flip and a wheel towards (-1,0) turn it
                // about (5,5) back to its old tiles, and the last flip restores the facing.
                // Wheeling straight back towards (1,0) would pivot on (7,5) and leave the line
                // elsewhere.
                flipFormationTemporary();
                wheelTowardsTemporary(back);
                flipFormationTemporary();
            }
        }
        for (const UnitFacing side : {r2, r1}) {
            // Turned about first, the line swings to its rear: the example above now reaches
            // (5,5), (4,5), (3,5). The flip and the wheel towards forward undo it; if the wheel is
            // refused, only the first flip has to be taken back.
            flipFormationTemporary();
            if (wheelTowardsTemporary(side)) {
                paintReach(map, paint);
                flipFormationTemporary();
                wheelTowardsTemporary(forward);
            } else {
                flipFormationTemporary();
            }
        }
    }
    // By now the line stands as it did at the start, and its reach from there is added. For a lone
    // unit this is the only pass.
    paintReach(map, paint);
}

void Formation::getDisplayMapArrayForExtendedMovementRadius(MapArray* display, bool) {
    extendedRadius(display, ExtendedPaint::Movement);
}

void Formation::getDisplayMapArrayForExtendedAttackRadius(MapArray* attack, bool) {
    extendedRadius(attack, ExtendedPaint::Attack);
}

// --- manoeuvres ---

void Formation::flipFormation() {
    for (Unit* u : units_) u->setFacingWithAnim(oppositeFacing(u->getFacing()), u->getCurrentAnim());
    // Turning about changes the side on which the second unit belongs, so the far end of the line
    // becomes the anchor.
    reorderAnchorUnit();
}

void Formation::flipFormationTemporary() {
    for (Unit* u : units_) u->setFacingOnly(oppositeFacing(u->getFacing()));
    reorderAnchorUnit();
}

// The return value tells the caller whether the order was changed; one that only calculates must
// reverse it back.
bool Formation::orderForWheel(UnitFacing towards) {
    if (units_.size() < 2) return false;
    const auto [gx, gy] = stepOf(towards);
    if (units_[1]->getX() != units_[0]->getX() + gx || units_[1]->getY() != units_[0]->getY() + gy) return false;
    std::reverse(units_.begin(), units_.end());
    return true;
}

bool Formation::mayWheelOnto(int occupant, bool passFriendly) const {
    if (occupant == 0) return true;
    const Faction* own = units_.front()->getFaction();
    return passFriendly && own && !own->isHostileOnFactionID(occupant);
}

bool Formation::canWheelTowards(UnitFacing g, bool passFriendly) {
    if (units_.size() < 2 || !board_ || !isUnitFacing(g)) return false;
    const auto [fx, fy] = stepOf(getFacing());
    const auto [gx, gy] = stepOf(g);
    // The product of the steps is 0 only at right angles: (1,0) with (0,1) passes, while the same
    // facing gives 1 and the opposite one -1.
    if (fx * gx + fy * gy != 0) return false;  // a wheel is a quarter turn
    const bool reversed = orderForWheel(g);
    bool ok = true;
    int previousX = units_[0]->getX();
    int previousY = units_[0]->getY();
    // The pivot stays put, so checking starts with the second unit. Each new tile is compared in
    // height with the one before it, so that the wheeled line has no step above one level.
    for (std::size_t i = 1; ok && i < units_.size(); ++i) {
        const int n = static_cast<int>(i);
        const int tx = units_[i]->getX() + n * (fx + gx);
        const int ty = units_[i]->getY() + n * (fy + gy);
        ok = board_->isValid(tx, ty) && withinOne(board_->heightAt(tx, ty), board_->heightAt(previousX, previousY)) &&
             board_->terrainAt(tx, ty) != BattleBoard::kTerrainImpassable &&
             mayWheelOnto(board_->factionIDAt(tx, ty), passFriendly);
        previousX = tx;
        previousY = ty;
    }
    if (ok) {
        // The corner the second unit sweeps through.
        const Unit* second = units_[1];
        const int cx = second->getX() + fx;
        const int cy = second->getY() + fy;
        const int h = board_->heightAt(cx, cy);
        ok = board_->isValid(cx, cy) && board_->terrainAt(cx, cy) != BattleBoard::kTerrainImpassable &&
             mayWheelOnto(board_->factionIDAt(cx, cy), passFriendly) &&
             withinOne(h, board_->heightAt(second->getX(), second->getY())) &&
             withinOne(h, board_->heightAt(second->getX() + fx + gx, second->getY() + fy + gy));
    }
    // Runs whether or not the wheel is possible, so the question leaves the unit order unchanged.
    if (reversed) std::reverse(units_.begin(), units_.end());
    return ok;
}

bool Formation::wheelTowardsTemporary(UnitFacing g) {
    if (!canWheelTowards(g, false)) return false;
    // The old step must be read before the facings are set, because getFacing would return the new
    // one afterwards.
    const auto [fx, fy] = stepOf(getFacing());
    const auto [gx, gy] = stepOf(g);
    orderForWheel(g);
    for (Unit* u : units_) u->setFacingOnly(g);
    for (std::size_t i = 1; i < units_.size(); ++i) {
        const int n = static_cast<int>(i);
        Unit* u = units_[i];
        // Clearing and marking unit by unit is enough here: the new tiles run along the old facing
        // and the old ones along the new, so no unit lands where another still stands.
        u->markOccupancy(true);
        u->setTile(u->getX() + n * (fx + gx), u->getY() + n * (fy + gy));
        u->markOccupancy();
    }
    reorderAnchorUnit();
    return true;
}

void Formation::moveFormation(int tx, int ty) {
    if (units_.empty()) return;
    if (units_.size() == 1) {
        units_.front()->moveUnit(tx, ty);
        return;
    }
    // The offset is fixed before the loop, as the anchor moves first. An anchor going from (4,4)
    // to (5,4) gives (1,0), and a second unit at (5,4) goes to (6,4).
    const int dx = tx - units_.front()->getX();
    const int dy = ty - units_.front()->getY();
    // Clear every old tile first: a unit may step onto one its neighbour leaves.
    for (Unit* u : units_) u->markOccupancy(true);
    for (Unit* u : units_) {
        u->setTile(u->getX() + dx, u->getY() + dy);
        u->markOccupancy();
    }
}
