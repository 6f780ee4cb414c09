#include "battle/model/Pathfinder.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "battle/model/BattleBoard.h"
#include "battle/model/Faction.h"
#include "battle/model/Formation.h"
#include "battle/model/MapArray.h"
#include "battle/model/Unit.h"

namespace {

bool withinOne(int a, int b) { return std::llabs(static_cast<long long>(a) - b) <= 1; }

// The destination check of a move: on the map, passable, not in another
// side's deployment area during the first command phase, and free of units
// or held by units the mover may pass.
bool canEnter(const BattleBoard& board, const Unit& mover, int x, int y, bool throughHostile, bool throughFriendly) {
    if (!board.isValid(x, y) || board.terrainAt(x, y) == BattleBoard::kTerrainImpassable) return false;
    if (board.getBattleScenePhase() == BattleScenePhaseCommand && board.getRoundNum() == 1) {
        const int area = board.getDeploymentMapArray().get(x, y);
        if (area != 0 && area != mover.factionID) return false;
    }
    const int occupant = board.factionIDAt(x, y);
    if (occupant == 0) return true;
    // Without a side the mover cannot tell friend from foe.
    const Faction* own = mover.getFaction();
    if (!own) return false;
    return own->isHostileOnFactionID(occupant) ? throughHostile : throughFriendly;
}

// Whether any unit, with the formation's anchor at (x, y), stands on a
// threatened tile.
bool entersZoneOfControl(const Formation& f, int x, int y, const MapArray& zoc) {
    const Unit* anchor = f.getAnchor();
    for (const Unit* u : f.getUnits()) {
        const int ux = x + (u->getX() - anchor->getX());
        const int uy = y + (u->getY() - anchor->getY());
        if (zoc.get(ux, uy) > 0) return true;
        if (u->swarm && (zoc.get(ux + 1, uy) > 0 || zoc.get(ux, uy + 1) > 0 || zoc.get(ux + 1, uy + 1) > 0))
            return true;
    }
    return false;
}

}  // namespace

void Pathfinder::initialize() {}

UnitFacing Pathfinder::getFacingForXY(int x, int y) {
    for (int f = 0; f < 4; ++f)
        if (facingStep(static_cast<UnitFacing>(f)) == std::pair{x, y}) return static_cast<UnitFacing>(f);
    return UnitFacingNone;
}

int Pathfinder::boxDistance(int x1, int y1, int x2, int y2) {
    const long long d = std::llabs(static_cast<long long>(x2) - x1) + std::llabs(static_cast<long long>(y2) - y1);
    return d > INT_MAX ? INT_MAX : static_cast<int>(d);
}

UnitFacing Pathfinder::getFacingForUnitTowardsXY(const Unit* unit, int x, int y, bool useAnchor) {
    int rx = unit->getX();
    int ry = unit->getY();
    if (unit->swarm && !useAnchor) {
        int best = boxDistance(rx, ry, x, y);
        for (const auto& [tx, ty] : unit->getTiles()) {
            const int d = boxDistance(tx, ty, x, y);
            if (d < best) {
                best = d;
                rx = tx;
                ry = ty;
            }
        }
    }
    if (rx == x && ry == y) return unit->getFacing();
    const long long dx = static_cast<long long>(x) - rx;
    const long long dy = static_cast<long long>(y) - ry;
    const long long ax = std::llabs(dx);
    const long long ay = std::llabs(dy);
    const bool alongX =
        ax > ay || (ax == ay && (unit->getFacing() == UnitFacingNorthWest || unit->getFacing() == UnitFacingSouthEast));
    if (alongX) return dx >= 1 ? UnitFacingSouthEast : UnitFacingNorthWest;
    return dy >= 1 ? UnitFacingSouthWest : UnitFacingNorthEast;
}

UnitFacing Pathfinder::getFacingForUnitTowardsUnit(const Unit* unit, const Unit* target) {
    int tx = target->getX();
    int ty = target->getY();
    if (target->swarm) {
        const Formation* f = unit->getFormation();
        auto distance = [&](int x, int y) {
            if (f) return f->boxDistanceTo(x, y);
            int best = INT_MAX;
            for (const auto& [ux, uy] : unit->getTiles()) best = std::min(best, boxDistance(ux, uy, x, y));
            return best;
        };
        int best = distance(tx, ty);
        for (const auto& [bx, by] : target->getTiles()) {
            const int d = distance(bx, by);
            if (d < best) {
                best = d;
                tx = bx;
                ty = by;
            }
        }
    }
    return getFacingForUnitTowardsXY(unit, tx, ty, false);
}

void Pathfinder::convertFacing(UnitFacing direction, const Formation* formation, int* dx, int* dy) {
    auto [sx, sy] = getXYForFacing(direction);
    const Unit* anchor = formation ? formation->getAnchor() : nullptr;
    if (anchor && formation->getUnitCount() >= 2 && direction != anchor->getFacing()) {
        const auto [fx, fy] = getXYForFacing(anchor->getFacing());
        sx += fx;
        sy += fy;
    }
    *dx = sx;
    *dy = sy;
}

bool Pathfinder::canMoveFormation(const Formation* f, int x, int y, UnitFacing direction, bool throughHostile,
                                  bool throughFriendly, bool flag, int* cost) {
    if (cost) *cost = 0;
    if (!f || !f->getAnchor() || !f->getBoard() || !isUnitFacing(direction)) return false;
    const BattleBoard& board = *f->getBoard();
    const Unit* first = f->getAnchor();
    const auto [sx, sy] = getXYForFacing(direction);

    if (first->swarm) {
        // The two tiles of the block's leading edge each move one step.
        std::pair<int, int> edge[2];
        switch (direction) {
        case UnitFacingNorthEast: edge[0] = {x, y}, edge[1] = {x + 1, y}; break;
        case UnitFacingNorthWest: edge[0] = {x, y}, edge[1] = {x, y + 1}; break;
        case UnitFacingSouthWest: edge[0] = {x, y + 1}, edge[1] = {x + 1, y + 1}; break;
        default: edge[0] = {x + 1, y}, edge[1] = {x + 1, y + 1}; break;
        }
        int firstHeight = 0;
        for (int i = 0; i < 2; ++i) {
            const int tx = edge[i].first + sx;
            const int ty = edge[i].second + sy;
            if (!canEnter(board, *first, tx, ty, throughHostile, throughFriendly)) return false;
            const int h = board.heightAt(tx, ty);
            if (!withinOne(h, board.heightAt(edge[i].first, edge[i].second))) return false;
            if (i == 1 && !withinOne(h, firstHeight)) return false;
            firstHeight = h;
        }
        if (cost) *cost = 2;
        return true;
    }

    int dx = 0;
    int dy = 0;
    convertFacing(direction, f, &dx, &dy);
    if (dx == 0 && dy == 0) return false;
    bool sideways = false;
    int forwardCost = 0;
    if (f->getUnitCount() >= 2 && direction != first->getFacing()) {
        if (!canMoveFormation(f, x, y, first->getFacing(), throughHostile, throughFriendly, flag, &forwardCost))
            return false;
        sideways = true;
    }
    int previousHeight = 0;
    bool hasPrevious = false;
    for (const Unit* u : f->getUnits()) {
        const int ox = x + (u->getX() - first->getX());
        const int oy = y + (u->getY() - first->getY());
        const int tx = ox + dx;
        const int ty = oy + dy;
        if (!canEnter(board, *u, tx, ty, throughHostile, throughFriendly)) return false;
        const int h = board.heightAt(tx, ty);
        const int from = sideways ? board.heightAt(tx - sx, ty - sy) : board.heightAt(ox, oy);
        if (!withinOne(h, from)) return false;
        if (hasPrevious && !withinOne(h, previousHeight)) return false;
        previousHeight = h;
        hasPrevious = true;
    }
    if (cost) *cost = 2 + (sideways ? forwardCost : 0);
    return true;
}

PathnodeList Pathfinder::getMovementNodes(const Formation* f, int maxCost, bool throughHostile, bool throughFriendly,
                                          bool flag, const MapArray* zoc) {
    PathnodeList settled;
    if (!f || !f->getAnchor() || !f->getBoard()) return settled;
    const BattleBoard& board = *f->getBoard();
    const int height = board.getMapHeight();
    auto tileIndex = [&](int x, int y) { return board.isValid(x, y) ? x * height + y : -1; };
    const unsigned limit = maxCost < 0 ? 0u : static_cast<unsigned>(maxCost);
    const int allowance = f->getModifiedMovement();
    const bool zocApplies = zoc && allowance > 0;

    // Per tile: the open node found there, or the closed mark. A node found
    // again at a lower cost keeps its number, so among equal costs the
    // earliest found settles first: the heap's key is (cost, number).
    const std::size_t tiles = static_cast<std::size_t>(board.getMapWidth()) * static_cast<std::size_t>(height);
    std::vector<Pathnode*> openAt(tiles, nullptr);
    std::vector<char> closedAt(tiles, 0);
    std::vector<unsigned> numberAt(tiles, 0);
    struct Entry {
        std::uint64_t key;  // cost, then number
        Pathnode* node;
        bool operator>(const Entry& o) const { return key > o.key; }
    };
    auto keyOf = [](unsigned cost, unsigned number) { return (static_cast<std::uint64_t>(cost) << 32) | number; };
    std::vector<Entry> open;
    open.reserve(64);

    // The formation keeps its facing and shape throughout, so each
    // direction's displacement is the same from every node.
    int stepX[4];
    int stepY[4];
    for (int d = 0; d < 4; ++d) convertFacing(static_cast<UnitFacing>(d), f, &stepX[d], &stepY[d]);

    const Unit* anchor = f->getAnchor();
    Pathnode* start = settled.make(Pathnode(anchor->getX(), anchor->getY(), 0u, nullptr));
    unsigned numbers = 0;
    open.push_back({keyOf(0, numbers++), start});

    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), std::greater<Entry>());
        const Entry top = open.back();
        open.pop_back();
        Pathnode* node = top.node;
        const int index = tileIndex(node->x, node->y);
        if (static_cast<unsigned>(top.key >> 32) != node->costF) continue;  // found cheaper since
        if (index >= 0 && closedAt[static_cast<std::size_t>(index)]) continue;
        if (node->costF > limit) break;
        if (index >= 0) closedAt[static_cast<std::size_t>(index)] = 1;
        settled.append(node);

        for (int d = 0; d < 4; ++d) {
            // A tile already settled, or open at a cost no step can beat (every
            // step costs 2 or more), needs no move test: the test changes nothing.
            const int tx = node->x + stepX[d];
            const int ty = node->y + stepY[d];
            const int target = tileIndex(tx, ty);
            if (target < 0) continue;
            const auto t = static_cast<std::size_t>(target);
            if (closedAt[t]) continue;
            if (openAt[t] && openAt[t]->costF <= node->costF + 2) continue;
            int stepCost = 0;
            if (!canMoveFormation(f, node->x, node->y, static_cast<UnitFacing>(d), throughHostile, throughFriendly, flag,
                                  &stepCost))
                continue;
            unsigned total = node->costF + static_cast<unsigned>(stepCost);
            if (zocApplies && entersZoneOfControl(*f, tx, ty, *zoc)) {
                const unsigned rest = total % static_cast<unsigned>(allowance);
                if (rest != 0) total += static_cast<unsigned>(allowance) - rest;
            }
            Pathnode* known = openAt[t];
            if (known) {
                if (total >= known->costF) continue;
                known->costF = total;
                known->parent = node;
            } else {
                known = openAt[t] = settled.make(Pathnode(tx, ty, total, node));
                numberAt[t] = numbers++;
            }
            open.push_back({keyOf(total, numberAt[t]), known});
            std::push_heap(open.begin(), open.end(), std::greater<Entry>());
        }
    }
    return settled;
}
