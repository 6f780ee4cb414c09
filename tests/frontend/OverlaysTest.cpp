// The main-menu tutorial overlay and the news overlay, which nothing opens
// yet: driven as a parent would, on the harness's manual clock.
#include <gtest/gtest.h>

#include "app/Localization.h"
#include "app/startup/ProcessReset.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/NodeRGBA.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/testing/Harness.h"
#include "frontend/MainMenuScene.h"
#include "frontend/MainMenuTutorialLayer.h"
#include "frontend/NewsLayer.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

class OverlaysTest : public ::testing::Test {
protected:
    OverlaysTest() : harness_(options()) {}
    ~OverlaysTest() override { resetProcessStateForTests(); }
    static engine::testing::HarnessOptions options() {
        engine::testing::HarnessOptions o;
        o.frameSize = {800, 480};
        o.designSize = {800, 480};
        o.assetRoots = {FRONTEND_ASSETS_DIR};
        return o;
    }
    MainMenuTutorialLayer* showTutorial() {
        MainMenuScene* scene = MainMenuScene::create();
        scene->transitionToMainLayer(engine::LayerColor::create({40, 60, 90, 255}, 600, 480));
        harness_.runScene(scene);
        harness_.step();
        MainMenuTutorialLayer* tutorial = MainMenuTutorialLayer::create();
        scene->addChild(tutorial, 200);
        return tutorial;
    }
    // One tap on the touch catcher and the page fades.
    void advance(MainMenuTutorialLayer* tutorial) {
        tutorial->advance();
        harness_.advance(0.45);
    }
    static engine::Node* sidebarButton(int tag) { return PlayerStatLayer::sharedLayer()->getChildByTag(tag); }

    engine::testing::Harness harness_;
    FakeJavaBackend java_;
};

TEST_F(OverlaysTest, TutorialPointsAtTheCampaignAndWaitsForItsParent) {
    MainMenuTutorialLayer* tutorial = showTutorial();
    EXPECT_EQ(tutorial->getStep(), 0);
    // Entering runs the hall handler: the pointer sits on the campaign button.
    EXPECT_EQ(tutorial->getPointer()->getParent(), sidebarButton(PlayerStatLayer::PSLButtonCampaign));
    EXPECT_TRUE(tutorial->getPointer()->isVisible());
    EXPECT_EQ(tutorial->getTapLabel()->getString(), Localization()("MainMenuTutorial", "TapToContinue", nullptr));
    EXPECT_EQ(tutorial->getTouchCatcher()->getHandlerPriority(), MainMenuTutorialLayer::kCatcherPriority);

    // Taps before a parent moves the step on do nothing.
    advance(tutorial);
    EXPECT_EQ(tutorial->getStep(), 0);
    engine::NotificationCenter::getInstance()->postNotification(MainMenuTutorialLayer::kSlidingIntoView);
    EXPECT_TRUE(tutorial->getTouchCatcher()->isTouchEnabled());
    engine::NotificationCenter::getInstance()->postNotification(MainMenuTutorialLayer::kSlidingOutOfView);
    EXPECT_FALSE(tutorial->getTouchCatcher()->isTouchEnabled());
}

TEST_F(OverlaysTest, TutorialStepsThroughThePagesAndDropsGroupsOnMissingButtons) {
    MainMenuTutorialLayer* tutorial = showTutorial();
    tutorial->setStep(2);
    struct Step {
        int stepAfter;
        bool frameA;
        engine::Node* frameBParent;
    };
    engine::Node* banner = sidebarButton(PlayerStatLayer::PSLButtonCompanyBanner);
    // 101 is no sidebar button: frame A goes at step 2 for good; 23 is none
    // either: frame B goes at step 4.
    const Step steps[] = {{3, false, nullptr}, {4, false, banner},  {5, false, nullptr},
                          {6, false, nullptr}, {7, false, nullptr}, {8, false, nullptr}};
    for (const Step& s : steps) {
        advance(tutorial);
        EXPECT_EQ(tutorial->getStep(), s.stepAfter);
        EXPECT_FALSE(tutorial->isTransitioning()) << s.stepAfter;
        EXPECT_EQ(tutorial->getFrameGroup(0) != nullptr, s.frameA) << s.stepAfter;
        engine::Node* b = tutorial->getFrameGroup(1);
        if (s.frameBParent) {
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->getParent(), s.frameBParent);
            EXPECT_TRUE(b->isVisible());
        } else if (s.stepAfter >= 5) {
            EXPECT_EQ(b, nullptr) << s.stepAfter;
        }
        EXPECT_EQ(tutorial->getPage()->getOpacity(), 255) << s.stepAfter;
    }
    EXPECT_EQ(tutorial->getPointer()->getParent(), sidebarButton(PlayerStatLayer::PSLButtonCodex));
    EXPECT_FALSE(tutorial->getTapLabel()->isVisible());
    EXPECT_EQ(tutorial->getPage()->getTexture(),
              engine::TextureCache::sharedTextureCache()->addImage("Tut_PostBattleHallMenu7.png"));

    // Step 8: the pointer moves onto the sidebar and every later tap is ignored.
    advance(tutorial);
    EXPECT_EQ(tutorial->getPointer()->getParent(), PlayerStatLayer::sharedLayer());
    EXPECT_TRUE(tutorial->isTransitioning());
    EXPECT_EQ(tutorial->getPage()->getOpacity(), 0);
    advance(tutorial);
    EXPECT_EQ(tutorial->getStep(), 8);

    // The overlay takes its pointer along when it goes.
    engine::Node* pointer = tutorial->getPointer();
    pointer->retain();
    tutorial->removeFromParentAndCleanup(true);
    harness_.step();
    EXPECT_EQ(pointer->getParent(), nullptr);
    pointer->release();
}

TEST_F(OverlaysTest, NewsDropsItsBusyLayerOnTheNextFrameAndCloses) {
    engine::Scene* scene = NewsLayer::sceneWithURL("https://example.com/news", {400, 240}, {600, 400});
    harness_.runScene(scene);
    auto* news = static_cast<NewsLayer*>(scene->getChildByTag(NewsLayer::kSceneLayerTag));
    ASSERT_NE(news, nullptr);
    EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(scene));
    harness_.step(2);
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(scene));
    EXPECT_TRUE(news->hasWebView());
    // The close button sits in the window's top-right corner.
    harness_.tap({790, 470});
    harness_.step();
    EXPECT_EQ(scene->getChildByTag(NewsLayer::kSceneLayerTag), nullptr);
}

}  // namespace
