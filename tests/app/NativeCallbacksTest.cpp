/*
 * Calls the NativeCallbacks entry points directly and checks what each leaves behind: stored
 * settings, posted notifications, log lines, sounds, server requests and the director's state. The
 * base fixture supplies a fake Java side and a set of notification recorders, which are in place
 * before a test body runs, so a callback can be followed from its arguments to its effects. The
 * push registration tests add a scripted server connection and pump ServerLib by hand before they
 * count requests. Table-driven tests run their rows against one fixture, so each row either resets
 * the shared state or compares against a count taken just before the call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "AppTestSupport.h"
#include "NotificationRecorder.h"
#include "app/FacebookLibJNI.h"
#include "app/FacebookWrapper.h"
#include "app/JavaNames.h"
#include "app/NativeCallbacks.h"
#include "app/PushNotificationInfo.h"
#include "app/ShellHooks.h"
#include "app/startup/GameShellHooks.h"
#include "app/startup/StartupHooks.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/TextureCache.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace {

using javanames::kGameActivity;

class NativeCallbacksTest : public AppTest {
protected:
    // The cipher has to be defined before a token is stored. Without it SettingsManager stores
    // secrets as empty strings, and the session key and logged-in checks below would fail.
    NativeCallbacksTest()
        : heard_(
              {"fbinit", "fbcancelled", "PushNotificationChat", "AdRemovedWithPlayback", "AdRemovedWithoutPlayback"}) {
        java_.defineCipher();
    }

    // Gives the raw store beneath SettingsManager, so a test can see the enciphered text and not
    // just the value the getters decipher.
    engine::UserDefault& store() { return *engine::UserDefault::getInstance(); }

    FakeJavaBackend java_;
    // A lookup by a name missing from the constructor's list records a test failure and returns
    // the first recorder, so a new notification name must be added there first.
    NotificationRecorders heard_;
};

TEST_F(NativeCallbacksTest, FacebookSessionIsStoredWithTheTokenEnciphered) {
    const char* token = "EAAJtok3n-secret";
    NativeCallbacks::callForFacebookLoginSuccess("100009", "Ada", token, "2030-01-01");
    // The raw store must hold the enciphered text, while FBSessionKey() a few lines on must return
    // the plain token: together they cover both directions of the cipher.
    EXPECT_EQ(store().getStringForKey(SettingsManager::kFBAccessToken), FakeJavaBackend::testEncipher(token));
    EXPECT_EQ(store().getStringForKey(SettingsManager::kFBID), "100009");
    EXPECT_EQ(store().getStringForKey(SettingsManager::kFBName), "Ada");
    EXPECT_EQ(store().getStringForKey(SettingsManager::kFBExpirationDate), "2030-01-01");
    EXPECT_EQ(FacebookWrapper::FBSessionKey(), token);
    EXPECT_EQ(FacebookWrapper::FBID(), "100009");
    EXPECT_EQ(FacebookWrapper::FBName(), "Ada");
    EXPECT_TRUE(FacebookWrapper::IsFBLoggedIn());
    EXPECT_TRUE(settings().canFacebookAutoLogin());
    // A recorder adds one entry per post even when the posted object is null, so this counts
    // posts, not objects.
    EXPECT_EQ(heard_["fbinit"].count(), 1u);
    EXPECT_TRUE(harness().logContains("FB Login Success CallBack"));
    EXPECT_TRUE(harness().logContains("100009"));
    EXPECT_TRUE(harness().logContains("Ada"));
    EXPECT_TRUE(harness().logContains("2030-01-01"));

    NativeCallbacks::callForFacebookLogoutCompletion();
    EXPECT_FALSE(FacebookWrapper::IsFBLoggedIn());
    EXPECT_FALSE(settings().canFacebookAutoLogin());
    EXPECT_EQ(settings().FBExpirationDate(), "");
    EXPECT_EQ(FacebookWrapper::FBName(), "");
    EXPECT_EQ(FacebookWrapper::FBID(), "");
    EXPECT_EQ(FacebookWrapper::FBSessionKey(), "");
    // Still the one post from the login above: logging out posts neither fbinit nor fbcancelled.
    EXPECT_EQ(heard_["fbinit"].count(), 1u);
    EXPECT_EQ(heard_["fbcancelled"].count(), 0u);
    EXPECT_TRUE(harness().logContains("FB Logout Completion"));

    // The log is not cleared in this test, so the search covers the lines of both the login and
    // the logout.
    EXPECT_EQ(harness().logText().find(token), std::string::npos);
}

TEST_F(NativeCallbacksTest, LoggedInNeedsTokenAndExpiryAutoLoginTokenAndId) {
    struct Case {
        const char *id, *token, *expiry;
        bool loggedIn, autoLogin;
    };
    const Case cases[] = {
        {"100009", "tok", "2030-01-01", true, true},
        {"100009", "tok", "", false, true},  // no expiry: stored, but not logged in
        {"", "tok", "2030-01-01", true, false},
        {"100009", "", "2030-01-01", false, false},
    };
    // The rows share one store, so each call must overwrite all that the row before left. If the
    // empty expiry of row two did not replace "2030-01-01" from row one, the player would still
    // count as logged in.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + "/" + c.token + "/" + c.expiry);
        NativeCallbacks::callForFacebookLoginSuccess(c.id, "Ada", c.token, c.expiry);
        EXPECT_EQ(FacebookWrapper::IsFBLoggedIn(), c.loggedIn);
        EXPECT_EQ(settings().canFacebookAutoLogin(), c.autoLogin);
    }
}

TEST_F(NativeCallbacksTest, FailedLoginClearsTheSessionAndSaysSo) {
    // A full session is stored first, so the empty values below show that the failure cleared them
    // and not that they were never set.
    NativeCallbacks::callForFacebookLoginSuccess("100009", "Ada", "tok", "2030-01-01");
    NativeCallbacks::callForFacebookLoginFailure();
    EXPECT_FALSE(FacebookWrapper::IsFBLoggedIn());
    EXPECT_EQ(FacebookWrapper::FBID(), "");
    EXPECT_EQ(FacebookWrapper::FBName(), "");
    EXPECT_EQ(settings().FBExpirationDate(), "");
    EXPECT_EQ(heard_["fbcancelled"].count(), 1u);
    EXPECT_TRUE(harness().logContains("FB Login Failed CallBack"));
}

TEST_F(NativeCallbacksTest, FacebookCallsGoToJava) {
    // The fake finds a method by class, name and signature together; the removal further down has
    // to repeat the same three.
    for (const char* name : {"facebookLogin", "facebookLogout"}) java_.define(kGameActivity, name, "()V");
    const char* postSig = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
    java_.define(kGameActivity, "facebookPostMatchMessage", postSig);

    FacebookWrapper::FacebookAuthorize();
    FacebookWrapper::LogoutFacebook();
    FacebookWrapper::createFacebookMatchMessage("Victory", "Ada beat Bo");
    // Goes to the same Java method as the call before, here with an empty message; for this one
    // only the call count is checked.
    FacebookWrapper::createIOS6FacebookMatchMessage("Draw", "");
    EXPECT_EQ(java_.callCount("facebookLogin"), 1);
    EXPECT_EQ(java_.callCount("facebookLogout"), 1);
    ASSERT_EQ(java_.callCount("facebookPostMatchMessage"), 2);
    // The list holds calls to all methods in order: 0 is the login, 1 the logout and 2 the first
    // post. Another Java call made earlier in this test would shift the index.
    const auto& post = java_.calls()[2];
    EXPECT_EQ(post.args, (std::vector<JavaValue>{std::string("Victory"), std::string("Ada beat Bo"),
                                                 std::string(FacebookWrapper::kFacebookPageAddress),
                                                 std::string("A battle was won.")}));
    for (const char* line : {"FacebookAuthorizeJni", "LogoutFacebookLibJNI", "postMatchMessageJni"})
        EXPECT_TRUE(harness().logContains(line)) << line;

    // Without the Java side nothing happens, and no callback will come.
    java_.remove(kGameActivity, "facebookLogin", "()V");
    FacebookWrapper::FacebookAuthorize();
    // The sum covers the whole test, so it also shows that the first FacebookAuthorize(), which
    // did reach Java, posts nothing by itself.
    EXPECT_EQ(heard_["fbinit"].count() + heard_["fbcancelled"].count(), 0u);
}

class PushRegistrationTest : public NativeCallbacksTest {
protected:
    // The connection is installed in the initialiser list, so it is in place before
    // StartupHooks::install() runs in the body.
    PushRegistrationTest() : server_(ScriptedConnection::install()) { StartupHooks::install(); }

    // Writes the session key and user id straight into the settings instead of going through a
    // login. The session key passes through the cipher that the base fixture defined.
    void logIn() {
        settings().setZKNSessionKey("sk-4455");
        settings().setZKNUserId("4711");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) ServerLib::getInstance()->update();
    }
    // Reads the registration id back out of request i, where it is a string parameter under the
    // byte key 102.
    std::string sentId(std::size_t i) {
        const RT::Hashtable& p = server_.sent().at(i).getParameters();
        return RT::readValue<RT::JString>(p, RT::KeyObject<RT::nByte>(102)).UTF8Representation().cstr();
    }

    ScriptedConnection& server_;
};

TEST_F(PushRegistrationTest, ANewIdGoesToTheServerOnlyWhileLoggedIn) {
    struct Case {
        const char* name;
        const char* stored;
        const char* arriving;
        bool loggedIn;
        bool sent;
    };
    const Case cases[] = {
        {"new id, logged in", "", "reg-A1", true, true},
        {"changed id, logged in", "reg-A1", "reg-B2", true, true},
        {"same id, logged in", "reg-B2", "reg-B2", true, false},
        {"new id, logged out", "reg-B2", "reg-C3", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings().setAPNToken(c.stored);
        // Both halves are cleared in each row; otherwise the logged-out last row would inherit the
        // login of the row before it.
        settings().setZKNSessionKey("");
        settings().setZKNUserId("");
        if (c.loggedIn) logIn();
        // The connection keeps its requests across rows, so only the difference counts. Rows one
        // and two each add one registration; row three must leave the number as it finds it.
        const std::size_t before = server_.sentCount(OpCode::PushRegisterDevice);
        harness().clearLog();

        NativeCallbacks::setRegistrationID(c.arriving);
        // Gives a queued request time to go out, and in the rows that expect none, gives an
        // unwanted one time to show up.
        frames(3);
        EXPECT_EQ(settings().APNToken(), c.arriving);
        EXPECT_EQ(server_.sentCount(OpCode::PushRegisterDevice) - before, c.sent ? 1u : 0u);
        if (c.sent) {
            // This takes the newest request of whatever kind, so nothing else may be sent after
            // the registration within the three frames.
            EXPECT_EQ(sentId(server_.sent().size() - 1), c.arriving);
        }
        EXPECT_EQ(harness().logContains("Updating new token to ZKN server"), c.sent);
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address.
        const bool changed = std::string(c.stored) != c.arriving;
        EXPECT_TRUE(harness().logContains(changed ? "Push registration id changed" : "Push registration id unchanged"));
        // The callback's lines never hold the id itself.
        for (const auto& line : harness().log()) {
            if (line.tag == "NativeCallbacks") {
                EXPECT_EQ(line.text.find(c.arriving), std::string::npos) << line.text;
            }
        }
    }
    // A logged-out player's id goes with the next login: it is stored.
    EXPECT_EQ(settings().APNToken(), "reg-C3");
}

TEST_F(NativeCallbacksTest, ChatNotificationPostsTheMatch) {
    NativeCallbacks::youGotChatNotification(77);
    ASSERT_EQ(heard_["PushNotificationChat"].count(), 1u);
    // The recorder hands back a plain Ref pointer. The cast gives null if the post carried no
    // object or one of another type, and the assertion then stops the test before info is read.
    auto* info = dynamic_cast<PushNotificationInfo*>(heard_["PushNotificationChat"].last());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->matchId, 77);
    EXPECT_EQ(info->secondId, 0);
    EXPECT_TRUE(info->isChat);
    // Has to come before the clear() below, which drops this last reference and leaves info
    // dangling.
    EXPECT_EQ(info->referenceCount(), 1u);  // only the observer that kept it
    EXPECT_TRUE(harness().logContains("Chat Notification"));

    // Nobody observing: posted all the same, and gone.
    heard_["PushNotificationChat"].clear();
    NativeCallbacks::youGotChatNotification(78);
}

TEST_F(NativeCallbacksTest, ChallengeAndTurnRefreshTheMatchListAndMaySound) {
    // install() takes ownership of the hooks object, so the count is kept in a local of the test
    // and reached through a reference.
    struct CountedRefresh : GameShellHooks {
        explicit CountedRefresh(int& count) : count(count) {}
        void refreshMatchListSilently() override { ++count; }
        int& count;
    };
    int refreshes = 0;
    ShellHooks::install(std::make_unique<CountedRefresh>(refreshes));
    struct Case {
        void (*callback)(bool);
        bool sound;
        const char* logLine;
    };
    const Case cases[] = {
        {&NativeCallbacks::youGotChallengedNotification, true, "Challenge Notification"},
        {&NativeCallbacks::youGotChallengedNotification, false, "Challenge Notification"},
        {&NativeCallbacks::yourTurnNotification, true, "Your Turn Notification"},
        {&NativeCallbacks::yourTurnNotification, false, "Your Turn Notification"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.logLine) + (c.sound ? " with sound" : " silent"));
        harness().audio().clearCalls();
        harness().clearLog();
        // The refresh count runs on across the rows, while the audio calls are cleared for each.
        // The refresh is expected with and without sound.
        const int before = refreshes;
        c.callback(c.sound);
        EXPECT_EQ(refreshes, before + 1);
        EXPECT_EQ(harness().audio().countCalls("playEffect BRFD_SFX_Dirur_Attack_01.ogg loop=0"), c.sound ? 1u : 0u);
        EXPECT_TRUE(harness().logContains(c.logLine));
    }
}

TEST_F(NativeCallbacksTest, AdEndPostsWhetherItPlayedBack) {
    NativeCallbacks::vungleAdCompletionNotification(true);
    NativeCallbacks::vungleAdCompletionNotification(false);
    NativeCallbacks::vungleAdCompletionNotification(false);
    // One true and two false make the counts differ, so swapped notifications would show up as 2
    // and 1.
    EXPECT_EQ(heard_["AdRemovedWithPlayback"].count(), 1u);
    EXPECT_EQ(heard_["AdRemovedWithoutPlayback"].count(), 2u);
    EXPECT_TRUE(harness().logContains("Vungle Ad Completion Notificationplaybacktrue"));
    EXPECT_TRUE(harness().logContains("Vungle Ad Completion Notificationplaybackfalse"));
}

TEST_F(NativeCallbacksTest, EitherRatingAnswerEndsThePrompts) {
    struct Case {
        const char* name;
        bool rated;
        const char* version;
        std::optional<std::string> javaVersion;  // nothing: no Java method
        bool declined;
        const char* stored;
        const char* logLine;
    };
    // A version passed in wins over the Java one, as 1.4.2 does over 9.9. An empty one falls back
    // to Java's 1.4.3, and with no Java method to "unknown". The stored text must not be empty
    // after a rating, because an empty version counts as no answer and the prompts would go on.
    const Case cases[] = {
        {"rated", true, "1.4.2", "9.9", false, "1.4.2", "Player has rated |1.4.2| ."},
        {"declined", false, "1.4.2", "9.9", true, "", "Player declined to rate."},
        {"rated, no version named", true, "", std::string("1.4.3"), false, "1.4.3", "Player has rated |1.4.3| ."},
        {"rated, no version known", true, "", std::nullopt, false, "unknown", "Player has rated |unknown| ."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::UserDefault::getInstance()->setInMemory();
        if (c.javaVersion) java_.answer(kGameActivity, "getVersionString", "()Ljava/lang/String;", *c.javaVersion);
        else java_.remove(kGameActivity, "getVersionString", "()Ljava/lang/String;");
        harness().clearLog();

        NativeCallbacks::googleRatingCompletionNotification(c.rated, c.version);
        EXPECT_EQ(settings().hasDeclinedToRate(), c.declined);
        // The value alone would not show that the key was written, since an absent key also reads
        // as false.
        EXPECT_TRUE(store().hasKey(SettingsManager::kDeclinedToRate));
        EXPECT_EQ(settings().getVersionRated(), c.stored);
        EXPECT_TRUE(harness().logContains(c.logLine)) << harness().logText();
        // Multiples of five are the exits at which an unanswered prompt is due; a number such as 7
        // would give false whatever the answer.
        for (int exited : {5, 10, 15}) {
            settings().setNumMatchExited(exited);
            EXPECT_FALSE(settings().shouldShowRatingAlert()) << exited;
        }
    }
}

// Closing purges the engine's cached data: a file that appeared in an
// earlier root after its first lookup is found there afterwards.
TEST_F(NativeCallbacksTest, CloseForgetsTheCachedFileLookups) {
    const std::string first = scratchFolder("vosk-close-first");
    const std::string second = scratchFolder("vosk-close-second");
    for (const std::string& root : {first, second}) std::filesystem::create_directories(root);
    // The stream is a temporary, so the file is closed and on disk before the lookup. The name is
    // appended directly, which needs scratchFolder() to end its path with a separator.
    std::ofstream(second + "late.txt") << "second";
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setSearchPaths({first, second});
    ASSERT_EQ(files->fullPathForFilename("late.txt"), second + "late.txt");
    std::ofstream(first + "late.txt") << "first";
    // The earlier root now has the file too, yet the old answer must come back. Without this check
    // the lookup after closing would prove nothing about the cache.
    ASSERT_EQ(files->fullPathForFilename("late.txt"), second + "late.txt") << "the lookup is cached";
    harness().runScene(engine::Scene::create());
    NativeCallbacks::closeApp();
    // No step() comes between closing and this lookup, so the purge has to happen inside
    // closeApp() itself.
    EXPECT_EQ(files->fullPathForFilename("late.txt"), first + "late.txt");
    for (const std::string& root : {first, second}) std::filesystem::remove_all(root);
}

TEST_F(NativeCallbacksTest, CloseEndsTheTopSceneAndPauseHoldsTheDirector) {
    auto* menu = engine::Scene::create();
    harness().runScene(menu);
    harness().director().pushScene(engine::Scene::create());
    // Lets the push take effect before the stack is measured; the two closings below are likewise
    // followed by a step before their result is read.
    harness().step();
    ASSERT_EQ(harness().director().getSceneStackSize(), 2u);

    // The pushed scene goes; the one below runs again.
    NativeCallbacks::closeApp();
    harness().step();
    EXPECT_EQ(harness().runningScene(), menu);
    EXPECT_FALSE(harness().director().hasEnded());

    // The last scene: the director ends.
    NativeCallbacks::closeApp();
    harness().step();
    EXPECT_TRUE(harness().director().hasEnded());

    NativeCallbacks::pauseCCDir();
    EXPECT_TRUE(harness().director().isPaused());
}

}  // namespace
