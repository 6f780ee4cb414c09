// The frame at a round's end: the sample world's match 84 loaded headless in
// the engine harness with 240 more standing one-unit formations (246 units),
// its board set to the round's start as a replay begins, then the frame in
// which the round is rebuilt from the current state (reloadRoundData and the
// frame step after it). Reports the median and the worst frame in
// milliseconds of processor time of the thread.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup/ProcessReset.h"
#include "battle/BattleAbilityFamily.h"
#include "battle/BattleScene.h"
#include "battle/TriggerFamily.h"
#include "battle/model/AbilityFamily.h"
#include "battle/model/Unit.h"
#include "devserver/world/WorldMatches.h"
#include "engine/Scene.h"
#include "engine/testing/Harness.h"
#include "net/game/SentOperation.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"
#include "profile/GameDataCatalog.h"
#include "profile/UnitData.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "WorldUnitCatalog.h"

namespace {

constexpr int kMe = 42;
constexpr int kMatch = 84;
constexpr int kExtraFormations = 240;

double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// One-unit formations copied from the state's first unit, standing on the
// map's tiles in turn.
void addStandingFormations(RoundState& state, int width, int height) {
    if (state.formations.empty() || state.formations.front().units.empty()) return;
    const RoundStateUnit model = state.formations.front().units.front();
    for (int i = 0; i < kExtraFormations; ++i) {
        RoundStateFormation f;
        f.formationID = 1000 + i;
        RoundStateUnit u = model;
        u.gameID = 1000 + i;
        u.x = i % width;
        u.y = (i / width) % height;
        u.deploymentIndex = 0;
        f.units.push_back(u);
        state.formations.push_back(f);
    }
}

void roundEndFrame(benchmark::State& state) {
    engine::testing::HarnessOptions options;
    options.designSize = {1024, 768};
    options.assetRoots = {VOSK_ASSETS_DIR};
    engine::testing::Harness harness(options);
    PlayerStatLayer::sharedLayer()->setPlayerID(kMe);
    sampleworld::installWorldUnitCatalog();
    AbilityFamily::registerAll();
    BattleAbilityFamily::registerAll();
    TriggerFamily::registerAll();

    WorldMatches world;
    std::string error;
    if (!world.load(std::string(VOSK_WORLD_DIR) + "/matches", &error) || !world.match(kMatch)) {
        state.SkipWithError(("the sample world: " + error).c_str());
        return;
    }
    RT::Hashtable parameters;
    parameters.put(RT::KeyObject<RT::nByte>(103),
                   RT::ValueObject<RT::Hashtable>(WorldMatches::build(world.match(kMatch)->table, kMe)));
    auto* op = new SentOperation(1, 50, nullptr, nullptr);
    op->parameters = &parameters;
    engine::Scene* scene = BattleScene::scene(op);
    op->parameters = nullptr;
    op->release();
    harness.runScene(scene);
    auto* battle = dynamic_cast<BattleScene*>(scene->getChildByTag(BattleScene::kLayerTag));
    for (int i = 0; battle && i < 600 && !(battle->hasLoadedOnce() && battle->getCurtainSquares().empty()); ++i)
        harness.step();
    if (!battle || !battle->hasLoadedOnce()) {
        state.SkipWithError("match 84 did not load");
        return;
    }
    RoundState previous = battle->turns().previousRoundState;
    RoundState current = battle->turns().currentRoundState;
    addStandingFormations(previous, battle->getMapWidth(), battle->getMapHeight());
    addStandingFormations(current, battle->getMapWidth(), battle->getMapHeight());

    // The match as the game would load it already holds the extra formations:
    // its board stands on the current round before the first replay begins.
    battle->reloadRoundData(current);
    harness.step();

    std::vector<double> frames;
    std::size_t units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        battle->reloadRoundData(previous);
        harness.step();
        state.ResumeTiming();
        const double begin = threadMilliseconds();
        battle->reloadRoundData(current);
        harness.step();
        frames.push_back(threadMilliseconds() - begin);
        units = battle->getUnitArray().size();
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["units"] = static_cast<double>(units);
        state.counters["median_ms"] = frames[frames.size() / 2];
        state.counters["worst_ms"] = frames.back();
    }
    harness.runScene(engine::Scene::create());
    harness.step();
    resetProcessStateForTests();
}
BENCHMARK(roundEndFrame)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
