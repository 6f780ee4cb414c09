/*
 * Drives the application shell through its native entry points, over a faked Java side and a
 * headless engine, and reads back the view, the first screen, the profile's scene target, the
 * audio state and the log. A case sets its Java answers and stored settings first, because launch
 * reads them while it creates the application and runs a frame. Tests that launch once per row
 * delete the application and clear the view in between, so that each row starts as on a first
 * surface.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "AppTestSupport.h"
#include "app/JavaNames.h"
#include "app/startup/NativeEntry.h"
#include "battle/BattleAblBombard.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/LoginSplashScene.h"
#include "ui/ClippingLayer.h"

namespace {

using javanames::kGameActivity;

// The fake Java side is a member of this class, so it is destroyed before the base destructor
// resets the process state.
class GameApplicationTest : public AppTest {
protected:
    GameApplicationTest() {
        // The harness gives the director a view; the native init must find
        // none, as on a device's first surface.
        harness().director().setOpenGLView(nullptr);
        harness().view().reset();
    }

    // An empty optional removes the method from the fake, which stands for a Java side that lacks
    // it; that differs from a method answering an unusable number such as NaN.
    void setScale(std::optional<float> scale) {
        if (scale) java_.answer(kGameActivity, "getDeviceBasedDesignResolutionScale", "()F", *scale);
        else java_.remove(kGameActivity, "getDeviceBasedDesignResolutionScale", "()F");
    }

    void setLaunchOptions(JavaValue options) {
        java_.answer(kGameActivity, "getLaunchOptions", "()[I", std::move(options));
    }

    // The native init and the first frame, so the first scene is running.
    void launch(int width, int height) {
        NativeEntry::rendererInit(width, height);
        harness().step();
    }

    GameApplication* app() { return static_cast<GameApplication*>(ApplicationBase::sharedApplication()); }
    // Null when no scene is running or the scene has no child tagged 100, so callers can tell a
    // failed launch from a wrong screen.
    engine::Node* firstScreen() {
        auto* scene = harness().runningScene();
        return scene ? scene->getChildByTag(100) : nullptr;
    }

    FakeJavaBackend java_;
};

TEST(GameApplicationMultiplier, SinglePrecisionRoundsUpToHundredths) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float scale;
        float expected;
    };
    // The rows depend on float arithmetic. 1.2f times 100 comes out just above 120 in single
    // precision and rounds up to 121, hence 1.21, while 1.33f times 100 lands on exactly 133 and
    // stays 1.33. In double precision the second product would lie above 133 as well and give
    // 1.34.
    const Case cases[] = {
        {1.0f, 1.0f},
        {1.2f, 1.21f},
        {1.25f, 1.25f},
        {1.33f, 1.33f},
        {1.5f, 1.5f},
        {2.0f, 2.0f},
        {0.75f, 0.75f},
        // Not a usable scale: counts as missing.
        {nan, 1.0f},
        {inf, 1.0f},
        {-inf, 1.0f},
        {0.0f, 1.0f},
        {-1.2f, 1.0f},
        // Finite, but a hundred times it is not.
        {std::numeric_limits<float>::max(), 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(GameApplication::multiplierForScale(c.scale), c.expected) << c.scale;
    }
}

TEST_F(GameApplicationTest, SurfacesAndScalesGiveTheDesignResolution) {
    struct Case {
        int width, height;
        std::optional<float> scale;  // nothing: the Java method is missing
        engine::Size frame;
        engine::Size design;
        float multiplier;
        const char* branch;
    };
    // The frame has the longer side first, so 800 x 1280 becomes 1280 x 800, and a square takes
    // the height branch. The design size is the frame divided by the multiplier: 2560 x 1600 at 2
    // gives 1280 x 800, and 1280 at 1.21 gives about 1057.85. A missing scale and a NaN both end
    // at 1.
    const Case cases[] = {
        {1280, 800, std::nullopt, {1280, 800}, {1280, 800}, 1.0f, "Width is Larger"},
        {1280, 800, 1.0f, {1280, 800}, {1280, 800}, 1.0f, "Width is Larger"},
        {800, 1280, 1.0f, {1280, 800}, {1280, 800}, 1.0f, "Height is Larger"},
        {1000, 1000, 1.0f, {1000, 1000}, {1000, 1000}, 1.0f, "Height is Larger"},
        {2560, 1600, 2.0f, {2560, 1600}, {1280, 800}, 2.0f, "Width is Larger"},
        {1280, 800, 1.2f, {1280, 800}, {1280 / 1.21f, 800 / 1.21f}, 1.21f, "Width is Larger"},
        {1280, 800, 1.33f, {1280, 800}, {1280 / 1.33f, 800 / 1.33f}, 1.33f, "Width is Larger"},
        {1280, 800, std::numeric_limits<float>::quiet_NaN(), {1280, 800}, {1280, 800}, 1.0f, "Width is Larger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " scale " +
                     (c.scale ? std::to_string(*c.scale) : "missing"));
        setScale(c.scale);
        // Cleared for each row, or the branch text of an earlier launch would satisfy the log
        // check below.
        harness().clearLog();
        launch(c.width, c.height);

        auto* view = harness().director().getOpenGLView();
        ASSERT_EQ(view, engine::GLView::sharedOpenGLView());
        EXPECT_EQ(view->getFrameSize(), c.frame);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, c.design.width);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, c.design.height);
        EXPECT_EQ(view->getResolutionPolicy(), engine::kResolutionNoBorder);
        EXPECT_FLOAT_EQ(view->getScaleX(), c.multiplier);  // nothing is cut off
        EXPECT_FLOAT_EQ(GameApplication::resolutionMultiplier, c.multiplier);
        EXPECT_FLOAT_EQ(ClippingLayer::getResolutionMultiplier(), c.multiplier);
        EXPECT_TRUE(harness().logContains(c.branch));
        // The surface keeps the size as it was passed in: the 800 x 1280 row expects a surface
        // width of 800 although its frame is 1280 wide.
        EXPECT_EQ(app()->surfaceWidth(), c.width);
        EXPECT_EQ(app()->surfaceHeight(), c.height);
        EXPECT_EQ(app()->deviceOrientation(), 3);

        // Ready for the next case, as if on a new device.
        delete app();
        // Deleting the application is not enough: the director would still hold the last row's
        // view, and the next native init must find none.
        harness().director().setOpenGLView(nullptr);
        harness().view().reset();
    }
}

TEST_F(GameApplicationTest, LaunchLogsTheSizesAndSetsTheFrameRate) {
    setScale(1.2f);
    // Switched on beforehand, so that the later check for false shows that the launch switched it
    // off.
    harness().director().setDisplayStats(true);
    launch(1280, 800);
    // One search over the joined lines checks their order as well as their values. The new width
    // is 1280 / 1.21 held in a float, which is where the last printed digits come from.
    EXPECT_NE(harness().logText().find("Original WIDTH\nGameApplication: 1280\nGameApplication: Original HEIGHT\n"
                                       "GameApplication: 800\nGameApplication: Resolution Multiplier\n"
                                       "GameApplication: 1.210000\nGameApplication: New WIDTH\n"
                                       "GameApplication: 1057.851196\n"),
              std::string::npos)
        << harness().logText();
    EXPECT_DOUBLE_EQ(harness().director().getAnimationInterval(), 1.0 / 60);
    EXPECT_FALSE(harness().director().isDisplayStats());
    // The settings store came first and wrote its version.
    EXPECT_NE(dynamic_cast<LoginSplashScene*>(firstScreen()), nullptr);
    EXPECT_TRUE(engine::UserDefault::getInstance()->hasKey(SettingsManager::kLocalSettingsVersion));
    // The abilities a battle loads are the screen's presenting classes.
    EXPECT_NE(dynamic_cast<BattleAblBombard*>(Ability::createWithTemplate("AblBombard")), nullptr);
    // No expectation follows; after a launch this call only has to return.
    NativeEntry::updateNetwork();
}

TEST_F(GameApplicationTest, ASecondNativeInitChangesNothing) {
    launch(1280, 800);
    GameApplication* first = app();
    engine::Scene* scene = harness().runningScene();
    // The size differs from the first one, so a second init that took effect would show in the
    // frame size checked below.
    NativeEntry::rendererInit(600, 400);
    // A scene change shows only once a frame has run, so without this step the scene comparison
    // could not notice one.
    harness().step();
    EXPECT_EQ(app(), first);
    EXPECT_EQ(harness().runningScene(), scene);
    EXPECT_EQ(harness().director().getOpenGLView()->getFrameSize(), engine::Size(1280, 800));
}

TEST_F(GameApplicationTest, LaunchOptionsRecordTheSceneTarget) {
    struct Case {
        JavaValue options;
        SceneTarget target;
        int data;
        const char* logLine;
    };
    // A first number above zero names a match and wins over the second, which names a lobby: {5,
    // 9} gives match 5, {0, 9} and {-3, 4} give lobbies 9 and 4, and {0, -2} gives no target. The
    // third and fourth numbers change no target in these rows, and a fifth only adds to the logged
    // length.
    const Case cases[] = {
        {std::vector<int>{5, 9, 0, 0}, SceneTargetMultiplayerMatch, 5, "@@@@@ MP Match -- Battle @@@@@@"},
        {std::vector<int>{0, 9, 1, 0}, SceneTargetMultiplayerLobby, 9, "@@@@@ MP Lobby @@@@@@"},
        {std::vector<int>{0, 0, 1, 1}, SceneTargetNone, 0, "IsArena 1"},
        {std::vector<int>{-3, 4, 0, 0}, SceneTargetMultiplayerLobby, 4, "MatchID -3"},
        {std::vector<int>{7}, SceneTargetMultiplayerMatch, 7, "RequestID 0"},  // short: the rest read 0
        {std::vector<int>{}, SceneTargetNone, 0, "Length of Options 0"},
        {std::vector<int>{0, -2, 0, 0, 99}, SceneTargetNone, 0, "Length of Options 5"},
        {JavaValue{}, SceneTargetNone, 0, "getLaunchOptionsJNI"},  // null array: no options
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logLine);
        // The layer is shared by all rows. Without this reset, a row that expects no target could
        // see the one an earlier row had set.
        PlayerStatLayer::sharedLayer()->setSceneTarget(SceneTargetNone, 0);
        setLaunchOptions(c.options);
        harness().clearLog();
        GameApplication::getLaunchOptionsJni();
        EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTarget(), c.target);
        EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTargetData(), c.data);
        EXPECT_TRUE(harness().logContains(c.logLine)) << harness().logText();
    }
    // The log was last cleared for the null row, so this search covers that row alone.
    EXPECT_FALSE(harness().logContains("launch options"));  // the null array logged nothing more

    // With the method gone altogether, the call must leave the target at SceneTargetNone, where
    // the last row left it.
    java_.remove(kGameActivity, "getLaunchOptions", "()[I");
    GameApplication::getLaunchOptionsJni();
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTarget(), SceneTargetNone);
}

TEST_F(GameApplicationTest, LaunchStoresTheOptionsInTheProfile) {
    // The test never calls getLaunchOptionsJni itself, so match 12 can reach the profile only
    // through the launch.
    setLaunchOptions(std::vector<int>{12, 0, 0, 0});
    launch(1280, 800);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTarget(), SceneTargetMultiplayerMatch);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTargetData(), 12);
}

TEST_F(GameApplicationTest, FirstSceneFollowsTheStoredCredentials) {
    java_.defineCipher();
    struct Case {
        const char* name;
        std::optional<bool> autoLogin;  // nothing: never stored
        const char *email, *password, *fbToken, *fbId;
        bool existingAccount;
    };
    // An automatic login that was never stored counts as on, while one stored as off wins over
    // complete credentials. Each row that expects the existing-account screen has an e-mail,
    // together with a password or a Facebook session; a password or a Facebook token alone leads
    // to the splash screen.
    const Case cases[] = {
        {"e-mail and password", true, "a@b.c", "pw", "", "", true},
        {"e-mail without password, Facebook session", true, "a@b.c", "", "tok", "1009", true},
        {"automatic login never stored", std::nullopt, "a@b.c", "pw", "", "", true},
        {"automatic login off", false, "a@b.c", "pw", "tok", "1009", false},
        {"nothing stored", true, "", "", "", "", false},
        {"Facebook token without user id", true, "", "", "tok", "", false},
        {"password without e-mail", true, "", "pw", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::UserDefault::getInstance()->setInMemory();
        SettingsManager& s = settings();
        // Skipped for the empty optional, so that the row tests an absent value and not a stored
        // default.
        if (c.autoLogin) s.setAutoLogin(*c.autoLogin);
        s.setZKNEmail(c.email);
        s.setZKNPass(c.password);
        s.setFBAccessToken(c.fbToken);
        s.setFBID(c.fbId);
        launch(1280, 800);
        engine::Node* screen = firstScreen();
        ASSERT_NE(screen, nullptr);
        // Both casts are checked, so a screen of some third class fails the row whichever way it
        // was meant to go.
        EXPECT_EQ(dynamic_cast<LoginExistingAccountScene*>(screen) != nullptr, c.existingAccount);
        EXPECT_EQ(dynamic_cast<LoginSplashScene*>(screen) != nullptr, !c.existingAccount);
        // The existing-account screen always picks the live server.
        EXPECT_EQ(settings().serverType(), c.existingAccount ? 3 : 2);

        delete app();
        harness().director().setOpenGLView(nullptr);
        harness().view().reset();
    }
}

TEST_F(GameApplicationTest, BackgroundAndForeground) {
    launch(1280, 800);
    auto& director = harness().director();
    auto* music = MusicManager::sharedInstance();
    auto* audio = engine::AudioEngine::sharedEngine();
    // Music has to be playing before the first row, or its stop and return could not be seen. Each
    // row ends with it playing again, so one start serves all four.
    audio->playBackgroundMusic("Theme.ogg", true);

    struct Case {
        const char* name;
        bool directorPaused;  // before the background
        bool effectsPaused;
    };
    // The rows are the four combinations of what was already paused. Going to the background
    // pauses both the director and the effects, so coming back has to remember which of them to
    // leave paused.
    const Case cases[] = {
        {"running", false, false},
        {"director paused by the Java side", true, false},
        {"effects paused by the battle", false, true},
        {"both paused", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.directorPaused) director.pause();
        if (c.effectsPaused) music->pauseAllEffects();

        app()->applicationDidEnterBackground();
        EXPECT_TRUE(director.isPaused());
        // Animating and paused are separate states: on return the director animates again in every
        // row, even where it stays paused.
        EXPECT_FALSE(director.isAnimating());
        EXPECT_TRUE(music->isSoundEffectsPaused());
        EXPECT_FALSE(audio->isBackgroundMusicPlaying());
        EXPECT_FALSE(app()->hasFocus());

        app()->applicationWillEnterForeground();
        EXPECT_EQ(director.isPaused(), c.directorPaused);
        EXPECT_TRUE(director.isAnimating());
        EXPECT_EQ(music->isSoundEffectsPaused(), c.effectsPaused);
        // The music comes back whatever was paused before.
        EXPECT_TRUE(audio->isBackgroundMusicPlaying());
        EXPECT_TRUE(app()->hasFocus());

        // Undoes the pauses that the row made itself and the foreground call rightly kept, so that
        // the next row starts with nothing paused.
        director.resume();
        music->resumeAllEffects();
    }
}

TEST_F(GameApplicationTest, SecretsNeverReachTheLog) {
    java_.defineCipher();
    const char* password = "pw-Zq81";
    const char* sessionKey = "sk-77f1a0";
    const char* fbToken = "fb-EAAJt0k";
    {
        // The reference ends with this block because the settings object is purged right after it;
        // later reads go through settings() again.
        SettingsManager& s = settings();
        s.setZKNEmail("player@example.com");
        s.setZKNPass(password);
        s.setZKNSessionKey(sessionKey);
        s.setZKNUserId("4711");
        s.setFBAccessToken(fbToken);
        s.setFBID("1009");
        // Written out before the purge, since the next settings object has to read these values
        // back from the store.
        s.Flush();
    }
    // The next start reads them back, logs in automatically and reads the
    // secrets the way the login does.
    SettingsManager::purgeSharedInstance();
    // Set only after the secrets are stored, so their encrypted forms are intact and the reads
    // below still succeed. From here on just the encrypting call fails, which the later setZKNPass
    // relies on.
    java_.setThrows(kGameActivity, "encryptString", "(Ljava/lang/String;)Ljava/lang/String;");
    launch(1280, 800);
    // Reaching this screen shows that the stored credentials were read back during the launch, so
    // the log covers that path too.
    ASSERT_NE(dynamic_cast<LoginExistingAccountScene*>(firstScreen()), nullptr);
    // These reads do double duty: they prove that the values survived the restart, and they give
    // the reading code its chance to log them.
    EXPECT_EQ(settings().ZKNPass(), password);
    EXPECT_EQ(settings().ZKNSessionKey(), sessionKey);
    EXPECT_EQ(settings().FBAccessToken(), fbToken);
    settings().setZKNPass(password);  // throws in Java: stored empty, and not logged either
    app()->applicationDidEnterBackground();
    app()->applicationWillEnterForeground();

    // Copied after the last step, so that the failed store and the trip to the background and back
    // are searched as well.
    const std::string log = harness().logText();
    // In an empty log every search below would succeed without proving anything.
    ASSERT_FALSE(log.empty());
    // Each secret is looked for twice, as plain text and as the fake cipher writes it, because the
    // encrypted form must stay out of the log too.
    for (const char* secret : {password, sessionKey, fbToken}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        EXPECT_EQ(log.find(FakeJavaBackend::testEncipher(secret)), std::string::npos) << secret;
    }
}

}  // namespace
