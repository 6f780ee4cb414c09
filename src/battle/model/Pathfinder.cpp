/*
 * Answers facing and distance questions, tests a single step of a formation, and finds the tiles a
 * formation can reach, cheapest first. getMovementNodes() sets up a MovementSearch, whose run()
 * settles tiles in order of cost while expand() tries the four directions from each. For common
 * formations the search repeats the rules of canEnter() and canMoveFormation() on cached tile
 * facts, so a rule changed in one place must change in both. Searches on a thread share one
 * scratch area, so they have to run one after the other.
 */
#include "battle/model/Pathfinder.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "battle/model/BattleBoard.h"
#include "battle/model/Faction.h"
#include "battle/model/Formation.h"
#include "battle/model/MapArray.h"
#include "battle/model/Unit.h"

namespace {

// The difference is taken in long long, since two ints far apart would overflow.
bool withinOne(int a, int b) { return std::llabs(static_cast<long long>(a) - b) <= 1; }

// The destination check of a move: on the map, passable, not in another
// side's deployment area during the first command phase, and free of units
// or held by units the mover may pass.
bool canEnter(const BattleBoard& board, const Unit& mover, int x, int y, bool throughHostile, bool throughFriendly) {
    // The bounds test comes first, so the terrain is not asked about a tile off the map.
    if (!board.isValid(x, y) || board.terrainAt(x, y) == BattleBoard::kTerrainImpassable) return false;
    if (board.getBattleScenePhase() == BattleScenePhaseCommand && board.getRoundNum() == 1) {
        // Area 0 belongs to nobody and is open to both sides.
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

}  // namespace

void Pathfinder::initialize() {}

// The reverse of facingStep(). The match is exact: (2, 0) or (1, 1) gives UnitFacingNone.
UnitFacing Pathfinder::getFacingForXY(int x, int y) {
    for (int f = 0; f < 4; ++f)
        if (facingStep(static_cast<UnitFacing>(f)) == std::pair{x, y}) return static_cast<UnitFacing>(f);
    return UnitFacingNone;
}

// Manhattan distance. For far apart ints the sum can exceed the int range, so it stops at INT_MAX.
int Pathfinder::boxDistance(int x1, int y1, int x2, int y2) {
    const long long d = std::llabs(static_cast<long long>(x2) - x1) + std::llabs(static_cast<long long>(y2) - y1);
    return d > INT_MAX ? INT_MAX : static_cast<int>(d);
}

// Measures from the unit's anchor tile, or for a swarm from its tile nearest to (x, y) unless
// useAnchor is set. On equal distances the anchor, then the earlier tile, stays chosen.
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
    // No direction leads to the tile itself, so the unit keeps its facing.
    if (rx == x && ry == y) return unit->getFacing();
    const long long dx = static_cast<long long>(x) - rx;
    const long long dy = static_cast<long long>(y) - ry;
    const long long ax = std::llabs(dx);
    const long long ay = std::llabs(dy);
    // The longer axis decides, and on a tie the axis the unit already faces along. For dx = 3 and
    // dy = -3 a unit facing north-west turns south-east, while one facing north-east stays as it
    // is.
    const bool alongX =
        ax > ay || (ax == ay && (unit->getFacing() == UnitFacingNorthWest || unit->getFacing() == UnitFacingSouthEast));
    // The chosen axis has a nonzero difference here, so its sign settles the direction.
    if (alongX) return dx >= 1 ? UnitFacingSouthEast : UnitFacingNorthWest;
    return dy >= 1 ? UnitFacingSouthWest : UnitFacingNorthEast;
}

// For a swarm target, first picks the target tile nearest to the whole formation of the unit, or
// to the unit's own tiles when it has none, and then turns towards that tile.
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

// Gives the displacement of one move, which for two or more units adds a step ahead to any move
// off the anchor's facing. A line facing (1, 0) that moves (0, 1) ends at (1, 1). Straight
// backwards cancels to (0, 0), which canMoveFormation() refuses.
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

// Tests one move as if the anchor stood on (x, y); the units' real positions supply just their
// offsets. On failure the cost is left at 0.
bool Pathfinder::canMoveFormation(const Formation* f, int x, int y, UnitFacing direction, bool throughHostile,
                                  bool throughFriendly, bool flag, int* cost) {
    if (cost) *cost = 0;
    if (!f || !f->getAnchor() || !f->getBoard() || !isUnitFacing(direction)) return false;
    const BattleBoard& board = *f->getBoard();
    const Unit* first = f->getAnchor();
    const auto [sx, sy] = getXYForFacing(direction);

    // A swarm fills two by two tiles with (x, y) as its lowest corner. The trailing tiles need no
    // test, as they move onto tiles the block already holds.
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
            // The height may change by at most one along the step, and below by at most one
            // between the two new tiles.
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
        // A sideways move of a line begins with a step ahead, so that has to be possible by
        // itself. The call passes the anchor's own facing, so it does not recurse again.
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
        // A sideways move is measured from the tile reached by the step ahead. Facing (1, 0) and
        // moving (0, 1), a unit from (4, 4) ends on (5, 5) and is compared with (5, 4).
        const int from = sideways ? board.heightAt(tx - sx, ty - sy) : board.heightAt(ox, oy);
        if (!withinOne(h, from)) return false;
        // Consecutive units in the formation's order must also end within one height level of each
        // other.
        if (hasPrevious && !withinOne(h, previousHeight)) return false;
        previousHeight = h;
        hasPrevious = true;
    }
    // A plain move costs 2, a sideways one 4, as it includes the step ahead.
    if (cost) *cost = 2 + (sideways ? forwardCost : 0);
    return true;
}

namespace {

// What a movement search knows of one tile and where it stands with it,
// valid while the stamp is the search's generation: each tile is read from
// the board once per search, and the array lives on between searches
// instead of being cleared.
struct Tile {
    std::uint32_t stamp = 0;
    int height = 0;
    std::uint32_t cost = 0;    // saturated; only costs within the limit are queued
    std::uint32_t number = 0;  // the order found, kept when the cost is lowered
    // Points to a node in the result list, so nodes added earlier must keep their addresses while
    // the list grows.
    Pathnode* parent = nullptr;
    bool enterable = false;  // for the moving formation, with the search's flags
    bool threatened = false;
    // Cost, number and parent count only once this is set; tile() leaves older values in them.
    bool found = false;
    bool closed = false;
};

// A queued tile. Among equal costs the lower number settles first.
struct QueueEntry {
    std::uint32_t number;
    int tile;
    int x;
    int y;
};

// Memory kept from one search to the next to save allocation and clearing.
struct SearchScratch {
    std::uint32_t generation = 0;
    std::size_t lastSettled = 0;  // the size of the previous result, to reserve for the next
    // One entry per board tile, in the order of MovementSearch::index().
    std::vector<Tile> tiles;
    // Costs within the ring's span of the cost being settled go to their
    // bucket; the rare farther ones (a large allowance in a zone of control)
    // wait in a heap keyed by cost and number.
    std::vector<std::vector<QueueEntry>> ring;
    // Per bucket, whether its entries may be out of number order and need a sort before they
    // settle.
    std::vector<char> ringUnsorted;
    std::vector<std::pair<std::uint64_t, QueueEntry>> far;

    // Opens a new generation, which makes all older tile facts stale at once. Boards of 20 by 30
    // and 30 by 20 share the 600 entries without a reset, since the stamps tell their facts apart.
    void begin(std::size_t tiles) {
        if (this->tiles.size() != tiles) {
            this->tiles.assign(tiles, Tile{});
            generation = 0;
        }
        // Stamp 0 means a tile not yet read, so when the counter wraps to 0 the tiles are cleared
        // and counting restarts at 1.
        if (++generation == 0) {
            std::fill(this->tiles.begin(), this->tiles.end(), Tile{});
            generation = 1;
        }
    }
};

// One per thread, so searches on different threads do not disturb each other's tiles.
thread_local SearchScratch t_scratch;

// Caps the bucket count and with it the memory; costs beyond the span go to the heap. It must be a
// power of two, like each ring size.
constexpr std::size_t kMaxRing = 4096;
// Lines have up to three units; larger formations take the plain move test.
constexpr std::size_t kMaxFastUnits = 4;

// One run of the movement search. A formation whose units share one side
// gets the tile-fact move test; any other goes through canMoveFormation.
class MovementSearch {
public:
    // Gathers what stays fixed during the search. The formation, its board and the zone map are
    // held by reference or pointer, so they must outlive the search and not change while it runs.
    MovementSearch(const Formation& f, bool throughHostile, bool throughFriendly, bool flag, const MapArray* zoc)
        : f_(f), board_(*f.getBoard()), anchor_(*f.getAnchor()), throughHostile_(throughHostile),
          throughFriendly_(throughFriendly), flag_(flag), zoc_(zoc), width_(board_.getMapWidth()),
          height_(board_.getMapHeight()), s_(t_scratch) {
        s_.begin(static_cast<std::size_t>(std::max(width_, 0)) * static_cast<std::size_t>(std::max(height_, 0)));
        gen_ = s_.generation;
        facing_ = anchor_.getFacing();
        // The displacement includes the step ahead of a line's sideways move; the step is the bare
        // direction.
        for (int d = 0; d < 4; ++d) {
            Pathfinder::convertFacing(static_cast<UnitFacing>(d), &f_, &dispX_[d], &dispY_[d]);
            std::tie(stepX_[d], stepY_[d]) = facingStep(static_cast<UnitFacing>(d));
        }
        // The board's maps read directly when they all have the board's size.
        auto sameSize = [&](const MapArray& m) { return m.width() == width_ && m.height() == height_; };
        BattleBoard& b = *f.getBoard();
        // data() has no bounds checks and index() uses the board's height, so a map of another
        // size would be read at the wrong cells. Then the checked accessors serve instead.
        direct_ = sameSize(b.getHeightMap()) && sameSize(b.getTerrainMap()) && sameSize(b.getOccupancyMap()) &&
                  sameSize(b.getDeploymentMapArray());
        if (direct_) {
            heights_ = b.getHeightMap().data();
            terrain_ = b.getTerrainMap().data();
            occupancy_ = b.getOccupancyMap().data();
            deployment_ = b.getDeploymentMapArray().data();
            // A zone map of another size falls back to get() without giving up the direct reads of
            // the other maps.
            if (zoc_ && sameSize(*zoc_)) zocCells_ = zoc_->data();
        }
        deploymentRule_ = b.getBattleScenePhase() == BattleScenePhaseCommand && b.getRoundNum() == 1;
        fast_ = f_.getUnitCount() <= kMaxFastUnits;
        for (const Unit* u : f_.getUnits()) {
            offsets_.push_back({u->getX() - anchor_.getX(), u->getY() - anchor_.getY(), u->swarm});
            // A tile stores one enterable answer, worked out for the anchor. It holds for the
            // other units just when they have the same faction.
            if (u->getFaction() != anchor_.getFaction() || u->factionID != anchor_.factionID) fast_ = false;
            // A line's units share the anchor's kind; any other mix takes the plain test.
            if (u->swarm != anchor_.swarm) fast_ = false;
        }
        if (fast_) {
            unitCount_ = offsets_.size();
            for (std::size_t i = 0; i < unitCount_; ++i) {
                offsetX_[i] = offsets_[i].x;
                offsetY_[i] = offsets_[i].y;
            }
            // For a lone unit the target tile that expand() looks up is the whole move, so it can
            // skip stepCost().
            single_ = !anchor_.swarm && unitCount_ == 1 && offsetX_[0] == 0 && offsetY_[0] == 0 &&
                      dispX_[0] == stepX_[0] && dispY_[0] == stepY_[0];
        }
    }

    // Returns the reached tiles in order of cost, the start first, each with the node it was
    // reached from. Tiles costing more than limit are left out.
    PathnodeList run(std::uint64_t limit, unsigned allowance) {
        PathnodeList settled;
        settled.reserve(s_.lastSettled);
        // From here on an allowance above 0 also means that there is a zone map.
        allowance_ = zoc_ ? allowance : 0;
        // The widest step: a sideways move of a line, then the zone's rounding.
        const std::uint64_t jump = 4 + (allowance_ > 0 ? allowance_ - 1 : 0);
        // The ring must be larger than the widest step, so that a bucket holds one cost at a time.
        // An allowance of 8 gives a jump of 11, and with a limit of 20 the ring grows to 16.
        std::size_t ring = 1;
        while (ring <= std::min<std::uint64_t>(jump, limit) && ring < kMaxRing) ring *= 2;
        if (s_.ring.size() < ring) {
            s_.ring.resize(ring);
            s_.ringUnsorted.resize(ring);
        }
        // An earlier search may have left a longer ring; the mask confines this one to the buckets
        // cleared here.
        for (std::size_t i = 0; i < ring; ++i) {
            s_.ring[i].clear();
            s_.ringUnsorted[i] = 0;
        }
        s_.far.clear();
        // With a power of two, masking a cost is the same as taking it modulo the ring size.
        ringMask_ = ring - 1;
        queued_ = 0;

        // The start alone costs 0; a start off the map is settled but has no tile.
        const int sx = anchor_.getX();
        const int sy = anchor_.getY();
        Pathnode* start = settled.add(Pathnode(sx, sy, 0u, nullptr));
        if (onBoard(sx, sy)) {
            Tile& st = tile(sx, sy);
            // Closed at once, so no later step leads back into the start.
            st.found = st.closed = true;
            st.cost = 0;
            st.number = 0;
        }
        numbers_ = 1;
        current_ = 0;
        // The start is not queued, so it has to be expanded before the loop.
        expand(start, limit);

        // Puts the lowest cost, then the lowest number, at the front of the heap.
        auto laterFirst = [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second.number > b.second.number;
        };
        for (;;) {
            // With an empty ring the search jumps to the nearest far cost instead of counting up
            // to it.
            if (queued_ == 0) {
                if (s_.far.empty()) break;
                current_ = s_.far.front().first;
            }
            // Far entries move in as soon as the ring's span reaches them, so none is left behind
            // current_ and the unsigned difference cannot wrap.
            while (!s_.far.empty() && s_.far.front().first - current_ <= ringMask_) {
                std::pop_heap(s_.far.begin(), s_.far.end(), laterFirst);
                const auto [cost, entry] = s_.far.back();
                s_.far.pop_back();
                const std::size_t b = cost & ringMask_;
                s_.ring[b].push_back(entry);
                // The entry may have a lower number than those already in the bucket.
                s_.ringUnsorted[b] = 1;
                ++queued_;
            }
            const std::size_t b = current_ & ringMask_;
            std::vector<QueueEntry>& bucket = s_.ring[b];
            if (!bucket.empty()) {
                // A lowered tile keeps its old number, so it may sit behind
                // later finds; every step costs 2 or more, so nothing joins
                // this bucket while it settles.
                if (s_.ringUnsorted[b])
                    std::sort(bucket.begin(), bucket.end(),
                              [](const QueueEntry& a, const QueueEntry& c) { return a.number < c.number; });
                s_.ringUnsorted[b] = 0;
                for (const QueueEntry& e : bucket) {
                    Tile& st = s_.tiles[static_cast<std::size_t>(e.tile)];
                    // A lowered tile is queued again and its old entry stays. One queued at 8 and
                    // then lowered to 6 settles at 6, and its entry at 8 is skipped here.
                    if (st.closed || st.cost != current_) continue;  // settled, or found cheaper since
                    st.closed = true;
                    Pathnode* node = settled.add(Pathnode(e.x, e.y, st.cost, st.parent));
                    expand(node, limit);
                }
                // Skipped entries were counted when they were queued, so the whole bucket is
                // subtracted.
                queued_ -= bucket.size();
                bucket.clear();
            }
            // Nothing above the limit is queued, so the search is complete here.
            if (current_ >= limit) break;
            ++current_;
        }
        s_.lastSettled = settled.size();
        return settled;
    }

private:
    // A unit's place relative to the anchor, which lets the formation be tested at any node.
    struct Offset {
        int x;
        int y;
        bool swarm;
    };

    bool onBoard(int x, int y) const {
        // A negative coordinate turns into a huge unsigned value and fails the same comparison.
        return static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(height_);
    }
    std::size_t index(int x, int y) const {
        // The same column order as MapArray::data(), so one index serves the tiles and the board's
        // cells.
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y);
    }
    // Only for a tile on the board.
    Tile& tile(int x, int y) {
        Tile& t = s_.tiles[index(x, y)];
        // First touch in this search: the board facts are read and the search state is reset.
        if (t.stamp != gen_) {
            t.stamp = gen_;
            fill(t, x, y);
            t.found = false;
            t.closed = false;
        }
        return t;
    }
    // Both branches must give the same answer as canEnter() for the anchor. The tile is known to
    // be on the board, so the direct branch leaves out that test.
    void fill(Tile& t, int x, int y) const {
        if (!direct_) {
            t.height = board_.heightAt(x, y);
            t.enterable = canEnter(board_, anchor_, x, y, throughHostile_, throughFriendly_);
            t.threatened = zoc_ && zoc_->get(x, y) > 0;
            return;
        }
        // canEnter on the board's cells.
        const std::size_t i = index(x, y);
        t.height = heights_[i];
        bool enterable = terrain_[i] != BattleBoard::kTerrainImpassable;
        if (enterable && deploymentRule_) enterable = deployment_[i] == 0 || deployment_[i] == anchor_.factionID;
        if (enterable && occupancy_[i] != 0) {
            const Faction* own = anchor_.getFaction();
            // Without a faction the mover cannot enter an occupied tile.
            enterable = own && (own->isHostileOnFactionID(occupancy_[i]) ? throughHostile_ : throughFriendly_);
        }
        t.enterable = enterable;
        t.threatened = zocCells_ ? zocCells_[i] > 0 : zoc_ && zoc_->get(x, y) > 0;
    }
    // Off the board the height counts as 0.
    int heightAt(int x, int y) { return onBoard(x, y) ? tile(x, y).height : 0; }
    // Off the board the zone map itself is asked, as it may be larger. Callers must have a zone
    // map, which an allowance above 0 ensures.
    bool threatened(int x, int y) { return onBoard(x, y) ? tile(x, y).threatened : zoc_->get(x, y) > 0; }

    // Tells whether any tile of the formation, with its anchor at (x, y), lies in a zone; a swarm
    // counts with all four of its tiles.
    bool entersZone(int x, int y) {
        for (const Offset& o : offsets_) {
            const int ux = x + o.x;
            const int uy = y + o.y;
            if (threatened(ux, uy)) return true;
            if (o.swarm && (threatened(ux + 1, uy) || threatened(ux, uy + 1) || threatened(ux + 1, uy + 1)))
                return true;
        }
        return false;
    }

    // The heights a line's move tests compare from, per unit: its tile at the
    // node, and for a sideways move its tile after the forward step.
    struct NodeHeights {
        int own[kMaxFastUnits];
        int forward[kMaxFastUnits];
        // Kept per node because both sideways moves depend on the same step ahead.
        int forwardResult = -1;  // the forward step's cost; -1 not yet tested
        bool forwardThreat = false;
    };

    // The move test of canMoveFormation on the tile facts; threat tells
    // whether the formation ends in a zone of control.
    bool lineStep(int x, int y, int d, bool sideways, NodeHeights& heights, bool& threat) {
        const int dx = dispX_[d];
        const int dy = dispY_[d];
        if (dx == 0 && dy == 0) return false;
        // The step ahead records its heights for the sideways tests, so it has to run before them
        // on the same NodeHeights.
        const bool forward = !sideways && d == facing_;
        int previous = 0;
        threat = false;
        for (std::size_t i = 0; i < unitCount_; ++i) {
            const int tx = x + offsetX_[i] + dx;
            const int ty = y + offsetY_[i] + dy;
            // A unit other than the anchor may leave the board even when the anchor's target lies
            // on it.
            if (!onBoard(tx, ty)) return false;
            const Tile& t = tile(tx, ty);
            if (!t.enterable) return false;
            const int h = t.height;
            if (!withinOne(h, sideways ? heights.forward[i] : heights.own[i])) return false;
            if (i > 0 && !withinOne(h, previous)) return false;
            if (forward) heights.forward[i] = h;
            threat = threat || t.threatened;
            previous = h;
        }
        return true;
    }

    // The leading edge test of canMoveFormation() for a swarm, on the cached tiles.
    bool swarmStep(int x, int y, int d) {
        int ex[2];
        int ey[2];
        switch (d) {
            case UnitFacingNorthEast: ex[0] = x, ey[0] = y, ex[1] = x + 1, ey[1] = y; break;
            case UnitFacingNorthWest: ex[0] = x, ey[0] = y, ex[1] = x, ey[1] = y + 1; break;
            case UnitFacingSouthWest: ex[0] = x, ey[0] = y + 1, ex[1] = x + 1, ey[1] = y + 1; break;
            default: ex[0] = x + 1, ey[0] = y, ex[1] = x + 1, ey[1] = y + 1; break;
        }
        int firstHeight = 0;
        for (int i = 0; i < 2; ++i) {
            const int tx = ex[i] + stepX_[d];
            const int ty = ey[i] + stepY_[d];
            if (!onBoard(tx, ty)) return false;
            const Tile& t = tile(tx, ty);
            if (!t.enterable || !withinOne(t.height, heightAt(ex[i], ey[i]))) return false;
            if (i == 1 && !withinOne(t.height, firstHeight)) return false;
            firstHeight = t.height;
        }
        return true;
    }

    // The step's cost, or 0 when the formation cannot make it.
    unsigned stepCost(int x, int y, int d, NodeHeights& heights, bool& threat) {
        threat = false;
        if (!fast_) {
            int cost = 0;
            const bool ok = Pathfinder::canMoveFormation(&f_, x, y, static_cast<UnitFacing>(d), throughHostile_,
                                                         throughFriendly_, flag_, &cost);
            // The zone is looked up only for a possible move, and just when it can change the
            // cost.
            if (ok && allowance_ > 0) threat = entersZone(x + dispX_[d], y + dispY_[d]);
            return ok ? static_cast<unsigned>(cost) : 0u;
        }
        if (anchor_.swarm) {
            if (!swarmStep(x, y, d)) return 0;
            threat = allowance_ > 0 && entersZone(x + dispX_[d], y + dispY_[d]);
            return 2;
        }
        // A single unit needs no step ahead before it goes to a side.
        if (unitCount_ < 2) return lineStep(x, y, d, false, heights, threat) ? 2u : 0u;
        // Tested once per node, by whichever direction comes first.
        if (heights.forwardResult < 0) {
            heights.forwardResult =
                isUnitFacing(facing_) && lineStep(x, y, facing_, false, heights, heights.forwardThreat) ? 2 : 0;
        }
        // When the step ahead fails, no sideways move is possible either.
        if (d == facing_ || heights.forwardResult == 0) {
            threat = heights.forwardThreat;
            return d == facing_ ? static_cast<unsigned>(heights.forwardResult) : 0u;
        }
        return lineStep(x, y, d, true, heights, threat) ? 4u : 0u;
    }

    // Tries the four moves from a settled node and records or lowers the tiles they reach.
    void expand(Pathnode* node, std::uint64_t limit) {
        NodeHeights heights;
        if (fast_ && !anchor_.swarm)
            for (std::size_t i = 0; i < unitCount_; ++i)
                heights.own[i] = heightAt(node->x + offsetX_[i], node->y + offsetY_[i]);
        const std::uint32_t cost = node->costF;
        for (int d = 0; d < 4; ++d) {
            const int tx = node->x + dispX_[d];
            const int ty = node->y + dispY_[d];
            // A line's backward move has no displacement, so it leads to the node's own tile,
            // which is closed and skipped below.
            if (!onBoard(tx, ty)) continue;
            const std::size_t t = index(tx, ty);
            Tile& st = tile(tx, ty);
            const bool known = st.found;
            // Settled, or open at a cost no step (2 or more) can beat.
            if (known && (st.closed || st.cost <= static_cast<std::uint64_t>(cost) + 2)) continue;
            bool threat = false;
            unsigned step = 2;
            if (single_) {
                // One unit steps onto the tile just looked up.
                if (!st.enterable || !withinOne(st.height, heights.own[0])) continue;
                threat = st.threatened;
            } else {
                step = stepCost(node->x, node->y, d, heights, threat);
                if (step == 0) continue;
            }
            std::uint64_t total = static_cast<std::uint64_t>(cost) + step;
            // Ending in a zone of control uses up the rest of the current allowance, so the cost
            // rises to its next multiple. With an allowance of 8, a total of 6 becomes 8, 10
            // becomes 16, and 8 stays.
            if (allowance_ > 0 && threat) {
                const std::uint64_t rest = total % allowance_;
                if (rest != 0) total += allowance_ - rest;
            }
            const auto saturated = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
            if (!known) {
                st.found = true;
                st.cost = saturated;
                st.number = numbers_++;
                st.parent = node;
            } else {
                // On an equal cost the earlier parent stays, which keeps the paths the same from
                // run to run.
                if (saturated >= st.cost) continue;
                st.cost = saturated;
                st.parent = node;
            }
            // The tile stays recorded with its cost, so a cheaper step can still lower it and
            // queue it.
            if (total > limit) continue;
            const QueueEntry entry{st.number, static_cast<int>(t), tx, ty};
            // A cost beyond the ring's span would share a bucket with a lower one, so it waits in
            // the heap.
            if (total - current_ <= ringMask_) {
                const std::size_t b = total & ringMask_;
                std::vector<QueueEntry>& bucket = s_.ring[b];
                // Numbers mostly arrive in rising order, so the bucket is marked for sorting only
                // when this one is lower than the last.
                if (!bucket.empty() && bucket.back().number > entry.number) s_.ringUnsorted[b] = 1;
                bucket.push_back(entry);
                ++queued_;
            } else {
                s_.far.push_back({total, entry});
                // Must order entries exactly as laterFirst in run(), which pops from this heap.
                std::push_heap(s_.far.begin(), s_.far.end(), [](const auto& a, const auto& b) {
                    return a.first != b.first ? a.first > b.first : a.second.number > b.second.number;
                });
            }
        }
    }

    const Formation& f_;
    const BattleBoard& board_;
    const Unit& anchor_;
    const bool throughHostile_;
    const bool throughFriendly_;
    const bool flag_;
    const MapArray* zoc_;
    const int width_;
    const int height_;
    SearchScratch& s_;
    std::uint32_t gen_ = 0;
    UnitFacing facing_ = UnitFacingNone;
    int dispX_[4] = {};
    int dispY_[4] = {};
    int stepX_[4] = {};
    int stepY_[4] = {};
    std::vector<Offset> offsets_;
    bool fast_ = true;
    bool single_ = false;
    std::size_t unitCount_ = 0;
    bool direct_ = false;
    bool deploymentRule_ = false;
    const int* heights_ = nullptr;
    const int* terrain_ = nullptr;
    const int* occupancy_ = nullptr;
    const int* deployment_ = nullptr;
    // Null when there is no zone map or it cannot be read by the board's index.
    const int* zocCells_ = nullptr;
    // Filled only for the fast test, which admits no more than kMaxFastUnits units.
    int offsetX_[kMaxFastUnits] = {};
    int offsetY_[kMaxFastUnits] = {};
    std::uint64_t allowance_ = 0;
    std::size_t ringMask_ = 0;
    // Entries in the ring, outdated ones included; those in the heap are not counted.
    std::size_t queued_ = 0;
    // The next number to give out, which settles ties in the order tiles were found.
    std::uint32_t numbers_ = 0;
    // The cost being settled; it does not go down during a run.
    std::uint64_t current_ = 0;
};

}  // namespace

PathnodeList Pathfinder::getMovementNodes(const Formation* f, int maxCost, bool throughHostile, bool throughFriendly,
                                          bool flag, const MapArray* zoc) {
    // Without an anchor or a board there is no start tile, so not even the start is returned.
    if (!f || !f->getAnchor() || !f->getBoard()) return {};
    const int allowance = f->getModifiedMovement();
    // The zone rule divides by the allowance, so a formation with none is searched without zones.
    MovementSearch search(*f, throughHostile, throughFriendly, flag, zoc && allowance > 0 ? zoc : nullptr);
    // A negative maxCost counts as 0 and yields just the start.
    return search.run(maxCost < 0 ? 0u : static_cast<std::uint64_t>(maxCost),
                      static_cast<unsigned>(std::max(allowance, 0)));
}
