// The movement range of a formation on an open 64 x 64 map with movement 40
// (every tile within 20 steps): one unit, a line of three, and the extended
// movement display of the line. The goal for one unit is 0.2 ms in Release;
// a search that scans its lists linearly takes about 1.5 ms.
#include <benchmark/benchmark.h>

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

constexpr int kMapSize = 64;
constexpr int kMovement = 40;

// An open board with one formation of `units` in a line at the map's middle.
class Field {
public:
    explicit Field(int units) {
        UnitData record;
        record.id = 1;
        record.unitClass = UnitTypeInfantry;
        GameDataCatalog<UnitData>::table() = {record};
        Faction side;
        side.factionId = 1;
        board_.setFactions({side});
        board_.setMapSize(kMapSize, kMapSize);
        board_.setRoundNum(2);
        formation_ = Formation::create(&board_, 1);
        board_.addFormation(formation_);
        for (int i = 0; i < units; ++i) {
            Unit* u = Unit::create(&board_, 1, board_.getFactionWithID(1));
            u->setTile(kMapSize / 2 + i, kMapSize / 2);
            u->movement = kMovement;
            u->range = 1;
            u->maxFormationSize = 3;
            board_.addUnit(u);
            u->markOccupancy();
            formation_->addUnit(u);
        }
    }
    ~Field() {
        board_.reloadRoundData({});
        engine::AutoreleasePool::current().drain();
        GameDataCatalog<UnitData>::clear();
    }
    Formation* formation() { return formation_; }
    BattleBoard& board() { return board_; }

private:
    BattleBoard board_;
    Formation* formation_ = nullptr;
};

void movementRange(benchmark::State& state) {
    Field field(static_cast<int>(state.range(0)));
    MapArray zoc = field.board().makeMap();
    std::size_t nodes = 0;
    for (auto _ : state) {
        const PathnodeList result =
            Pathfinder::getMovementNodes(field.formation(), kMovement, false, false, false, &zoc);
        nodes = result.size();
        benchmark::DoNotOptimize(result.front());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(movementRange)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void extendedMovementDisplay(benchmark::State& state) {
    Field field(3);
    MapArray display = field.board().makeMap();
    for (auto _ : state) {
        field.formation()->getDisplayMapArrayForExtendedMovementRadius(&display, false);
        benchmark::DoNotOptimize(display.countPositive());
    }
}
BENCHMARK(extendedMovementDisplay)->Unit(benchmark::kMillisecond);

}  // namespace
