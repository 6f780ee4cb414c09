// The splash and login screens driven by taps and typing, against the
// development server in this process on 127.0.0.1 and on the harness's
// manual clock. Every loop is bounded in frames.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "ScreenDriver.h"
#include "TextContrast.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "engine/TransitionScene.h"
#include "engine/testing/Harness.h"
#include "battle/BattleTutorialPhase.h"
#include "engine/NotificationCenter.h"
#include "frontend/AccountScreenParts.h"
#include "frontend/LoginCreateAccountScene.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/LoginSetUsername.h"
#include "net/game/OperationTable.h"
#include "net/game/SentOperation.h"
#include "frontend/LoginSplashScene.h"
#include "frontend/MainMenuScene.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"

namespace frontendtest {
namespace {

// 60 * 90 makes 5400 frames, the limit handed to the screen driver. A wait for something that
// never comes ends as a failed expectation instead of a hang.
constexpr int kMaxFrames = 60 * 90;
// The account SetUp registers, so logging in with this pair works in every test. The password is
// also searched for in the log, so it should stay a text that nothing else would print.
constexpr const char* kEmail = "commander@example.com";
constexpr const char* kPassword = "marrow-and-iron";
// The server has no account for this address until a test registers it through the screen.
constexpr const char* kNewEmail = "recruit@example.com";
constexpr const char* kNewPassword = "ash-and-ember";
constexpr const char* kFacebookToken = "fb-token-of-the-recruit";

// Looks the wording up in the game's own tables, so expectations follow a changed text without an
// edit here.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// The constructor starts the game, SetUp starts the server and adds the account, TearDown stops
// the server and the destructor resets the process. The server part sits in SetUp because it uses
// ASSERT macros, which return from the function and so cannot be used in a constructor.
class AccountScreensTest : public ::testing::Test, protected testsupport::ScreenDriver {
protected:
    AccountScreensTest() : ScreenDriver(onAssets(FRONTEND_ASSETS_DIR), kMaxFrames) {
        // The fake Java side and the scratch folder are in place before the game starts up.
        java_.defineCipher();
        makeScratchFolder("vosk-frontend");
        startUpTheGame();
        comparePicturesWith(FRONTEND_GOLDEN_DIR, FRONTEND_SNAPSHOT_DIR);
    }
    // The body of a destructor runs before members and bases are destroyed, so the reset happens
    // while the fake Java backend and the driver with its harness still exist.
    ~AccountScreensTest() override { resetProcessStateForTests(); }

    void SetUp() override {
        ASSERT_TRUE(startServer(FRONTEND_WORLD_DIR));
        // The last argument is the commander name. It is left empty, so the account still has to
        // be named; 1 is the answer for success.
        ASSERT_EQ(local_.service().accounts().registerWithEmail(kEmail, kPassword, ""), 1);
    }
    void TearDown() override { stopServer(); }

    // The typed text as a player reads it: enough of it stands out from the box.
    void expectReadable(engine::Node* box, const char* what) {
        // Judges the picture as it is now, so call it while the typed text is on the screen.
        // Inside this method the local variable hides the text() helper of the same name.
        const testsupport::TextContrast text = testsupport::textContrastInside(harness_.snapshotImage(), box);
        EXPECT_GE(text.readablePixels, 40) << what << ": strongest contrast " << text.strongest;
    }
    // From a fresh store: the splash, one of its two buttons (New Account
    // first, Login last), the screen it opens with its boxes given back.
    template <class Screen>
    Screen* openFromSplash(bool newAccount) {
        harness_.runScene(LoginSplashScene::scene());
        auto* splash = waitForScreen<LoginSplashScene>();
        if (!splash) {
            ADD_FAILURE() << "no splash\n" << harness_.dump();
            return nullptr;
        }
        snapshot("splash");
        engine::Node* button = splashButton(splash, newAccount);
        if (!button) {
            ADD_FAILURE() << "no splash button\n" << harness_.dump();
            return nullptr;
        }
        tap(button);
        auto* screen = waitForScreen<Screen>();
        if (!screen) {
            ADD_FAILURE() << "the button opened no screen\n" << harness_.dump();
            return nullptr;
        }
        // The new screen does not hand out its text boxes at once. Moving the manual clock on by a
        // second and running a step gets past that, so callers can type straight away.
        harness_.advance(1.0);
        harness_.step();
        return screen;
    }
    LoginExistingAccountScene* openLoginFromSplash() { return openFromSplash<LoginExistingAccountScene>(false); }
    LoginCreateAccountScene* openRegistrationFromSplash() { return openFromSplash<LoginCreateAccountScene>(true); }
    // Logs in with the account of the fixture from the splash and waits for
    // the commander-name screen with its box given back.
    LoginSetUsername* openCommanderNameScreen() {
        // Set before the login, because the state the server reports decides which screen the
        // login sequence opens.
        local_.service().players()->setTutorialState(LoginSequence::kStateCommanderName);
        LoginExistingAccountScene* login = openLoginFromSplash();
        if (!login) return nullptr;
        // The results of typing are not checked here. If the text does not arrive, the login does
        // not go through and the missing screen is reported below.
        harness_.typeText(login->getEmailBox(), kEmail);
        // The final true presses return after the text, which submits the form without a tap on
        // the button.
        harness_.typeText(login->getPasswordBox(), kPassword, true);
        auto* screen = waitForScreen<LoginSetUsername>();
        if (!screen) {
            ADD_FAILURE() << "no commander-name screen\n" << harness_.dump();
            return nullptr;
        }
        harness_.advance(1.0);
        harness_.step();
        return screen;
    }

    FakeJavaBackend java_;
};

TEST_F(AccountScreensTest, LoggingInFromTheSplashRunsTheLoginSequenceToTheFirstScreen) {
    // With automatic login off the password must not be kept, which the check of ZKNPass at the
    // end relies on.
    SettingsManager::sharedInstance()->setAutoLogin(false);
    LoginExistingAccountScene* screen = openLoginFromSplash();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->isFormValid());
    // Spaces in front and a line break behind test the trimming, which happens when return is
    // pressed.
    ASSERT_TRUE(harness_.typeText(screen->getEmailBox(), std::string("  ") + kEmail + "\n", true));
    EXPECT_EQ(screen->getEmailBox()->getText(), kEmail);  // trimmed on return
    // A valid address alone is not enough; the form also needs the password typed further down.
    EXPECT_FALSE(screen->isFormValid());
    // Confirming an incomplete form does nothing.
    harness_.tap(centre(screen->getConfirmButton()));
    // The busy layer is the visible sign that a request is under way, so its absence shows that
    // the tap sent nothing.
    EXPECT_EQ(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen), false);
    ASSERT_TRUE(harness_.typeText(screen->getPasswordBox(), kPassword));
    EXPECT_TRUE(screen->isFormValid());
    expectReadable(screen->getEmailBox(), "e-mail");
    expectReadable(screen->getPasswordBox(), "password");
    snapshot("login");
    harness_.tap(centre(screen->getConfirmButton()));

    // Runs frames until the main menu is the running scene. A false result means the frame limit
    // was reached, and the dump then shows where the sequence stopped.
    bool reached = until([&] {
        engine::Scene* running = harness_.runningScene();
        return dynamic_cast<MainMenuScene*>(running) != nullptr;
    });
    ASSERT_TRUE(reached) << harness_.dump();
    snapshot("first-screen");
    SettingsManager* settings = SettingsManager::sharedInstance();
    EXPECT_EQ(settings->ZKNEmail(), kEmail);
    EXPECT_EQ(settings->ZKNPass(), "");  // automatic login off
    // The password went through the box and the request, and neither may leave it in the log.
    EXPECT_FALSE(harness_.logContains(kPassword));
}

TEST_F(AccountScreensTest, AWrongPasswordOffersPasswordRetrieval) {
    LoginExistingAccountScene* screen = openLoginFromSplash();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(harness_.typeText(screen->getEmailBox(), kEmail));
    // Return submits the form, so no tap on the confirm button is needed.
    ASSERT_TRUE(harness_.typeText(screen->getPasswordBox(), "not-the-password", true));
    MessageBox* box = nullptr;
    // The condition stores the box it finds, so the pointer is ready for use as soon as the wait
    // succeeds.
    ASSERT_TRUE(until([&] { return (box = shownBox()) != nullptr; }));
    EXPECT_EQ(boxText(box), text("Login2", "InvalidLogin"));
    snapshot("invalid-login");
    // The boxes stay away under the error box.
    EXPECT_FALSE(screen->getEmailBox()->isEnabled());

    harness_.tap(centre(box->getButton1()));  // retrieve password
    MessageBox* answer = nullptr;
    // The first box may still be showing when the wait begins, so only a different box counts as
    // the answer.
    ASSERT_TRUE(until([&] { return (answer = shownBox()) != nullptr && answer != box; }));
    const std::string sent = Localization::format(text("Login2", "PasswordRetrievalSent"), std::string(kEmail));
    const std::string failed = Localization::format(text("Login2", "PasswordRetrievalError"), std::string(kEmail));
    // Both wordings are accepted: the test is about the player getting an answer that names the
    // address, not about which of the two it is.
    EXPECT_TRUE(boxText(answer) == sent || boxText(answer) == failed) << boxText(answer);
    harness_.tap(centre(answer->getButton1()));
    harness_.step();
    // Closing the answer has to undo both parts of the waiting state, the disabled boxes and the
    // busy layer.
    EXPECT_TRUE(screen->getEmailBox()->isEnabled());
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen));
}

// With the server gone the login's busy layer waits no longer than the
// request: within its 30 s the player has the time-out box over it, and its
// OK gives the form back.
TEST_F(AccountScreensTest, WithTheServerGoneTheLoginEndsWithTheTimeOutBox) {
    LoginExistingAccountScene* screen = openLoginFromSplash();
    ASSERT_NE(screen, nullptr);
    // The server goes away only after the screen is open, so the login request is the one that
    // gets no reply.
    local_.stop();
    ASSERT_TRUE(harness_.typeText(screen->getEmailBox(), kEmail));
    ASSERT_TRUE(harness_.typeText(screen->getPasswordBox(), kPassword, true));
    // One frame is enough for the busy layer to appear, long before the time-out can strike.
    frame();
    engine::Node* busy = harness_.runningScene()->getChildByTag(KVGlobals::kBusyLayerTag);
    // The label is looked up only if the layer was found; either one missing ends in the same null
    // check.
    auto* busyLabel = busy ? dynamic_cast<engine::LabelTTF*>(busy->getChildByTag(KVGlobals::kBusyLabelTag)) : nullptr;
    ASSERT_NE(busyLabel, nullptr);
    EXPECT_EQ(busyLabel->getString(), text("Login", "ContactingServer"));
    MessageBox* box = nullptr;
    // The loop makes at most seven steps of five seconds, so the clock moves no more than 35
    // seconds, one step past the request's 30. It ends early once the box is up.
    for (int second = 0; second <= 30 && !box; second += 5) {
        harness_.advance(5);
        frame();
        box = shownBox();
    }
    ASSERT_NE(box, nullptr) << "no box within the time-out\n" << harness_.dump();
    EXPECT_EQ(boxText(box), KVGlobals::getTimeOutMessage());
    // The comparison above would still hold if the message itself changed or went empty, so its
    // key sentence is also checked literally.
    EXPECT_NE(boxText(box).find("The server could not be reached."), std::string::npos) << boxText(box);
    // The busy layer stays beneath the box until OK is pressed, which keeps the form out of reach
    // in the meantime.
    EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen));
    harness_.tap(centre(box->getButton1()));
    frame();
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen));
    EXPECT_TRUE(screen->getEmailBox()->isEnabled());
}

TEST_F(AccountScreensTest, ANewPlayerIsAskedForACommanderNameOfLettersAndDigits) {
    // This state sends the login to the naming screen instead of the main menu.
    local_.service().players()->setTutorialState(LoginSequence::kStateCommanderName);
    LoginExistingAccountScene* login = openLoginFromSplash();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(harness_.typeText(login->getEmailBox(), kEmail));
    ASSERT_TRUE(harness_.typeText(login->getPasswordBox(), kPassword, true));
    auto* screen = waitForScreen<LoginSetUsername>();
    ASSERT_NE(screen, nullptr) << harness_.dump();
    // Gives the name box time to become usable, as openCommanderNameScreen does.
    harness_.advance(1.0);
    harness_.step();
    snapshot("commander-name");

    // Typing adds to the box: each try starts from an empty box.
    for (const char* bad : {"Iron Marrow", "Marrow!", ""}) {
        // The three tries fail for different reasons: a space, a punctuation mark and no text at
        // all.
        screen->getNameBox()->setText("");
        ASSERT_TRUE(harness_.typeText(screen->getNameBox(), bad)) << bad;
        EXPECT_FALSE(screen->isFormValid()) << bad;
    }
    screen->getNameBox()->setText("");
    // Letters of both cases with a digit at the end form an accepted name.
    ASSERT_TRUE(harness_.typeText(screen->getNameBox(), "IronMarrow7"));
    EXPECT_TRUE(screen->isFormValid());
    expectReadable(screen->getNameBox(), "commander name");
}

TEST_F(AccountScreensTest, ANewAccountRegistersLogsInAndNamesItsCommander) {
    // Set before the new account exists, so that the player created for it also starts at the
    // naming step.
    local_.service().players()->setTutorialState(LoginSequence::kStateCommanderName);
    SettingsManager::sharedInstance()->setAutoLogin(false);
    LoginCreateAccountScene* screen = openRegistrationFromSplash();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(harness_.typeText(screen->getEmailBox(), std::string(kNewEmail) + " \n", true));
    EXPECT_EQ(screen->getEmailBox()->getText(), kNewEmail);
    // The tick mark shows the state of its own field: white when the entry is accepted, grey when
    // it is not.
    EXPECT_EQ(screen->getEmailTick()->getColor(), AccountScreenParts::kWhite);
    ASSERT_TRUE(harness_.typeText(screen->getPasswordBox(), kNewPassword));
    EXPECT_EQ(screen->getPasswordTick()->getColor(), AccountScreenParts::kWhite);
    // Both passwords valid but not the same: the confirm button stays inactive.
    ASSERT_TRUE(harness_.typeText(screen->getRepeatBox(), std::string(kNewPassword) + "x"));
    // The extra "x" leaves a text that would do as a password by itself, so only the comparison
    // with the first one can turn the tick grey.
    EXPECT_EQ(screen->getRepeatTick()->getColor(), AccountScreenParts::kGrey);
    EXPECT_FALSE(screen->isFormValid());
    harness_.tap(centre(screen->getConfirmButton()));
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen));
    // Typing appends, so without clearing the box the password would follow the wrong text already
    // in it.
    screen->getRepeatBox()->setText("");
    ASSERT_TRUE(harness_.typeText(screen->getRepeatBox(), kNewPassword));
    EXPECT_EQ(screen->getRepeatTick()->getColor(), AccountScreenParts::kWhite);
    EXPECT_TRUE(screen->isFormValid());
    expectReadable(screen->getEmailBox(), "e-mail");
    expectReadable(screen->getPasswordBox(), "password");
    expectReadable(screen->getRepeatBox(), "repeated password");
    snapshot("registration");
    harness_.tap(centre(screen->getConfirmButton()));

    // Registered without a commander name, logged in, and sent by the login
    // sequence to the commander-name screen.
    auto* naming = waitForScreen<LoginSetUsername>();
    ASSERT_NE(naming, nullptr) << harness_.dump();
    SettingsManager* settings = SettingsManager::sharedInstance();
    // The id the login stored identifies the new account in the checks against the server's own
    // records.
    const std::string userId = settings->ZKNUserId();
    ASSERT_FALSE(userId.empty());
    EXPECT_EQ(local_.service().accounts().commanderName(userId), "");
    EXPECT_EQ(settings->ZKNEmail(), kNewEmail);
    EXPECT_EQ(settings->ZKNPass(), "");  // automatic login off

    harness_.advance(1.0);
    harness_.step();
    // Return submits the name. What follows checks that it reached the server and that the
    // sequence moved on.
    ASSERT_TRUE(harness_.typeText(naming->getNameBox(), "Ashward", true));
    ASSERT_TRUE(until([&] { return shownScreen<BattleTutorialPhase>() != nullptr; })) << harness_.dump();
    EXPECT_EQ(local_.service().accounts().commanderName(userId), "Ashward");
    // The new tutorial state is checked on both sides, first in the server's record and then in
    // the client's profile, since either could change without the other.
    EXPECT_EQ(local_.service().players()->tutorialStateOf(userId),
              devserver::PlayerOperations::kStateBattleTutorialOne);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->tutorialState, LoginSequence::kStateBattleTutorialOne);
    EXPECT_FALSE(harness_.logContains(kNewPassword));
}

TEST_F(AccountScreensTest, ATakenEMailIsRefusedAndTheFormComesBackWithTheBox) {
    // The form is filled in correctly and only the address is taken, so the refusal has to come
    // from the server and not from the form's own checks.
    LoginCreateAccountScene* screen = openRegistrationFromSplash();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(harness_.typeText(screen->getEmailBox(), kEmail));
    ASSERT_TRUE(harness_.typeText(screen->getPasswordBox(), kNewPassword));
    // Return in the last box with a valid form registers.
    ASSERT_TRUE(harness_.typeText(screen->getRepeatBox(), kNewPassword, true));
    MessageBox* box = nullptr;
    ASSERT_TRUE(until([&] { return (box = shownBox()) != nullptr; })) << harness_.dump();
    EXPECT_EQ(boxText(box), text("Login", "EmailAlreadyUsed"));
    // The box and its native field are checked separately, because the state of one does not prove
    // the state of the other.
    EXPECT_FALSE(screen->getEmailBox()->isEnabled());
    EXPECT_TRUE(screen->getEmailBox()->getNativeField()->isHidden());
    // The stored account is untouched.
    devserver::AccountStore::Session session;
    // The attempt used a different password. That the old one still logs in shows that the refused
    // registration did not overwrite it.
    EXPECT_EQ(local_.service().accounts().loginWithEmail(kEmail, kPassword, session), 1);
    harness_.tap(centre(box->getButton1()));
    harness_.step();
    EXPECT_TRUE(screen->getEmailBox()->isEnabled());
    EXPECT_FALSE(screen->getRepeatBox()->getNativeField()->isHidden());
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen));
}

TEST_F(AccountScreensTest, FacebookRegistrationActsOnlyOnTheLoginItAskedFor) {
    // The token is in the settings from the start, so the screen could register with it at any
    // moment. What must hold it back is that nobody has pressed the Facebook button.
    SettingsManager::sharedInstance()->setFBAccessToken(kFacebookToken);
    LoginCreateAccountScene* screen = openRegistrationFromSplash();
    ASSERT_NE(screen, nullptr);
    // Another screen's Facebook login: nothing is registered.
    engine::NotificationCenter::getInstance()->postNotification("fbinit");
    // Leaves thirty frames for a request sent by mistake to reach the server before the account
    // store is asked.
    for (int i = 0; i < 30; ++i) frame();
    devserver::AccountStore::Session session;
    // The store is asked directly whether it knows the token; the "unknown" answer proves that no
    // account was made.
    EXPECT_EQ(local_.service().accounts().loginWithFacebook(kFacebookToken, session),
              devserver::AccountStore::kFacebookUnknown);
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen));

    // Only this tap makes the screen wait for the Facebook login, so the same notification that
    // was ignored before now starts the registration.
    harness_.tap(centre(screen->getFacebookButton()));
    EXPECT_FALSE(screen->getEmailBox()->isEnabled());
    EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen));
    engine::NotificationCenter::getInstance()->postNotification("fbinit");
    ASSERT_TRUE(until([&] { return dynamic_cast<MainMenuScene*>(harness_.runningScene()) != nullptr; }))
        << harness_.dump();
    // An account made through Facebook has no e-mail address, so none may be left in the settings.
    EXPECT_EQ(SettingsManager::sharedInstance()->ZKNEmail(), "");
    EXPECT_FALSE(harness_.logContains(kFacebookToken));
}

TEST_F(AccountScreensTest, AFacebookLoginAlreadyRegisteredIsRefused) {
    // Registers the token on the server beforehand, so that the screen's own attempt meets an
    // account that already exists.
    ASSERT_EQ(local_.service().accounts().registerWithFacebook(kFacebookToken), 1);
    SettingsManager::sharedInstance()->setFBAccessToken(kFacebookToken);
    LoginCreateAccountScene* screen = openRegistrationFromSplash();
    ASSERT_NE(screen, nullptr);
    harness_.tap(centre(screen->getFacebookButton()));
    // Posted after the tap, since the screen ignores a Facebook login it has not asked for.
    engine::NotificationCenter::getInstance()->postNotification("fbinit");
    MessageBox* box = nullptr;
    ASSERT_TRUE(until([&] { return (box = shownBox()) != nullptr; })) << harness_.dump();
    EXPECT_EQ(boxText(box), text("Login2", "FBIDInUse"));
    harness_.tap(centre(box->getButton1()));
    harness_.step();
    EXPECT_TRUE(screen->getEmailBox()->isEnabled());
    // A cancelled Facebook login only gives the form back.
    harness_.tap(centre(screen->getFacebookButton()));
    // No frame runs between the post and the checks, so the screen must give the form back within
    // the notification call itself.
    engine::NotificationCenter::getInstance()->postNotification("fbcancelled");
    EXPECT_TRUE(screen->getEmailBox()->isEnabled());
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen));
}

// A stat reply the profile cannot use leaves the tutorial state of before:
// the login does not go on with it.
TEST_F(AccountScreensTest, AStatReplyThatCannotBeUsedAfterTheNameIsAFailure) {
    LoginSetUsername* screen = openCommanderNameScreen();
    ASSERT_NE(screen, nullptr);
    engine::Scene* running = harness_.runningScene();
    // The pointer takes a reference of its own, so the release on the next line gives up the one
    // that came with new and leaves the pointer as sole owner.
    engine::RefPtr<SentOperation> reply(new SentOperation(1, OpCode::RetrieveStat, nullptr, nullptr));
    reply->release();
    // Nothing but the return code is filled in, so the handler gets a reply without any stats to
    // apply.
    reply->returnCode = 1;
    // The handler is called directly, with no request sent, because this reply is made up by the
    // test.
    screen->OnRetrieveStat(reply.get());
    MessageBox* box = shownBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box), text("Login", "LoginFailed"));
    // Sixty frames give a wrongly started scene change time to show. The same scene must still be
    // running afterwards.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(harness_.runningScene(), running);
}

TEST_F(AccountScreensTest, ATakenCommanderNameKeepsTheNameBoxAwayUntilItsBoxIsDismissed) {
    // Takes the name under a second account, in mixed case, while the player below types it in
    // small letters.
    ASSERT_EQ(local_.service().accounts().registerWithEmail("veteran@example.com", kNewPassword, "IronMarrow"), 1);
    LoginSetUsername* screen = openCommanderNameScreen();
    ASSERT_NE(screen, nullptr);
    // Names are told apart without regard to case.
    ASSERT_TRUE(harness_.typeText(screen->getNameBox(), "ironmarrow"));
    harness_.tap(centre(screen->getConfirmButton()));
    MessageBox* box = nullptr;
    ASSERT_TRUE(until([&] { return (box = shownBox()) != nullptr; })) << harness_.dump();
    EXPECT_EQ(boxText(box), text("Login2", "CommanderNameInUse"));
    // Under the box the name box can be neither seen nor typed into.
    EXPECT_FALSE(screen->getNameBox()->isEnabled());
    EXPECT_TRUE(screen->getNameBox()->getNativeField()->isHidden());
    // The result is left unchecked on purpose: typing into a box that is away should achieve
    // nothing, and the text check below decides.
    harness_.typeText(screen->getNameBox(), "More");
    // Frames pass so that anything that would bring the box back by itself gets the chance to do
    // so while the message is still up.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FALSE(screen->getNameBox()->isEnabled());
    // Had the typing gone through, the text would now be "ironmarrowMore".
    EXPECT_EQ(screen->getNameBox()->getText(), "ironmarrow");

    harness_.tap(centre(box->getButton1()));
    harness_.step();
    EXPECT_TRUE(screen->getNameBox()->isEnabled());
    EXPECT_FALSE(screen->getNameBox()->getNativeField()->isHidden());
    // The refused name is still in the box and typing appends, so without this the next try would
    // send "ironmarrowMarrowind".
    screen->getNameBox()->setText("");
    ASSERT_TRUE(harness_.typeText(screen->getNameBox(), "Marrowind", true));
    // Reaching the battle tutorial shows that a refusal leaves the screen fit for another try and
    // that the login sequence carries on from there.
    ASSERT_TRUE(until([&] { return shownScreen<BattleTutorialPhase>() != nullptr; })) << harness_.dump();
}

}  // namespace
}  // namespace frontendtest
