#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "GoldenPicture.h"
#include "BattleTestSupport.h"
#include "app/JavaNames.h"
#include "app/startup/ProcessReset.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleAbilityFamily.h"
#include "battle/BattleFormation.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "engine/LabelTTF.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "engine/testing/Harness.h"
#include "profile/SidePlist.h"

#ifndef BATTLE_ASSETS_DIR
#error "BATTLE_ASSETS_DIR names the sample assets"
#endif
#ifndef BATTLE_SNAPSHOT_DIR
#error "BATTLE_SNAPSHOT_DIR names the snapshot folder in the build tree"
#endif

namespace battletest {

// The battle screen without a match: its map category built on an empty
// match, banner taps recorded.
class FixtureBattleScene : public BattleScene {
public:
    static FixtureBattleScene* create() {
        auto* scene = new FixtureBattleScene();
        scene->engine::Layer::init();
        // The loading sequence's sheet of marker frames.
        engine::SpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("GroundMarkers.plist");
        scene->initMapDataCategory();
        return engine::autoreleased(scene);
    }
    bool canTapUnitBanners() const override { return bannerTapsAllowed; }
    void unitBannerTapped(UnitBanner* banner) override { tappedBanners.push_back(banner); }

    // The ground markers of a kind, as tiles.
    std::vector<std::pair<int, int>> markedTiles(GroundMarkerType kind) const {
        std::vector<std::pair<int, int>> tiles;
        for (const engine::Sprite* m : getGroundMarkers(kind))
            tiles.emplace_back(m->getTag() / getMapHeight(), m->getTag() % getMapHeight());
        return tiles;
    }

    // A follow-up of the scene's own that counts its calls.
    void countFollowUp() { ++followUps; }
    int followUps = 0;

    std::vector<UnitBanner*> tappedBanners;
    bool bannerTapsAllowed = true;
};

// Unit kinds of the screen tests besides those of the rules' catalog
// (1 to 5 have sample unit files).
inline constexpr int kBannermen = 6;       // "UntGenBannermen"
inline constexpr int kNoUnitString = 7;    // no entry in the unit texts
inline constexpr int kPathString = 8;      // a unit string that is a path
inline constexpr int kNoUnitFile = 9;      // "Ghost": no "GhostInf.plist"
inline constexpr int kNoReadyFrames = 10;  // "Bare": idle north-east only
inline constexpr int kStandardBearer = 70;
inline constexpr int kNotInCatalog = 99;

// The battle screen on a small board: an 8 x 8 map on the sample assets,
// two hostile factions (1: the local player 10, red, nation 1; 2: player 20,
// blue, nation 3), the terrain node moved so the map shows in the window.
class BattleScreenTest : public ::testing::Test {
protected:
    explicit BattleScreenTest(float uiScale = 1.0f) : root_(scratch()), harness_(options(root_)) {
        java_.answer(javanames::kGameActivity, "getDeviceBasedUIScale", "()F", uiScale);
        java_.answer(javanames::kGameActivity, "shouldDeviceUseLowResUnits", "()Z", false);
        SidePlist::forgetAll();
        installCatalog();
        BattleAbilityFamily::registerAll();
        Faction a;
        a.factionId = 1;
        a.playerId = 10;
        a.isLocalPlayer = true;
        a.colour = {200, 40, 40};
        a.nation = 1;
        Faction b;
        b.factionId = 2;
        b.playerId = 20;
        b.colour = {40, 40, 200};
        b.nation = 3;
        scene_ = FixtureBattleScene::create();
        scene_->board().setFactions({a, b});
        scene_->board().setMapSize(8, 8);
        scene_->getTerrainNode()->setPosition({512, 600});
        engine::Scene* s = engine::Scene::create();
        s->addChild(engine::LayerColor::create({70, 100, 60, 255}), -1);  // ground, so snapshots show shadows
        s->addChild(scene_);
        harness_.runScene(s);
    }
    ~BattleScreenTest() override {
        resetProcessStateForTests();
        SidePlist::forgetAll();
        GameDataCatalog<UnitData>::clear();
        std::filesystem::remove_all(root_);
    }

    static engine::testing::HarnessOptions options(const std::string& root) {
        engine::testing::HarnessOptions o;
        o.assetRoots = {root, BATTLE_ASSETS_DIR};
        return o;
    }
    static std::string scratch() {
        const std::string root = ::testing::TempDir() + "vosk-battle-screen-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(root);
        write(root + "IDxUnits.plist", unitTexts());
        const std::string sample = BATTLE_ASSETS_DIR "/LegionaryInf.plist";
        for (const char* copy : {"UntGenBannermenInf.plist", "UntPlwBannermenInf.plist"})
            std::filesystem::copy_file(sample, root + copy, std::filesystem::copy_options::overwrite_existing);
        write(root + "BareInf.plist", plist("<key>SpriteSheets</key><array><string>SampleUnits.plist</string></array>"
                                            "<key>Animation</key><dict><key>Idle</key><dict>"
                                            "<key>FACING_NORTHEAST</key><array>"
                                            "<string>SampleUnit-Idle-NE-1.png</string></array></dict></dict>"));
        return root;
    }
    static std::string plist(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
    }
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string unitTexts() {
        std::string body;
        const std::pair<int, const char*> strings[] = {
            {kInfantry, "Legionary"},
            {kPolearm, "Pikeman"},
            {kSwarm, "Equite"},
            {kArcher, "Velite"},
            {kCavalry, "Painted"},
            {kBannermen, "UntGenBannermen"},
            {kPathString, "../Legionary"},
            {kNoUnitFile, "Ghost"},
            {kNoReadyFrames, "Bare"},
            {kStandardBearer, "Legionary"},
        };
        for (const auto& [id, s] : strings)
            body += "<key>" + std::to_string(id) + "</key><dict><key>UnitString</key><string>" + s + "</string></dict>";
        return plist(body);
    }
    static void installCatalog() {
        installUnitCatalog();
        auto& table = GameDataCatalog<UnitData>::table();
        for (const int id : {kBannermen, kNoUnitString, kPathString, kNoUnitFile, kNoReadyFrames, kStandardBearer}) {
            UnitData u;
            u.id = id;
            u.name = "Kind " + std::to_string(id);
            u.unitClass = UnitTypeInfantry;
            table.push_back(u);
        }
        std::sort(table.begin(), table.end());
    }

    FixtureBattleScene& scene() { return *scene_; }
    engine::testing::Harness& harness() { return harness_; }
    FakeJavaBackend& java() { return java_; }
    Faction* faction(int id) { return scene_->board().getFactionWithID(id); }

    // A unit on the board and on the map, with its banner; made by `make`
    // when given (a test's own kind of unit).
    BattleUnit* makeUnit(int kind, int factionId, int x, int y, UnitFacing facing = UnitFacingNorthEast,
                         float health = 10, float maxHealth = 10,
                         const std::function<BattleUnit*(BattleScene*, int, Faction*)>& make = {}) {
        BattleUnit* u = make ? make(scene_, kind, faction(factionId))
                             : dynamic_cast<BattleUnit*>(scene_->createUnit(kind, faction(factionId)));
        if (!u) return nullptr;
        u->initBanner();
        u->gameID = nextGameID_++;
        u->factionID = factionId;
        u->setTile(x, y);
        u->setFacingWithAnim(facing, UnitAnimIdle);
        u->movement = 4;
        u->range = 1;
        u->maxFormationSize = 3;
        u->maxHealth = maxHealth;
        u->setHealth(health);
        scene_->board().addUnit(u);
        u->markOccupancy();
        u->placeOnTile();
        return u;
    }
    // A formation of one unit per tile, in that order, on the map.
    BattleFormation* makeFormation(int kind, int factionId, std::initializer_list<std::pair<int, int>> tiles,
                                   UnitFacing facing = UnitFacingNorthEast) {
        auto* f = dynamic_cast<BattleFormation*>(scene_->createFormation(nextFormationID_++));
        scene_->addFormation(f);
        for (const auto& [x, y] : tiles) EXPECT_TRUE(f->addUnit(makeUnit(kind, factionId, x, y, facing)));
        return f;
    }

    // The texts of the labels floating on the terrain node.
    std::vector<std::string> floatingTexts() const {
        std::vector<std::string> texts;
        collectTexts(scene_->getTerrainNode(), texts);
        return texts;
    }
    static void collectTexts(const engine::Node* node, std::vector<std::string>& texts) {
        for (const engine::Node* child : node->getChildren()) {
            if (dynamic_cast<const UnitBanner*>(child)) continue;
            if (const auto* label = dynamic_cast<const engine::LabelTTF*>(child)) texts.push_back(label->getString());
            collectTexts(child, texts);
        }
    }

    // Checks the running scene against golden/<name>.png.
    void snapshot(const std::string& name) {
        EXPECT_TRUE(testsupport::GoldenPicture(BATTLE_GOLDEN_DIR, BATTLE_SNAPSHOT_DIR).check(harness_, name));
    }

private:
    std::string root_;
    FakeJavaBackend java_;
    engine::testing::Harness harness_;
    FixtureBattleScene* scene_ = nullptr;
    int nextGameID_ = 1;
    int nextFormationID_ = 1;
};

}  // namespace battletest
