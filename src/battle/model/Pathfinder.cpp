#include "battle/model/Pathfinder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <queue>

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

std::pair<int, int> Pathfinder::getXYForFacing(UnitFacing facing) {
    return facingStep(facing);
}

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
    const int width = board.getMapWidth();
    const int height = board.getMapHeight();
    auto tileIndex = [&](int x, int y) { return board.isValid(x, y) ? x * height + y : -1; };
    const unsigned limit = maxCost < 0 ? 0u : static_cast<unsigned>(maxCost);
    const int allowance = f->getModifiedMovement();
    const bool zocApplies = zoc && allowance > 0;

    // The open nodes by tile. A node found again at a lower cost keeps its
    // number, so among equal costs the earliest found settles first.
    const std::size_t tiles = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::unique_ptr<Pathnode>> openAt(tiles);
    std::vector<unsigned> numberAt(tiles, 0);
    std::vector<char> closedAt(tiles, 0);
    struct Entry {
        unsigned cost;
        unsigned number;
        Pathnode* node;
        bool operator>(const Entry& o) const { return cost != o.cost ? cost > o.cost : number > o.number; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;

    const Unit* anchor = f->getAnchor();
    auto start = std::make_unique<Pathnode>(anchor->getX(), anchor->getY(), 0u, nullptr);
    unsigned numbers = 0;
    open.push({0, numbers++, start.get()});
    const int startIndex = tileIndex(start->x, start->y);
    if (startIndex >= 0) openAt[static_cast<std::size_t>(startIndex)] = std::move(start);

    while (!open.empty()) {
        const Entry top = open.top();
        open.pop();
        Pathnode* node = top.node;
        const int index = tileIndex(node->x, node->y);
        if (index >= 0 && (closedAt[static_cast<std::size_t>(index)] || top.cost != node->costF)) continue;
        if (node->costF > limit) break;
        if (index >= 0) {
            closedAt[static_cast<std::size_t>(index)] = 1;
            settled.push_back(std::move(openAt[static_cast<std::size_t>(index)]));
        } else {
            settled.push_back(std::move(start));  // a start off the map
        }

        for (int d = 0; d < 4; ++d) {
            const auto direction = static_cast<UnitFacing>(d);
            int stepCost = 0;
            if (!canMoveFormation(f, node->x, node->y, direction, throughHostile, throughFriendly, flag, &stepCost))
                continue;
            int dx = 0;
            int dy = 0;
            convertFacing(direction, f, &dx, &dy);
            const int tx = node->x + dx;
            const int ty = node->y + dy;
            const int target = tileIndex(tx, ty);
            if (target < 0) continue;
            unsigned total = node->costF + static_cast<unsigned>(stepCost);
            if (zocApplies && entersZoneOfControl(*f, tx, ty, *zoc)) {
                const unsigned rest = total % static_cast<unsigned>(allowance);
                if (rest != 0) total += static_cast<unsigned>(allowance) - rest;
            }
            const auto t = static_cast<std::size_t>(target);
            if (closedAt[t]) continue;
            if (Pathnode* known = openAt[t].get()) {
                if (total < known->costF) {
                    known->costF = total;
                    known->parent = node;
                    open.push({total, numberAt[t], known});
                }
            } else {
                openAt[t] = std::make_unique<Pathnode>(tx, ty, total, node);
                numberAt[t] = numbers++;
                open.push({total, numberAt[t], openAt[t].get()});
            }
        }
    }
    return settled;
}
