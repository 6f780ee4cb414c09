// Touches on the sidebar: taps open the registered screens, drags and flings
// scroll and open nothing, prompts call the Java side, the back key asks
// before the game ends, and the tutorial lock swallows everything.
#include <gtest/gtest.h>

#include "SidebarTestSupport.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/StoreWrapper_JNI.h"
#include "app/startup/StartupHooks.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "frontend/LoginExistingAccountScene.h"
#include "profile/IAPProduct.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"

namespace {

using sidebartest::FakeMainMenu;
using testsupport::centre;
using sidebartest::FakeScreen;
using Ids = PlayerStatLayer::PSLButtonIDs;

class SidebarButtons : public sidebartest::SidebarTest {
protected:
    using SidebarTest::SidebarTest;
    // A message box is a direct child of the running scene, so one level is searched. Null means
    // that no box is showing, which several tests check for.
    MessageBox* messageBox() {
        for (engine::Node* child : harness().runningScene()->getChildren())
            if (auto* box = dynamic_cast<MessageBox*>(child)) return box;
        return nullptr;
    }
    std::string boxText() {
        MessageBox* box = messageBox();
        auto* label = box ? dynamic_cast<engine::LabelTTF*>(box->getContent()) : nullptr;
        return label ? label->getString() : "";
    }
    // Button 1 declines and button 2 accepts. The two frames after the tap let the box close, so a
    // test can look for its absence straight away. A failed ASSERT leaves only this helper, not
    // the calling test.
    void tapBoxButton(int n) {
        MessageBox* box = messageBox();
        ASSERT_NE(box, nullptr);
        engine::Node* b = n == 1 ? box->getButton1() : box->getButton2();
        harness().tap(centre(b));
        harness().step(2);
    }
    // Counts the recorded calls by prefix, so whatever follows the effect's name in the record
    // does not matter.
    std::size_t clicks() const {
        std::size_t n = 0;
        for (const std::string& call : engine::AudioEngine::sharedEngine()->calls())
            if (call.starts_with("playEffect BRFD_SFX_Click_Select")) ++n;
        return n;
    }
    // The banner button moves with the list, so its top edge serves as the measure of how far the
    // list has scrolled.
    float bannerTop() { return topOf(button(Ids::PSLButtonCompanyBanner)); }
};

TEST_F(SidebarButtons, ATapOpensTheScreenOnceAndOutlinesItsButton) {
    registerScreens({Ids::PSLButtonMultiplayer, Ids::PSLButtonCampaign, Ids::PSLButtonOptions});
    FakeMainMenu* scene = showMainMenu();

    // Pressed image and click at once; the screen only when the finger lifts.
    const int touch = harness().touchDown(centre(button(Ids::PSLButtonMultiplayer)));
    EXPECT_EQ(button(Ids::PSLButtonMultiplayer)->getImageName(), "Sidebar-Multiplayer-Selected.png");
    EXPECT_EQ(clicks(), 1u);
    EXPECT_TRUE(made.empty());
    harness().touchUp(touch, centre(button(Ids::PSLButtonMultiplayer)));
    EXPECT_EQ(button(Ids::PSLButtonMultiplayer)->getImageName(), "Sidebar-Multiplayer-Unselected.png");
    ASSERT_EQ(made, (std::vector<int>{Ids::PSLButtonMultiplayer}));
    auto* screen = dynamic_cast<FakeScreen*>(scene->mainLayer);
    ASSERT_NE(screen, nullptr);
    // The match list leaves 200 points of the width to the sidebar.
    EXPECT_EQ(screen->getContentSize(), engine::Size(kWidth - 200, kHeight));  // beside the sidebar
    EXPECT_EQ(sidebarLayer()->getSelectedButton(), Ids::PSLButtonMultiplayer);
    EXPECT_NE(button(Ids::PSLButtonMultiplayer)->getChildByTag(PlayerStatLayer::kSelectedOutlineTag), nullptr);
    settle();

    // The match list is showing already: nothing new, the outline stays.
    tapButton(Ids::PSLButtonMultiplayer);
    settle();
    EXPECT_EQ(made.size(), 1u);
    // The count of transitions is checked beside the screens made, so neither a second screen nor
    // a second transition to the first can pass.
    EXPECT_EQ(scene->transitions, 1);
    EXPECT_NE(button(Ids::PSLButtonMultiplayer)->getChildByTag(PlayerStatLayer::kSelectedOutlineTag), nullptr);

    // The campaign map takes the whole window.
    tapButton(Ids::PSLButtonCampaign);
    settle();
    EXPECT_EQ(made.back(), Ids::PSLButtonCampaign);
    EXPECT_EQ(scene->mainLayer->getContentSize(), engine::Size(kWidth, kHeight));
    // The outline belongs to one button at a time: opening the campaign takes it off the previous
    // one.
    EXPECT_EQ(button(Ids::PSLButtonMultiplayer)->getChildByTag(PlayerStatLayer::kSelectedOutlineTag), nullptr);
    EXPECT_EQ(sidebarLayer()->getSelectedButton(), Ids::PSLButtonCampaign);
}

TEST_F(SidebarButtons, AScreenNotBuiltYetOnlyLogs) {
    // Nothing registered at all.
    showMainMenu();
    tapButton(Ids::PSLButtonStore);
    // The log names the button by its id, which is 27 for the store.
    EXPECT_TRUE(harness().logContains("button 27: no main-menu scene is registered"));

    // The scene is, the codex cannot be made.
    registerScreens({Ids::PSLButtonStore});
    // Now that a main-menu scene is registered, the tap gets one stage further and fails because
    // the codex has no screen of its own.
    settle();
    tapButton(Ids::PSLButtonCodex);
    EXPECT_TRUE(harness().logContains("button 25: its screen could not be made"));
    EXPECT_TRUE(made.empty());
    // The selection changes only when a screen was made, so both failed taps leave it at none.
    EXPECT_EQ(sidebarLayer()->getSelectedButton(), Ids::PSLButtonNone);
}

TEST_F(SidebarButtons, OutsideAMainMenuSceneScreenButtonsDoNothing) {
    registerScreens({Ids::PSLButtonStore});
    // The store's screen is registered, so only the kind of scene can stop it: the sidebar hangs
    // in a plain Scene instead of the main menu.
    engine::Scene* plain = engine::Scene::create();
    plain->addChild(sidebarLayer(), 1);
    harness().runScene(plain);
    settle();
    tapButton(Ids::PSLButtonStore);
    EXPECT_TRUE(made.empty());
}

TEST_F(SidebarButtons, ADragScrollsAndOpensNothingAndAFlingCoasts) {
    registerScreens({Ids::PSLButtonStore});
    showMainMenu();
    const float top = bannerTop();
    const engine::Point from = centre(button(Ids::PSLButtonStore));
    const int touch = harness().touchDown(from);
    EXPECT_EQ(clicks(), 1u);
    // A frame between the moves gives each its own moment, which the speed of the fling depends
    // on.
    harness().step();
    harness().touchMove(touch, from + engine::Point(0, 20));
    harness().step();
    // The offset is measured from the touch-down point, so this second move adds 10 to the first
    // 20. The list has followed the finger by 30, and the last 10 become the speed of the fling.
    harness().touchMove(touch, from + engine::Point(0, 30));
    // The pressed image goes as soon as the finger moves.
    EXPECT_EQ(button(Ids::PSLButtonStore)->getImageName(), "Sidebar-Store-Unselected.png");
    EXPECT_FLOAT_EQ(bannerTop(), top + 30);
    harness().touchUp(touch, from + engine::Point(0, 30));
    EXPECT_TRUE(made.empty());

    // Free flight: the last move's 10 points a tick, shrinking by 0.9.
    ASSERT_TRUE(sidebarLayer()->isScrolling());
    harness().step();
    // The speed shrinks before it is applied: 10 becomes 9 in the first frame and 8.1 in the
    // second, 47.1 above the start in all.
    EXPECT_NEAR(bannerTop(), top + 30 + 9, 1e-3);
    harness().step();
    EXPECT_NEAR(bannerTop(), top + 30 + 9 + 8.1, 1e-3);

    // A touch while it moves stops it and opens nothing, even on a button.
    const float stoppedAt = bannerTop();
    // The click count stays at the 1 from the first press, so the stopping touch never reaches the
    // button under it.
    harness().tap(centre(button(Ids::PSLButtonStore)));
    EXPECT_FLOAT_EQ(bannerTop(), stoppedAt);
    EXPECT_EQ(clicks(), 1u);
    EXPECT_TRUE(made.empty());
}

TEST_F(SidebarButtons, AFingerThatRestsBeforeLiftingThrowsNothing) {
    showMainMenu();
    const float top = bannerTop();
    const engine::Point from = centre(button(Ids::PSLButtonStore));
    const int touch = harness().touchDown(from);
    harness().step();
    harness().touchMove(touch, from + engine::Point(0, 15));
    // The move is too old by the time the finger lifts, so its 15 points are not turned into a
    // speed and the list stays where it was dragged.
    harness().step(4);  // 66 ms: more than 50000 ticks
    harness().touchUp(touch, from + engine::Point(0, 15));
    settle();
    EXPECT_FLOAT_EQ(bannerTop(), top + 15);
}

TEST_F(SidebarButtons, PulledBelowItsHomeLineTheListSpringsBack) {
    showMainMenu();
    const engine::Point from = centre(button(Ids::PSLButtonStore));
    harness().drag(from, from - engine::Point(0, 80), 4, 1);
    EXPECT_LT(bannerTop(), kHeight - 20);
    settle();
    EXPECT_FALSE(sidebarLayer()->isScrolling());
    EXPECT_NEAR(bannerTop(), kHeight - 20, 1.0);

    // Pushed up until its bottom clears the window's, it comes back down.
    harness().drag(from, from + engine::Point(0, 400), 8, 1);
    settle();
    // Starts at the window height so that a missing button fails the check below. The Google Play
    // button is the last in the list, and its position is its top edge, so its height is
    // subtracted to get the bottom.
    float bottom = kHeight;
    for (engine::Node* child : sidebarLayer()->getChildren())
        if (child->getTag() == Ids::PSLButtonGooglePlay)
            bottom = child->getPositionY() - child->getContentSize().height;
    // At the other end the list rests with its last button 10 points above the window's bottom
    // edge.
    EXPECT_NEAR(bottom, 10, 1.0);
}

// One prompt: the button that opens it, the localization key of its text and the Java method that
// accepting it calls.
struct PromptCase {
    int button;
    const char* key;
    const char* javaMethod;
};

// A window tall enough for every button.
class SidebarPrompts : public SidebarButtons {
protected:
    SidebarPrompts() : SidebarButtons(engine::Size(1024, 900)) {}
};

TEST_F(SidebarPrompts, PromptsCallTheJavaSideOnlyOnYes) {
    const PromptCase cases[] = {
        {Ids::PSLButtonForum, "BrowserPrompt", "openURL"},
        {Ids::PSLButtonFacebook, "BrowserPrompt", "openFacebookPage"},  // no Facebook app
        {Ids::PSLButtonTwitter, "BrowserPrompt", "openTwitterPage"},
        {Ids::PSLButtonFeedback, "FeedbackPrompt", "openFeedbackEmail"},
        {Ids::PSLButtonQXA, "GooglePlayPrompt", "openThornvaleQXAinPlayStore"},
        {Ids::PSLButtonVorks, "GooglePlayPrompt", "openVorksInPlayStore"},
    };
    showMainMenu();
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.button);
        tapButton(c.button);
        ASSERT_NE(messageBox(), nullptr);
        EXPECT_EQ(boxText(), Localization()("PlayerStat", c.key, nullptr));
        // Each prompt is declined first and accepted the second time. Seeing 0 calls and then 1
        // shows that the call comes from the yes button and not from opening the box.
        tapBoxButton(1);  // no / cancel
        EXPECT_EQ(messageBox(), nullptr);
        EXPECT_EQ(java().callCount(c.javaMethod), 0);
        settle();
        tapButton(c.button);
        tapBoxButton(2);
        EXPECT_EQ(java().callCount(c.javaMethod), 1);
        settle();
    }
    // The feedback mail carries the version.
    for (const FakeJavaBackend::Call& call : java().calls())
        if (call.name == "openFeedbackEmail") {
            EXPECT_EQ(std::get<std::string>(call.args.at(0)), "2.4.1");
        }

    // With the apps installed, their own prompts.
    java().answer(javanames::kGameActivity, "isFacebookInstalled", "()Z", true);
    java().answer(javanames::kGameActivity, "isTwitterInstalled", "()Z", true);
    tapButton(Ids::PSLButtonFacebook);
    EXPECT_EQ(boxText(), Localization()("PlayerStat", "FacebookPrompt", nullptr));
    tapBoxButton(1);
    settle();
    tapButton(Ids::PSLButtonTwitter);
    EXPECT_EQ(boxText(), Localization()("PlayerStat", "TwitterPrompt", nullptr));
    tapBoxButton(1);
    settle();

    // The achievements open at once, with no box to answer first.
    tapButton(Ids::PSLButtonGooglePlay);
    EXPECT_TRUE(harness().logContains("GAMECENTER"));
    EXPECT_EQ(java().callCount("showGooglePlayAchievements"), 1);
}

TEST_F(SidebarButtons, LogOutForgetsThePasswordAndThePricesAndReturnsToLogin) {
    StartupHooks::install();
    java().defineCipher();
    SettingsManager::sharedInstance()->setZKNPass("hunter2");
    IAPProduct::getProductList().emplace_back("vosk.silver", "Silver", 1, 2, 1, 1, 0, 0, 0);
    StoreWrapper_JNI::initIAPPricesFromJava({{"vosk.silver", "$0.99"}});
    // Without fetched prices beforehand, the check after the logout would pass without proving
    // anything.
    ASSERT_TRUE(StoreWrapper_JNI::arePricesFetched());
    showMainMenu();
    tapButton(Ids::PSLButtonLogOut);
    EXPECT_EQ(boxText(), Localization()("PlayerStat", "LogOutPrompt", nullptr));
    tapBoxButton(2);
    EXPECT_EQ(SettingsManager::sharedInstance()->ZKNPass(), "");
    EXPECT_FALSE(StoreWrapper_JNI::arePricesFetched());
    // The login scene becomes the running one on the next frame, so the stored data can be checked
    // before this step but the scene only after it.
    harness().step();
    EXPECT_NE(dynamic_cast<LoginExistingAccountScene*>(
                  harness().runningScene()->getChildByTag(LoginExistingAccountScene::kLayerTag)),
              nullptr);
}

TEST_F(SidebarButtons, TheBackKeyAsksBeforeTheGameEnds) {
    showMainMenu();
    // Never handled by the sidebar, so handlers behind it hear it too.
    harness().backKey();
    ASSERT_NE(messageBox(), nullptr);
    EXPECT_EQ(boxText(), Localization()("PlayerStat", "ExitPrompt", nullptr));
    // The box takes the next one: its cancel button.
    EXPECT_TRUE(harness().backKey());
    harness().step(2);
    EXPECT_EQ(messageBox(), nullptr);

    // The second box is accepted this time, and only that ends the director.
    harness().backKey();
    tapBoxButton(2);
    EXPECT_TRUE(harness().director().hasEnded());
}

TEST_F(SidebarButtons, TheBackKeyOutsideTheRunningSceneShowsNothing) {
    engine::Scene* below = FakeMainMenu::create();
    below->addChild(sidebarLayer());
    harness().runScene(engine::Scene::create());
    // Called directly, because the sidebar's scene is not the running one. A box must not be put
    // over whatever scene is showing instead.
    sidebarLayer()->keyBackClicked();
    harness().step();
    EXPECT_EQ(messageBox(), nullptr);
}

TEST_F(SidebarButtons, InTutorialState300TheSidebarIsLocked) {
    registerScreens({Ids::PSLButtonStore});
    showMainMenu();
    sidebarLayer()->tutorialState = 300;
    // The lock follows tutorialState only when this is called, so the state is set first, both
    // here and when the lock is taken off below.
    sidebarLayer()->checkTutorialDisableInput();
    sidebarLayer()->checkTutorialDisableInput();  // one lock, not two
    ASSERT_TRUE(sidebarLayer()->isTutorialLocked());
    int locks = 0;
    // The lock is a LayerColor among the sidebar's children, which makes a second one easy to
    // count.
    for (engine::Node* child : sidebarLayer()->getChildren())
        if (dynamic_cast<engine::LayerColor*>(child)) ++locks;
    EXPECT_EQ(locks, 1);
    tapButton(Ids::PSLButtonStore);
    // Not even the press is heard: the touch is swallowed before it reaches a button.
    EXPECT_EQ(clicks(), 0u);
    EXPECT_TRUE(made.empty());

    // Leaving state 300 and checking again removes the lock, and the same tap that did nothing
    // before now opens the store.
    sidebarLayer()->tutorialState = 0;
    sidebarLayer()->checkTutorialDisableInput();
    EXPECT_FALSE(sidebarLayer()->isTutorialLocked());
    tapButton(Ids::PSLButtonStore);
    EXPECT_EQ(made, (std::vector<int>{Ids::PSLButtonStore}));
}

}  // namespace
