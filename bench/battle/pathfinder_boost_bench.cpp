// The movement range side by side with Boost Graph's dijkstra_shortest_paths
// on the same boards and rules. Boost gets the board as a graph built once,
// outside the timing: a vertex per tile, an edge per move the formation can
// make, the step's cost as its weight and a high bit for a step into a zone
// of control, which its distance_combine rounds up to the next multiple of
// the allowance, and a visitor that ends the search at the first vertex
// beyond the limit. Both must find the same tiles at the same costs before any
// timing. Each iteration times both, in turns, in processor time of the
// thread; run with --benchmark_repetitions and read the ratio counter.
#include <benchmark/benchmark.h>

#include <time.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "battle/model/BattleBoard.h"
#include "battle/model/Faction.h"
#include "battle/model/Formation.h"
#include "battle/model/MapArray.h"
#include "battle/model/Pathfinder.h"
#include "battle/model/RoundState.h"
#include "battle/model/Unit.h"
#include "engine/Ref.h"
#include "profile/GameDataCatalog.h"
#include "profile/UnitData.h"

namespace {

constexpr int kMovement = 40;
constexpr unsigned kZoneBit = 0x80000000u;

enum class Ground { Open, Hills, Rough };

// Boost's search colours and queues every vertex it meets, reachable within
// the limit or not; the first vertex settled beyond it ends the search.
struct Done {};
struct StopBeyondLimit : boost::default_dijkstra_visitor {
    const unsigned* distances;
    template <class Vertex, class G>
    void examine_vertex(Vertex v, const G&) const {
        if (distances[v] == UINT_MAX) throw Done{};
    }
};

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, unsigned>>;

// A board with one formation of `units` in a line at the map's middle.
class Field {
public:
    Field(int size, int units, Ground ground) : size_(size) {
        UnitData record;
        record.id = 1;
        record.unitClass = UnitTypeInfantry;
        GameDataCatalog<UnitData>::table() = {record};
        Faction own;
        own.factionId = 1;
        Faction enemy;
        enemy.factionId = 2;
        board_.setFactions({own, enemy});
        board_.setMapSize(size, size);
        board_.setRoundNum(2);
        zoc_ = board_.makeMap();
        const int mid = size / 2;
        if (ground != Ground::Open) {
            for (int x = 0; x < size; ++x) {
                for (int y = 0; y < size; ++y) {
                    const unsigned hash = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
                    int height = 0;
                    if (ground == Ground::Hills) {
                        // Terraces one step apart, broken by cliffs two high.
                        height = ((x + y) / 5) % 4;
                        if (hash % 17 == 0) height += 2;
                    } else {
                        height = static_cast<int>(hash % 3 == 0);
                    }
                    board_.getHeightMap().set(x, y, height);
                    if (hash % 11 == 0) board_.getTerrainMap().set(x, y, BattleBoard::kTerrainImpassable);
                }
            }
        }
        for (int i = 0; i < units; ++i) {
            board_.getTerrainMap().set(mid + i, mid, 0);
            board_.getHeightMap().set(mid + i, mid, board_.heightAt(mid, mid));
        }
        formation_ = Formation::create(&board_, 1);
        board_.addFormation(formation_);
        for (int i = 0; i < units; ++i) {
            Unit* u = place(1, mid + i, mid);
            formation_->addUnit(u);
        }
        if (ground == Ground::Hills) {
            // Hostile units with their zones of control.
            for (const auto& [dx, dy] : {std::pair{-7, -4}, {5, -9}, {9, 6}, {-3, 10}, {-12, 3}, {14, -2}}) {
                place(2, mid + dx, mid + dy);
                zoc_.setWithinRadius(1, 1, mid + dx, mid + dy);
            }
        }
        buildGraph();
    }
    ~Field() {
        board_.reloadRoundData({});
        engine::AutoreleasePool::current().drain();
        GameDataCatalog<UnitData>::clear();
    }

    PathnodeList ours() const {
        return Pathfinder::getMovementNodes(formation_, kMovement, false, false, false, &zoc_);
    }

    void boost() {
        const unsigned allowance = static_cast<unsigned>(formation_->getModifiedMovement());
        auto combine = [allowance](unsigned d, unsigned w) {
            if (d == UINT_MAX) return UINT_MAX;
            unsigned t = d + (w & ~kZoneBit);
            if ((w & kZoneBit) && allowance > 0 && t % allowance != 0) t += allowance - t % allowance;
            return t > static_cast<unsigned>(kMovement) ? UINT_MAX : t;
        };
        try {
            boost::dijkstra_shortest_paths(graph_, start_,
                                           boost::predecessor_map(predecessors_.data())
                                               .distance_map(distances_.data())
                                               .distance_combine(combine)
                                               .visitor(StopBeyondLimit{{}, distances_.data()}));
        } catch (const Done&) {
        }
    }

    // The tiles and costs both searches reach; false, with a line, when they differ.
    bool agree() {
        std::map<std::size_t, unsigned> mine;
        for (const Pathnode* n : ours()) mine[index(n->x, n->y)] = n->costF;
        boost();
        std::map<std::size_t, unsigned> theirs;
        for (std::size_t v = 0; v < distances_.size(); ++v)
            if (distances_[v] != UINT_MAX) theirs[v] = distances_[v];
        if (mine == theirs) return true;
        std::fprintf(stderr, "the searches differ: %zu tiles here, %zu in Boost Graph\n", mine.size(), theirs.size());
        return false;
    }

private:
    Unit* place(int faction, int x, int y) {
        Unit* u = Unit::create(&board_, 1, board_.getFactionWithID(faction));
        u->setTile(x, y);
        u->movement = kMovement;
        u->range = 1;
        u->maxFormationSize = 3;
        board_.addUnit(u);
        u->markOccupancy();
        return u;
    }
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(x) * static_cast<std::size_t>(size_) + y; }

    // Every move of the formation from every tile, by the same move test and
    // zone rule as the search.
    void buildGraph() {
        graph_ = Graph(static_cast<std::size_t>(size_) * static_cast<std::size_t>(size_));
        const Unit* anchor = formation_->getAnchor();
        for (int x = 0; x < size_; ++x) {
            for (int y = 0; y < size_; ++y) {
                for (int d = 0; d < 4; ++d) {
                    int cost = 0;
                    if (!Pathfinder::canMoveFormation(formation_, x, y, static_cast<UnitFacing>(d), false, false, false,
                                                      &cost))
                        continue;
                    int dx = 0;
                    int dy = 0;
                    Pathfinder::convertFacing(static_cast<UnitFacing>(d), formation_, &dx, &dy);
                    bool zone = false;
                    for (const Unit* u : formation_->getUnits())
                        zone = zone ||
                               zoc_.get(x + dx + u->getX() - anchor->getX(), y + dy + u->getY() - anchor->getY()) > 0;
                    boost::add_edge(index(x, y), index(x + dx, y + dy),
                                    static_cast<unsigned>(cost) | (zone ? kZoneBit : 0u), graph_);
                }
            }
        }
        start_ = index(anchor->getX(), anchor->getY());
        distances_.assign(boost::num_vertices(graph_), 0);
        predecessors_.assign(boost::num_vertices(graph_), 0);
    }

    int size_;
    BattleBoard board_;
    Formation* formation_ = nullptr;
    MapArray zoc_;
    Graph graph_;
    std::size_t start_ = 0;
    std::vector<unsigned> distances_;
    std::vector<std::size_t> predecessors_;
};

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Each iteration: a batch of ours and a batch of Boost's, the order turning
// every iteration so neither always runs on a warm cache.
void sideBySide(benchmark::State& state, int size, int units, Ground ground) {
    Field field(size, units, ground);
    if (!field.agree()) {
        state.SkipWithError("the searches differ");
        return;
    }
    constexpr int kBatch = 20;
    double oursTime = 0;
    double boostTime = 0;
    std::size_t nodes = field.ours().size();
    bool oursFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const double begin = threadSeconds();
            if (oursFirst == (turn == 0)) {
                for (int i = 0; i < kBatch; ++i) {
                    const PathnodeList result = field.ours();
                    benchmark::DoNotOptimize(result.front());
                }
                oursTime += threadSeconds() - begin;
            } else {
                for (int i = 0; i < kBatch; ++i) field.boost();
                benchmark::ClobberMemory();
                boostTime += threadSeconds() - begin;
            }
        }
        oursFirst = !oursFirst;
    }
    const double calls = static_cast<double>(state.iterations()) * kBatch;
    state.counters["tiles"] = static_cast<double>(nodes);
    state.counters["ours_us"] = oursTime / calls * 1e6;
    state.counters["boost_us"] = boostTime / calls * 1e6;
    state.counters["ratio"] = boostTime > 0 ? oursTime / boostTime : 0;
}

BENCHMARK_CAPTURE(sideBySide, open64_one, 64, 1, Ground::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sideBySide, open64_line3, 64, 3, Ground::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sideBySide, hills64_one, 64, 1, Ground::Hills)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sideBySide, open32_one, 32, 1, Ground::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sideBySide, open128_one, 128, 1, Ground::Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sideBySide, rough128_one, 128, 1, Ground::Rough)->Unit(benchmark::kMillisecond);

}  // namespace
