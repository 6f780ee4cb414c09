#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NodeCentre.h"
#include "GoldenPicture.h"
#include "app/startup/ProcessReset.h"
#include "app/testing/FakeJavaBackend.h"
#include "app/JavaNames.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/testing/Harness.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "profile/sidebar/SidebarScreens.h"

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

    // Start-up's registration: the scene and a factory for each of the
    // buttons given.
    void registerScreens(std::initializer_list<int> buttonIds) {
        SidebarScreens::setHost({
            [](engine::Node* parent) { return dynamic_cast<FakeMainMenu*>(parent) != nullptr; },
            [](engine::Node* parent) { return static_cast<FakeMainMenu*>(parent)->mainLayer; },
            [](engine::Node* parent, engine::Node* layer) {
                static_cast<FakeMainMenu*>(parent)->transitionToMainLayer(layer);
            },
        });
        for (int id : buttonIds)
            SidebarScreens::registerScreen(
                id, {[this, id](const engine::Size& screenSize, const engine::Size& windowSize) {
                         made.push_back(id);
                         return FakeScreen::create(id, id == PlayerStatLayer::PSLButtonCampaign ? windowSize
                                                                                                 : screenSize);
                     },
                     [id](engine::Node* layer) {
                         auto* screen = dynamic_cast<FakeScreen*>(layer);
                         return screen && screen->buttonId == id;
                     }});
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
    static engine::Sprite* button(int id) {
        return dynamic_cast<engine::Sprite*>(sidebarLayer()->getChildByTag(id));
    }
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
