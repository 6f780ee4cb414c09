#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ScreenDriver.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Scene.h"
#include "engine/TransitionScene.h"
#include "engine/testing/Harness.h"
#include "frontend/LoginExistingAccountScene.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"
#include "profile/AbilityData.h"
#include "profile/AdvisorsData.h"
#include "profile/AttachmentData.h"
#include "profile/BrigadeData.h"
#include "profile/BrigadeRank.h"
#include "profile/DivisionUnlockData.h"
#include "profile/IAPProduct.h"
#include "profile/MedalData.h"
#include "profile/PlayerLevelData.h"
#include "profile/TraitsData.h"
#include "profile/UnitData.h"
#include "profile/GameDataCatalog.h"
#include "profile/sidebar/LoginSequence.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"

#ifndef LOGIN_ASSETS_DIR
#error "LOGIN_ASSETS_DIR names the sample asset pack"
#endif

namespace logintest {

// An account scene that counts the times its text boxes come back.
class TestLoginScreen : public LoginSequence {
public:
    ENGINE_CREATE_FUNC(TestLoginScreen)
    void enableEditBoxes(engine::Ref*) override { ++enabled; }
    int enabled = 0;
};

inline RT::Hashtable byteKeyed(RT::nByte key, const RT::Object& value) {
    RT::Hashtable p;
    p.put(RT::KeyObject<RT::nByte>(key), value);
    return p;
}

// The patch list: {kind, data version} entries in order under 'f'.
inline RT::Hashtable patchList(const std::vector<std::pair<int, int>>& entries) {
    RT::Hashtable list;
    int k = 1;
    for (auto [kind, version] : entries) {
        RT::Hashtable e;
        e.put(RT::KeyObject<int>(1), RT::ValueObject<int>(kind));
        e.put(RT::KeyObject<int>(2), RT::ValueObject<int>(version));
        list.put(RT::KeyObject<int>(k++), RT::ValueObject<RT::Hashtable>(e));
    }
    return byteKeyed('f', RT::ValueObject<RT::Hashtable>(list));
}

// A catalog patch without records.
inline RT::Hashtable catalogReply(int version) {
    RT::Hashtable p = byteKeyed('f', RT::ValueObject<RT::Hashtable>(RT::Hashtable()));
    p.put(RT::KeyObject<RT::nByte>('g'), RT::ValueObject<int>(version));
    return p;
}

inline RT::Hashtable tutorialMatch(int matchId, bool skipMap) {
    RT::Hashtable p = byteKeyed('f', RT::ValueObject<int>(matchId));
    if (skipMap) p.put(RT::KeyObject<RT::nByte>('g'), RT::ValueObject<bool>(true));
    return p;
}

inline void writeWhole(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The player table of a stat reply: the name, the tutorial state and
// whether the campaign is completed.
inline RT::Hashtable statReply(int tutorialState, bool campaignCompleted = false, const char* name = "Aldric") {
    RT::Hashtable player;
    player.put(RT::KeyObject<int>(1), RT::ValueObject<RT::JString>(RT::JString(name)));
    player.put(RT::KeyObject<int>(11), RT::ValueObject<int>(campaignCompleted ? 1 : 0));
    player.put(RT::KeyObject<int>(22), RT::ValueObject<int>(tutorialState));
    return byteKeyed('f', RT::ValueObject<RT::Hashtable>(player));
}

// A usable answer of each account request but the stat request: empty
// lists, and a banner.
inline RT::Hashtable accountReply(unsigned char code) {
    const RT::ValueObject<RT::Hashtable> empty{RT::Hashtable()};
    if (code == OpCode::BannerRetrieve) return byteKeyed('f', RT::ValueObject<int>(1));
    if (code == OpCode::IAPGetPurchasableItems) return byteKeyed('g', empty);
    return byteKeyed('f', empty);
}

inline RT::Hashtable loginAnswer() {
    RT::Hashtable p = byteKeyed(102, RT::ValueObject<RT::JString>(RT::JString("sk-9")));
    p.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::JString>(RT::JString("4711")));
    return p;
}

// A headless engine on the sample assets with a login screen on stage, the
// start-up's hooks and a cache folder of its own; every singleton is
// dropped afterwards.
class LoginTest : public ::testing::Test, protected testsupport::ScreenDriver {
protected:
    explicit LoginTest(int frameCap = kFrameCap) : ScreenDriver(onAssets(LOGIN_ASSETS_DIR), frameCap) {
        java_.defineCipher();
        makeScratchFolder("vosk-login");
        startUpTheGame();
        freshLoginScene();
    }
    ~LoginTest() override { resetProcessStateForTests(); }

    // A new login scene on stage, as after a failed or a finished login.
    void freshLoginScene() {
        scene_ = engine::Scene::create();
        screen_ = TestLoginScreen::create();
        scene_->addChild(screen_, 0, LoginExistingAccountScene::kLayerTag);
        harness_.runScene(scene_);
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(screen_, text("Login", "CheckingForPatches"), true);
    }

    // Every catalog empty at version 0, as at program start; the cache files
    // stay.
    static void resetCatalogsInMemory() {
        GameDataCatalog<AbilityData>::clear();
        GameDataCatalog<AdvisorsData>::clear();
        GameDataCatalog<AttachmentData>::clear();
        GameDataCatalog<BrigadeData>::clear();
        GameDataCatalog<BrigadeRank>::clear();
        GameDataCatalog<DivisionUnlockData>::clear();
        GameDataCatalog<IAPProduct>::clear();
        GameDataCatalog<MedalData>::clear();
        GameDataCatalog<PlayerLevelData>::clear();
        GameDataCatalog<TraitsData>::clear();
        GameDataCatalog<UnitData>::clear();
    }

    static engine::SEL_CallFuncO patchListCallback() { return engine::callfuncO_selector(&LoginSequence::OnPatchList); }

    // A cache file of the catalog at that data version, without records.
    template <class Catalog>
    void writeCache(int version) {
        ASSERT_TRUE(Catalog::storeDataFromServer(catalogReply(version)));
        ASSERT_TRUE(Catalog::saveDataToFile());
        GameDataCatalog<Catalog>::clear();
    }

    static std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }
    static std::string format(const std::string& pattern, int a, int b) { return Localization::format(pattern, a, b); }

    bool busyAnimationShown() const {
        engine::Node* busy = busyLayer();
        engine::Node* animation = busy ? busy->getChildByTag(KVGlobals::kBusyAnimationTag) : nullptr;
        return animation && animation->isVisible();
    }
    int boxCount() const { return static_cast<int>(boxes().size()); }
    void tapButton1(MessageBox* box) { tapButton(box, 1); }

    engine::Scene* loginScene() const { return scene_; }
    TestLoginScreen* screen() const { return screen_; }
    const std::string& cacheFolder() const { return scratchFolder(); }

private:
    FakeJavaBackend java_;
    engine::Scene* scene_ = nullptr;
    TestLoginScreen* screen_ = nullptr;
};

}  // namespace logintest
