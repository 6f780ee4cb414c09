// The main-menu host scene: the sidebar beside one screen, the grid of
// squares, the timed swap and the touches it holds, and a snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "ScreenDriver.h"
#include "GoldenPicture.h"
#include "app/JavaNames.h"
#include "app/MusicManager.h"
#include "app/startup/ProcessReset.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/Layer.h"
#include "engine/testing/Harness.h"
#include "frontend/MainMenuScene.h"
#include "profile/PlayerProfile.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"
#include "app/SettingsManager.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "ui/TouchCaptureLayerColor.h"

#ifndef FRONTEND_ASSETS_DIR
#error "FRONTEND_ASSETS_DIR names the sample asset pack"
#endif
#ifndef FRONTEND_SNAPSHOT_DIR
#error "FRONTEND_SNAPSHOT_DIR names the folder for snapshots"
#endif

namespace {

// Every test builds its scene around the one shared sidebar, with a fake Java side and a clock
// that moves when the test advances it. Drawing is off unless a derived fixture asks for it.
class MainMenuSceneTest : public ::testing::Test {
protected:
    static constexpr float kWidth = 800;
    static constexpr float kHeight = 480;

    // Software drawing is slow under the sanitizers: only the snapshot has it.
    explicit MainMenuSceneTest(bool draw = false)
        : harness_(testsupport::ScreenDriver::onAssets(FRONTEND_ASSETS_DIR, {kWidth, kHeight}, draw)) {
        // The signature "()V" means no arguments and no result, so these methods need no prepared
        // answer, unlike the two below, which return a boolean and a string.
        for (const char* name : {"openFacebookPage", "openTwitterPage", "openThornvaleQXAinPlayStore",
                                 "openVorksInPlayStore", "showGooglePlayAchievements", "googlePlusSignIn"})
            java_.define(javanames::kGameActivity, name, "()V");
        java_.answer(javanames::kGameActivity, "shouldWeShowGooglePlusLoginPrompt", "()Z", false);
        java_.answer(javanames::kGameActivity, "getVersionString", "()Ljava/lang/String;", std::string("2.4.1"));
        PlayerStatLayer::sharedLayer()->setCommanderName("Captain Ostrel");
    }
    // The sidebar, profile and settings are shared by the whole process and would carry over into
    // the next test. A destructor's body runs before the members are destroyed, so the harness and
    // the Java backend still exist during the reset.
    ~MainMenuSceneTest() override { resetProcessStateForTests(); }

    // A plain coloured layer stands in for a game screen, as wide as the space the sidebar leaves
    // free.
    static engine::LayerColor* screen(const engine::Color4B& color) {
        return engine::LayerColor::create(color, kWidth - sidebarWidth(), kHeight);
    }
    static float sidebarWidth() { return PlayerStatLayer::sharedLayer()->getContentSize().width; }

    // A main-menu scene on stage showing a first screen.
    MainMenuScene* showMainMenu(engine::Node* first) {
        MainMenuScene* scene = MainMenuScene::create();
        // The first screen is set before the scene runs. With no earlier screen to cover, it
        // appears without the timed swap.
        scene->transitionToMainLayer(first);
        harness_.runScene(scene);
        return scene;
    }

    static int visibleSquares(const MainMenuScene* scene) {
        const auto& squares = scene->getSquares();
        return static_cast<int>(
            std::count_if(squares.begin(), squares.end(), [](engine::Node* s) { return s->isVisible(); }));
    }

    engine::testing::Harness harness_;
    FakeJavaBackend java_;
};

TEST_F(MainMenuSceneTest, BuildsTheSidebarTheHiddenGridAndTheTutorialLayer) {
    MainMenuScene* scene = MainMenuScene::create();
    ASSERT_NE(scene, nullptr);
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    EXPECT_EQ(sidebar->getParent(), scene);
    EXPECT_EQ(sidebar->getZOrder(), MainMenuScene::kSidebarZOrder);
    EXPECT_EQ(scene->getMainLayer(), nullptr);
    EXPECT_EQ(scene->getTutorialLayer()->getZOrder(), MainMenuScene::kTutorialZOrder);

    TouchCaptureLayerColor* capture = scene->getCaptureLayer();
    EXPECT_FALSE(capture->isVisible());
    EXPECT_FALSE(capture->isTouchEnabled());
    EXPECT_EQ(capture->getHandlerPriority(), MainMenuScene::kCapturePriority);

    // A remainder of the screen width or height adds one more column or row.
    const float side = MainMenuScene::kSquareSide;
    // Rounding up keeps the whole area covered: a side of 100, for example, would need five rows
    // for a height of 480, the last one reaching below the screen.
    const int columns = static_cast<int>(std::ceil((kWidth - sidebarWidth()) / side));
    const int rows = static_cast<int>(std::ceil(kHeight / side));
    ASSERT_EQ(scene->getSquares().size(), static_cast<size_t>(columns * rows));
    EXPECT_EQ(visibleSquares(scene), 0);
    // The grid starts at the top left, beside the sidebar, and ends at the bottom right. As y
    // grows upward, the top row's upper edge is at the full height and each further row lies one
    // side lower.
    const engine::Rect first = scene->getSquares().front()->boundingBox();
    EXPECT_FLOAT_EQ(first.minX(), sidebarWidth());
    EXPECT_FLOAT_EQ(first.maxY(), kHeight);
    const engine::Rect last = scene->getSquares().back()->boundingBox();
    EXPECT_FLOAT_EQ(last.minX(), sidebarWidth() + (columns - 1) * side);
    EXPECT_FLOAT_EQ(last.maxY(), kHeight - (rows - 1) * side);
}

TEST_F(MainMenuSceneTest, FirstScreenShowsAtOnceBesideTheSidebar) {
    engine::LayerColor* first = screen({40, 60, 90, 255});
    MainMenuScene* scene = showMainMenu(first);
    EXPECT_EQ(scene->getMainLayer(), first);
    EXPECT_EQ(first->getParent(), scene);
    EXPECT_EQ(first->getZOrder(), MainMenuScene::kMainLayerZOrder);
    EXPECT_FLOAT_EQ(first->getPositionX(), sidebarWidth());
    EXPECT_FLOAT_EQ(first->getPositionY(), 0);
    // No time has been advanced, so a swap started by mistake would still show its capture layer
    // here.
    EXPECT_FALSE(scene->getCaptureLayer()->isVisible());
    EXPECT_TRUE(PlayerStatLayer::sharedLayer()->isTouchEnabled());
    EXPECT_EQ(visibleSquares(scene), 0);
    EXPECT_EQ(MusicManager::sharedInstance()->getCurrentBackgroundMusic(), MainMenuScene::kMusic);
}

TEST_F(MainMenuSceneTest, SwapCoversTheScreenChangesItHalfwayAndGivesTouchesBack) {
    engine::LayerColor* first = screen({40, 60, 90, 255});
    MainMenuScene* scene = showMainMenu(first);
    // The scene lets go of the old screen halfway through the swap. This reference keeps the
    // pointer valid for the parent check after that, and is released at the end.
    first->retain();
    engine::LayerColor* second = screen({90, 60, 40, 255});
    scene->transitionToMainLayer(second);

    // Touches are held from the call itself, before any frame runs, while the old screen is still
    // the main one.
    EXPECT_TRUE(scene->getCaptureLayer()->isVisible());
    EXPECT_TRUE(scene->getCaptureLayer()->isTouchEnabled());
    EXPECT_FALSE(PlayerStatLayer::sharedLayer()->isTouchEnabled());
    EXPECT_EQ(scene->getMainLayer(), first);

    // At 0.15 s all squares are up and the old screen is still beneath them, so the change itself
    // will not be seen.
    harness_.advance(0.15);
    EXPECT_EQ(visibleSquares(scene), static_cast<int>(scene->getSquares().size()));
    EXPECT_EQ(scene->getMainLayer(), first);

    // At 0.25 s the new screen is in place, but the squares have yet to clear, so the sidebar
    // stays without touches.
    harness_.advance(0.1);
    EXPECT_EQ(scene->getMainLayer(), second);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_FALSE(PlayerStatLayer::sharedLayer()->isTouchEnabled());

    // By 0.45 s the squares are gone, and only then are the touches given back.
    harness_.advance(0.2);
    EXPECT_EQ(visibleSquares(scene), 0);
    EXPECT_FALSE(scene->getCaptureLayer()->isVisible());
    EXPECT_FALSE(scene->getCaptureLayer()->isTouchEnabled());
    EXPECT_TRUE(PlayerStatLayer::sharedLayer()->isTouchEnabled());
    first->release();
}

TEST_F(MainMenuSceneTest, SecondSwapBeforeTheFirstStepShowsTheLatestScreen) {
    MainMenuScene* scene = showMainMenu(screen({40, 60, 90, 255}));
    engine::LayerColor* second = screen({90, 60, 40, 255});
    scene->transitionToMainLayer(second);
    // After 0.1 s the first swap has not yet changed the screen, so the third screen arrives while
    // the second is still waiting.
    harness_.advance(0.1);
    engine::LayerColor* third = screen({60, 90, 40, 255});
    scene->transitionToMainLayer(third);
    // Checking after every single step catches even one frame in which the scene has no main layer
    // or holds one that is detached.
    for (int i = 0; i < 40; ++i) {
        harness_.step();
        ASSERT_NE(scene->getMainLayer(), nullptr);
        ASSERT_EQ(scene->getMainLayer()->getParent(), scene);
    }
    EXPECT_EQ(scene->getMainLayer(), third);
    EXPECT_TRUE(PlayerStatLayer::sharedLayer()->isTouchEnabled());
}

// Looks at direct children only; a box nested deeper in the scene would not be counted.
int messageBoxes(const engine::Node* scene) {
    int count = 0;
    for (engine::Node* child : scene->getChildren())
        if (dynamic_cast<MessageBox*>(child)) ++count;
    return count;
}

TEST_F(MainMenuSceneTest, TutorialBoxesByStateUnlessTheCampaignIsCompleted) {
    struct Case {
        int state;
        bool completed;
        int boxes;
    };
    // State 700 brings two boxes, 300, 500 and 600 one each, and 0 and 100 none. A completed
    // campaign suppresses them, as the repeated 700 and 300 show.
    for (const Case c : {Case{300, false, 1}, Case{500, false, 1}, Case{600, false, 1}, Case{700, false, 2},
                         Case{100, false, 0}, Case{0, false, 0}, Case{700, true, 0}, Case{300, true, 0}}) {
        // The profile is filled in before the scene is shown, because the boxes are expected as
        // soon as it is on stage.
        PlayerProfile::sharedProfile().tutorialState = c.state;
        PlayerProfile::sharedProfile().setHasCompletedCampaign(c.completed ? 1 : 0);
        MainMenuScene* scene = showMainMenu(screen({40, 60, 90, 255}));
        EXPECT_EQ(messageBoxes(scene), c.boxes) << c.state << " " << c.completed;
        // Showing the boxes must not move the tutorial on by itself.
        EXPECT_EQ(PlayerProfile::sharedProfile().tutorialState, c.state);
    }
}

TEST_F(MainMenuSceneTest, EndOfTutorialStoresStateZeroAndResendsOnTimeOut) {
    struct Case {
        std::vector<short> answers;
        int state;
        bool busy;
        int boxes;
    };
    const int kCode = static_cast<int>(OpCode::TutorialSetState);
    // Code 1 stores state 0. Code -101 is the time-out: the request goes out again, and the 1 that
    // follows completes it. Code -100 keeps state 500 and leaves the busy layer up with a box,
    // while -7 keeps 500 and leaves neither.
    for (const Case& c : {Case{{1}, 0, false, 0}, Case{{-101, 1}, 0, false, 0}, Case{{-100}, 500, true, 1},
                          Case{{-7}, 500, false, 0}}) {
        ScriptedConnection& server = ScriptedConnection::install();
        java_.defineCipher();
        SettingsManager::sharedInstance()->setZKNSessionKey("sk-9");
        SettingsManager::sharedInstance()->setZKNUserId("12");
        size_t next = 0;
        server.answerWith(static_cast<unsigned char>(kCode), [&](const RT::OperationRequest&) {
            // Replies are taken in order and the last one repeats. With {-101, 1} the first
            // request gets -101 and the second 1; a third would get 1 again, so a needless resend
            // shows up in the sent count instead of reading past the list.
            return ScriptedConnection::Reply{c.answers[std::min(next++, c.answers.size() - 1)], {}};
        });
        PlayerProfile::sharedProfile().tutorialState = 500;
        PlayerProfile::sharedProfile().setHasCompletedCampaign(0);
        MainMenuScene* scene = showMainMenu(screen({40, 60, 90, 255}));
        // State 500 already puts up one box when the scene is shown, so the boxes are compared as
        // a difference.
        const int before = messageBoxes(scene);
        scene->endTutorial();
        EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(scene));
        // Each round lets the server library handle replies and then runs a frame. Twenty rounds
        // leave room for the resend after a time-out.
        for (int i = 0; i < 20; ++i) {
            ServerLib::getInstance()->update();
            harness_.step();
        }
        // One request per listed answer: two for the time-out case and one for the others, so
        // neither -100 nor -7 may cause a resend.
        EXPECT_EQ(server.sentCount(static_cast<unsigned char>(kCode)), c.answers.size()) << c.answers.front();
        EXPECT_EQ(PlayerProfile::sharedProfile().tutorialState, c.state) << c.answers.front();
        EXPECT_EQ(KVGlobals::isBusyLayerOfFirstSceneParentVisible(scene), c.busy) << c.answers.front();
        EXPECT_EQ(messageBoxes(scene) - before, c.boxes) << c.answers.front();
    }
}

class MainMenuSnapshot : public MainMenuSceneTest {
protected:
    // Passing true turns on the software drawing that the other tests do without.
    MainMenuSnapshot() : MainMenuSceneTest(true) {}
};

TEST_F(MainMenuSnapshot, MainMenu) {
    showMainMenu(screen({40, 60, 90, 255}));
    // A frame has to run with the scene on stage before there is a picture to compare.
    harness_.step();
    EXPECT_TRUE(testsupport::GoldenPicture(FRONTEND_GOLDEN_DIR, FRONTEND_SNAPSHOT_DIR).check(harness_, "main-menu"));
}

}  // namespace
