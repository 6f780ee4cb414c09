#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "NodeCentre.h"
#include "GoldenPicture.h"
#include "app/startup/GameScreenFactory.h"
#include "app/startup/ProcessReset.h"
#include "app/testing/FakeJavaBackend.h"
#include "app/JavaNames.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/testing/Harness.h"
#include "profile/sidebar/PlayerStatLayer.h"

#ifndef PROFILE_ASSETS_DIR
#error "PROFILE_ASSETS_DIR names the sample asset pack"
#endif
#ifndef SIDEBAR_SNAPSHOT_DIR
#error "SIDEBAR_SNAPSHOT_DIR names the folder for the sidebar's snapshots"
#endif

namespace sidebartest {

using testsupport::centre;

// A screen a button opens; it remembers which button made it and how big.
class FakeScreen : public engine::Layer {
public:
    static FakeScreen* create(int buttonId, const engine::Size& size) {
        auto* screen = new FakeScreen();
        screen->init();
        screen->buttonId = buttonId;
        screen->setContentSize(size);
        screen->autorelease();
        return screen;
    }
    int buttonId = 0;
};

// The main-menu scene as far as the sidebar uses it: one main layer beside
// the sidebar, swapped at once.
class FakeMainMenu : public engine::Scene {
public:
    ENGINE_CREATE_FUNC(FakeMainMenu)
    void transitionToMainLayer(engine::Node* layer) {
        if (mainLayer) removeChild(mainLayer, true);
        mainLayer = layer;
        addChild(layer, 0);
        ++transitions;
    }
    engine::Node* mainLayer = nullptr;
    int transitions = 0;
};

// Start-up's screens with the main menu and the sidebar's screens faked.
class FakeScreens : public GameScreenFactory {
public:
    // Each screen made is recorded in `made`.
    FakeScreens(std::vector<int>& made, std::vector<int> buttonIds) : made_(made), buttonIds_(std::move(buttonIds)) {}

    bool isMainMenuScene(engine::Node* node) override { return dynamic_cast<FakeMainMenu*>(node) != nullptr; }
    engine::Node* mainLayerOf(engine::Node* scene) override { return static_cast<FakeMainMenu*>(scene)->mainLayer; }
    void transitionToMainLayer(engine::Node* scene, engine::Node* layer) override {
        static_cast<FakeMainMenu*>(scene)->transitionToMainLayer(layer);
    }
    engine::Node* sidebarScreen(SidebarScreen screen, const engine::Size& screenSize,
                                const engine::Size& windowSize) override {
        const int id = buttonOf(screen);
        if (std::find(buttonIds_.begin(), buttonIds_.end(), id) == buttonIds_.end()) return nullptr;
        made_.push_back(id);
        return FakeScreen::create(id, id == PlayerStatLayer::PSLButtonCampaign ? windowSize : screenSize);
    }
    bool isSidebarScreen(SidebarScreen screen, engine::Node* layer) override {
        auto* fake = dynamic_cast<FakeScreen*>(layer);
        return fake && fake->buttonId == buttonOf(screen);
    }

    static int buttonOf(SidebarScreen screen) {
        switch (screen) {
            case SidebarScreen::Multiplayer: return PlayerStatLayer::PSLButtonMultiplayer;
            case SidebarScreen::Campaign: return PlayerStatLayer::PSLButtonCampaign;
            case SidebarScreen::Store: return PlayerStatLayer::PSLButtonStore;
            case SidebarScreen::CompanyStandard: return PlayerStatLayer::PSLButtonCompanyBanner;
            case SidebarScreen::Options: return PlayerStatLayer::PSLButtonOptions;
            case SidebarScreen::Codex: return PlayerStatLayer::PSLButtonCodex;
        }
        return PlayerStatLayer::PSLButtonNone;
    }

private:
    std::vector<int>& made_;
    std::vector<int> buttonIds_;
};

// A headless engine on the sample assets in a phone-sized window, the
// sidebar in a main-menu scene, and the Java side's sidebar calls recorded.
class SidebarTest : public ::testing::Test {
protected:
    // A phone by default: the list is taller than the window.
    explicit SidebarTest(engine::Size window = {800, 480})
        : kWidth(window.width), kHeight(window.height), harness_(options(window)) {
        for (const char* name : {"openFacebookPage", "openTwitterPage", "openThornvaleQXAinPlayStore",
                                 "openVorksInPlayStore", "showGooglePlayAchievements", "googlePlusSignIn"})
            java_.define(javanames::kGameActivity, name, "()V");
        for (const char* name : {"openURL", "openFeedbackEmail"})
            java_.define(javanames::kEngineActivity, name, "(Ljava/lang/String;)V");
        java_.answer(javanames::kGameActivity, "shouldWeShowGooglePlusLoginPrompt", "()Z", false);
        java_.answer(javanames::kGameActivity, "getVersionString", "()Ljava/lang/String;", std::string("2.4.1"));
        PlayerStatLayer::sharedLayer()->setCommanderName("Captain Ostrel");
    }
    ~SidebarTest() override { resetProcessStateForTests(); }

    static engine::testing::HarnessOptions options(engine::Size window) {
        engine::testing::HarnessOptions o;
        o.frameSize = window;
        o.designSize = window;
        o.assetRoots = {PROFILE_ASSETS_DIR};
        return o;
    }

    // Start-up's screens as far as the sidebar opens them: the fake scene,
    // and a fake screen for each of the buttons given; the others cannot be
    // made.
    void registerScreens(std::initializer_list<int> buttonIds) {
        ScreenFactory::install(std::make_unique<FakeScreens>(made, std::vector<int>(buttonIds)));
    }

    // A new main-menu scene with the sidebar in it, on stage, its glide over.
    FakeMainMenu* showMainMenu() {
        FakeMainMenu* scene = FakeMainMenu::create();
        PlayerStatLayer* sidebar = sidebarLayer();
        if (sidebar->getParent()) sidebar->removeFromParentAndCleanup(false);
        scene->addChild(sidebar, 1);
        harness_.runScene(scene);
        settle();
        return scene;
    }

    // Frames until the list rests.
    void settle(int maxFrames = 600) {
        for (int i = 0; i < maxFrames && sidebarLayer()->isScrolling(); ++i) harness_.step();
    }

    static PlayerStatLayer* sidebarLayer() { return PlayerStatLayer::sharedLayer(); }
    static engine::Sprite* button(int id) { return dynamic_cast<engine::Sprite*>(sidebarLayer()->getChildByTag(id)); }
    void tapButton(int id) {
        ASSERT_NE(button(id), nullptr) << id;
        harness_.tap(centre(button(id)));
        harness_.step();
    }
    static float topOf(engine::Node* node) {
        return node->getPositionY() +
               node->getContentSize().height * node->getScaleY() * (1 - node->getAnchorPoint().y);
    }

    // Checks the running scene against golden/<name>.png.
    void snapshot(const std::string& name) {
        EXPECT_TRUE(testsupport::GoldenPicture(SIDEBAR_GOLDEN_DIR, SIDEBAR_SNAPSHOT_DIR).check(harness_, name));
    }

    engine::testing::Harness& harness() { return harness_; }
    FakeJavaBackend& java() { return java_; }

    std::vector<int> made;
    const float kWidth;
    const float kHeight;

private:
    engine::testing::Harness harness_;
    FakeJavaBackend java_;
};

}  // namespace sidebartest
