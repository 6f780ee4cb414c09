// One 1280 x 800 frame of three screens of the game, drawn by the software
// renderer (pixman) and, side by side, by the per-pixel float renderer it
// replaced: the main menu with the sidebar, the lobby's match list beside
// it, and a sample battle in its command phase. Each scene is built once in
// the engine harness on the sample assets, as the screen tests build it;
// an iteration is one frame: the scene visited into the renderer.
//
// Before timing, each scene is drawn by both and compared: the counters say
// how many pixels differ by more than kTolerance in a channel, and the
// largest difference. A benchmark fails (SkipWithError) when more than
// kMaxDiffering of the frame's pixels differ that much.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "FloatRenderer.h"
#include "WorldUnitCatalog.h"
#include "app/JavaNames.h"
#include "app/startup/ProcessReset.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleAbilityFamily.h"
#include "battle/BattleScene.h"
#include "battle/TriggerFamily.h"
#include "battle/model/AbilityFamily.h"
#include "battle/model/Unit.h"
#include "campaign/ContractsLayer.h"
#include "devserver/world/WorldMatches.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "engine/testing/Harness.h"
#include "frontend/MainMenuScene.h"
#include "lobby/MultiplayerLayer.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"
#include "profile/Division.h"
#include "profile/GameDataCatalog.h"
#include "profile/MatchSummary.h"
#include "profile/UnitData.h"
#include "profile/sidebar/PlayerStatLayer.h"

namespace {

using engine::Image;

constexpr int kTolerance = 2;           // per channel, 0..255
constexpr double kMaxDiffering = 0.01;  // of the frame's pixels

constexpr int kMe = 42;

engine::testing::HarnessOptions options() {
    engine::testing::HarnessOptions o;
    o.frameSize = {1280, 800};
    o.designSize = {1280, 800};
    o.assetRoots = {VOSK_ASSETS_DIR};
    return o;
}

// The engine and the game's singletons for one scene; put back afterwards.
struct World {
    engine::testing::Harness harness{options()};
    FakeJavaBackend java;
    ScriptedConnection& server = ScriptedConnection::install();

    World() {
        java.defineCipher();
        for (const char* name :
             {"openFacebookPage", "openTwitterPage", "openThornvaleQXAinPlayStore", "openVorksInPlayStore",
              "showGooglePlayAchievements", "googlePlusSignIn", "showRatingAlert"})
            java.define(javanames::kGameActivity, name, "()V");
        java.answer(javanames::kGameActivity, "shouldWeShowGooglePlusLoginPrompt", "()Z", false);
        java.answer(javanames::kGameActivity, "getVersionString", "()Ljava/lang/String;", std::string("2.4.1"));
        PlayerStatLayer::sharedLayer()->setCommanderName("Captain Ostrel");
        PlayerStatLayer::sharedLayer()->setPlayerID(kMe);
    }
    ~World() { resetProcessStateForTests(); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            harness.step();
            ServerLib::getInstance()->update();
        }
    }
};

MatchSummary summary(int requestId, int status, int age) {
    MatchSummary m;
    m.requestId = requestId;
    m.status = static_cast<MatchStatus>(status);
    m.opponentName = "Foe" + std::to_string(requestId);
    m.age = age;
    return m;
}

void mainMenu(World& w) {
    MainMenuScene* scene = MainMenuScene::create();
    scene->transitionToMainLayer(ContractsLayer::create());
    w.harness.runScene(scene);
    w.frames(120);
}

void lobby(World& w) {
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    for (int id : {7, 3, 12}) {
        Division d;
        d.id = id;
        sidebar->divisions.push_back(d);
    }
    sidebar->matchSummaries = {summary(1, 3, 10), summary(2, 2, 30), summary(3, 3, 12),
                               summary(4, 2, 40), summary(5, 3, 50), summary(6, 2, 60)};
    MainMenuScene* scene = MainMenuScene::create();
    scene->transitionToMainLayer(MultiplayerLayer::create(-1));
    w.harness.runScene(scene);
    w.frames(120);
}

void battle(World& w) {
    sampleworld::installWorldUnitCatalog();
    AbilityFamily::registerAll();
    BattleAbilityFamily::registerAll();
    TriggerFamily::registerAll();
    WorldMatches matches;
    std::string error;
    if (!matches.load(std::string(VOSK_WORLD_DIR) + "/matches", &error)) return;
    const WorldMatches::Match* match = matches.match(80);
    if (!match) return;
    RT::Hashtable parameters;
    parameters.put(RT::KeyObject<RT::nByte>(103),
                   RT::ValueObject<RT::Hashtable>(WorldMatches::build(match->table, kMe)));
    auto* op = new SentOperation(1, 50, nullptr, nullptr);
    op->parameters = &parameters;
    engine::Scene* scene = BattleScene::scene(op);
    op->parameters = nullptr;
    op->release();
    w.harness.runScene(scene);
    auto* screen = dynamic_cast<BattleScene*>(scene->getChildByTag(BattleScene::kLayerTag));
    for (int i = 0; i < 300 && screen && !(screen->hasLoadedOnce() && screen->getCurtainSquares().empty()); ++i)
        w.frames(1);
    w.frames(120);
}

template <class R>
void draw(R& renderer, World& w) {
    renderer.beginFrame(w.harness.director().getWinSize());
    if (engine::Scene* scene = w.harness.runningScene()) scene->visit(renderer);
    renderer.endFrame();
}

// The float renderer's frame is straight RGBA; only colour shows in a window.
void compare(const Image& oldFrame, const Image& newFrame, benchmark::State& state) {
    if (oldFrame.width != newFrame.width || oldFrame.height != newFrame.height || oldFrame.empty()) {
        state.SkipWithError("the frames differ in size");
        return;
    }
    long differing = 0;
    int largest = 0;
    for (std::size_t i = 0; i < oldFrame.pixels.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(oldFrame.pixels[i + c] - newFrame.pixels[i + c]));
        largest = std::max(largest, worst);
        if (worst > kTolerance) ++differing;
    }
    const double pixels = double(oldFrame.width) * oldFrame.height;
    state.counters["differing_pixels"] = double(differing);
    state.counters["largest_difference"] = largest;
    if (differing > kMaxDiffering * pixels) state.SkipWithError("the pictures differ from the float renderer's");
}

enum class Painter { Pixman, Float };

void frame(benchmark::State& state, void (*build)(World&), const char* screen, Painter painter) {
    World w;
    build(w);
    engine::SoftwareRenderer pixman;
    engine::FloatRenderer floats;
    auto& director = w.harness.director();
    // Render textures filled while drawing go through the renderer drawing.
    director.setRenderer(&floats);
    draw(floats, w);
    director.setRenderer(&pixman);
    draw(pixman, w);
    compare(floats.frame(), pixman.frame(), state);
    if (const char* dir = std::getenv("VOSK_BENCH_FRAMES")) {
        const std::string base = std::string(dir) + "/" + screen;
        std::string ignored;
        pixman.writePng(base + ".pixman.png", &ignored);
        floats.writePng(base + ".float.png", &ignored);
    }
    if (painter == Painter::Pixman) {
        director.setRenderer(&pixman);
        for (auto _ : state) draw(pixman, w);
    } else {
        director.setRenderer(&floats);
        for (auto _ : state) draw(floats, w);
    }
    director.setRenderer(nullptr);
}

}  // namespace

BENCHMARK_CAPTURE(frame, main_menu_pixman, mainMenu, "main_menu", Painter::Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, main_menu_float, mainMenu, "main_menu", Painter::Float)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, lobby_pixman, lobby, "lobby", Painter::Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, lobby_float, lobby, "lobby", Painter::Float)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, battle_command_phase_pixman, battle, "battle_command_phase", Painter::Pixman)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, battle_command_phase_float, battle, "battle_command_phase", Painter::Float)
    ->Unit(benchmark::kMillisecond);
