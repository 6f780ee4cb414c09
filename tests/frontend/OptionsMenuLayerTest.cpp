// The options screen, its password popup and the credits, headless on the
// harness's manual clock, with a scripted game server where a request goes
// out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ScreenDriver.h"
#include "app/JavaNames.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/startup/ProcessReset.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/AudioEngine.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/UserDefault.h"
#include "engine/testing/Harness.h"
#include "frontend/ChangePasswordLayer.h"
#include "frontend/CreditsLayer.h"
#include "frontend/MainMenuScene.h"
#include "frontend/OptionsMenuLayer.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/KeyObject.h"
#include "profile/PlayerProfile.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"
#include "ui/Slider.h"
#include "ui/Tab.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

// Checks what the options, password and credits layers do to settings, sound, Java calls and
// server requests. OptionsTest builds a screen either pushed over a plain scene or inside the main
// menu; OptionsLinkTest adds the scripted server, PasswordPopupTest builds on that, and
// CreditsTest needs only the base. A test scripts the server's answers first, then acts on the
// screen, and lets the answers arrive through frames(), which drives the server library together
// with the screen. Much of the state read here sits in process-wide singletons, so cases that loop
// inside one test clean up after themselves.
constexpr float kWidth = 800;
constexpr float kHeight = 480;

// Expected texts come from the same string table as the screen's own, so a changed wording does
// not break a test.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

using testsupport::centre;

// Base of all the fixtures here: a harness, a fake Java side, a settings folder of its own and a
// stored session. Its helpers build the screen in either of its two settings and read back what
// the player would see or hear.
class OptionsTest : public ::testing::Test {
protected:
    OptionsTest() : harness_(options()) {
        java_.defineCipher();
        // Both are declared as Java methods without arguments or result, so that the link tests
        // can count the calls to them.
        for (const char* name : {"facebookLogin", "facebookLogout"})
            java_.define(javanames::kGameActivity, name, "()V");
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal. The unique name keeps test processes that run side by side apart.
        char pattern[] = "/tmp/vosk-options-XXXXXX";
        // If no directory could be made, folder_ stays empty, and the destructor then has nothing
        // to delete.
        if (::mkdtemp(pattern)) folder_ = pattern;
        engine::UserDefault::getInstance()->setFolder(folder_);
        SettingsManager::sharedInstance()->setZKNSessionKey("sk-1");
        SettingsManager::sharedInstance()->setZKNUserId("7");
    }
    ~OptionsTest() override {
        // The singletons are reset before the folder is deleted, so the settings store no longer
        // uses it when it goes.
        resetProcessStateForTests();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    // Static because the constructor calls it to initialise the first member. Frame and design
    // size are equal, so one design point is one pixel and positions need no scaling.
    static engine::testing::HarnessOptions options() {
        engine::testing::HarnessOptions o;
        o.frameSize = {kWidth, kHeight};
        o.designSize = {kWidth, kHeight};
        o.assetRoots = {FRONTEND_ASSETS_DIR};
        return o;
    }
    // The width that the sidebar leaves free, which is what the screen gets inside the main menu.
    float screenWidth() const { return kWidth - PlayerStatLayer::sharedLayer()->getContentSize().width; }

    // Over a plain scene, as the battle pushes it.
    OptionsMenuLayer* pushOverScene() {
        // The plain scene stays on the stack below the options, so popping them has something to
        // return to.
        harness_.runScene(engine::Scene::create());
        harness_.step();
        engine::Scene* scene = OptionsMenuLayer::sceneWithSize({kWidth, kHeight}, true);
        engine::Director::sharedDirector()->pushScene(scene);
        harness_.step(2);
        return static_cast<OptionsMenuLayer*>(scene->getChildByTag(OptionsMenuLayer::kSceneLayerTag));
    }
    OptionsMenuLayer* showInMainMenu() {
        MainMenuScene* scene = MainMenuScene::create();
        // The second argument is false here and true in pushOverScene(). It decides whether the
        // screen has a close button and which touch priority it is built on.
        OptionsMenuLayer* layer = OptionsMenuLayer::createWithSize({screenWidth(), kHeight}, false);
        scene->transitionToMainLayer(layer);
        harness_.runScene(scene);
        harness_.step();
        return layer;
    }
    // Each round first lets the server library work through its requests and answers and then
    // steps the screen, so an answer can show its effect in the same frame.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            ServerLib::getInstance()->update();
            harness_.step();
        }
    }
    // What the store's file holds now ("" before the first flush).
    std::string storedFile() const {
        // Goes past the settings object to the file, so a test can tell a value that is only in
        // memory from one that was flushed. A file that can't be opened leaves the result empty.
        std::ifstream in(engine::UserDefault::getInstance()->filePath());
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Looks only at direct children of the running scene and returns the last message box among
    // them, or null if there is none.
    MessageBox* shownBox() {
        MessageBox* last = nullptr;
        for (engine::Node* child : harness_.runningScene()->getChildren())
            if (auto* box = dynamic_cast<MessageBox*>(child)) last = box;
        return last;
    }
    // A missing box and a box whose content is not a label both give an empty text, so a
    // comparison fails cleanly where a null pointer would crash.
    static std::string boxText(MessageBox* box) {
        auto* label = box ? dynamic_cast<engine::LabelTTF*>(box->getContent()) : nullptr;
        return label ? label->getString() : "";
    }
    bool busy() { return KVGlobals::isBusyLayerOfFirstSceneParentVisible(harness_.runningScene()); }
    // Counts over the whole log of the audio engine; tests take a number first and compare the
    // difference.
    static std::size_t previews() {
        return engine::AudioEngine::getInstance()->countCalls("playEffect BRFD_SFX_Dirur_Attack_01");
    }

    // Declared first, so it is built before the other members and destroyed after them. The
    // constructor body and the Java fake can count on it.
    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    std::string folder_;
};

TEST_F(OptionsTest, InsideTheMainMenuTheSidebarIsTheWayOut) {
    OptionsMenuLayer* layer = showInMainMenu();
    EXPECT_EQ(layer->getBasePriority(), OptionsMenuLayer::kMainMenuPriority);
    EXPECT_EQ(layer->getCloseButton(), nullptr);
    // With no item bound to the back key, the key press below goes unhandled and backKey() returns
    // false.
    EXPECT_EQ(layer->getCloseMenu()->getKeyBackMenuItem(), nullptr);
    EXPECT_EQ(layer->getTab(0)->getTouchPriority(), -41);
    EXPECT_EQ(layer->getBattleSpeedMenu()->getHandlerPriority(), -41);
    EXPECT_FALSE(harness_.backKey());
    EXPECT_EQ(harness_.runningScene()->getChildren().size() > 0, true);
}

TEST_F(OptionsTest, OverAPlainSceneTheCloseButtonAndTheBackKeyPopIt) {
    // The second round pushes a new screen, so each way out is tried on its own.
    for (bool useBackKey : {false, true}) {
        OptionsMenuLayer* layer = pushOverScene();
        ASSERT_NE(layer, nullptr);
        engine::Scene* options = harness_.runningScene();
        EXPECT_EQ(layer->getBasePriority(), OptionsMenuLayer::kBattlePriority);
        ASSERT_NE(layer->getCloseButton(), nullptr);
        EXPECT_EQ(layer->getCloseMenu()->getHandlerPriority(), -1101);
        if (useBackKey) EXPECT_TRUE(harness_.backKey());
        else harness_.tap(centre(layer->getCloseButton()));
        // Leaves time for the change of scenes, so that the running scene below is the final one.
        harness_.advance(0.7);
        EXPECT_NE(harness_.runningScene(), options) << useBackKey;
    }
}

TEST_F(OptionsTest, TabsShowTheirContentAndRaiseTheChosenTab) {
    OptionsMenuLayer* layer = pushOverScene();
    EXPECT_EQ(layer->getState(), OptionsMenuLayer::Gameplay);
    ASSERT_NE(layer->getBattleSpeedMenu(), nullptr);
    EXPECT_EQ(layer->getBattleSpeedMenu()->getChildren().size(), 5u);
    EXPECT_EQ(layer->getGridMenu()->getChildren().size(), 3u);
    // These are the defaults of a fresh settings folder: normal speed and no grid.
    EXPECT_EQ(layer->getBattleSpeedLabel()->getString(), text("OptionsMenu", "BattlePhaseSpeed") + "1.0x");
    EXPECT_EQ(layer->getGridLabel()->getString(),
              text("OptionsMenu", "DefaultGridDisplay") + text("OptionsMenu", "Off"));
    // The chosen tab stands one lift above the upper edge of the screen, the others two and a
    // half. With a lift of 4 that is 484 for the chosen tab and 490 for another.
    const float lift = layer->getTab(0)->getBorderThickness() * layer->getTab(0)->getScale();
    EXPECT_FLOAT_EQ(layer->getTab(0)->getPositionY(), kHeight + lift);
    EXPECT_FLOAT_EQ(layer->getTab(1)->getPositionY(), kHeight + 2.5f * lift);

    harness_.tap(centre(layer->getTab(1)->getCenterNode()));
    EXPECT_EQ(layer->getState(), OptionsMenuLayer::Audio);
    EXPECT_NE(layer->getFxSlider(), nullptr);
    // Changing the tab drops the controls of the old one, and their getters return null from then
    // on. Pointers to them must not be kept across a change.
    EXPECT_EQ(layer->getBattleSpeedMenu(), nullptr);
    // The tabs move to their new heights over a short time, so the positions are compared only
    // after it.
    harness_.advance(0.2);
    EXPECT_FLOAT_EQ(layer->getTab(1)->getPositionY(), kHeight + lift);
    EXPECT_FLOAT_EQ(layer->getTab(0)->getPositionY(), kHeight + 2.5f * lift);

    layer->setToMenuState(OptionsMenuLayer::Account, 0, false);
    EXPECT_NE(layer->getChangePasswordItem(), nullptr);
    EXPECT_NE(layer->getFacebookItem(), nullptr);
    layer->setToMenuState(OptionsMenuLayer::Credits, 0, false);
    EXPECT_EQ(layer->getCreditsLayer()->getParent(), layer->getContentPanel());
    layer->setToMenuState(OptionsMenuLayer::Gameplay, 0, false);
    // Leaving the tab takes the credits off the panel but does not destroy them: the getter still
    // returns the layer, now without a parent.
    EXPECT_EQ(layer->getCreditsLayer()->getParent(), nullptr);
}

TEST_F(OptionsTest, EverySpeedTapPostsTheChangeAndOneFlushFollowsTheLastChange) {
    OptionsMenuLayer* layer = pushOverScene();
    int posts = 0;
    // Counts notifications through a pointer to the test's own variable. It derives from Ref
    // because the notification centre calls selectors on such objects.
    struct Counter : engine::Ref {
        int* count;
        void on(engine::Ref*) { ++*count; }
    };
    auto* counter = new Counter();
    counter->count = &posts;
    engine::NotificationCenter::getInstance()->addObserver(counter, engine::callfuncO_selector(&Counter::on),
                                                           OptionsMenuLayer::kBattleSpeedChanged, nullptr);
    // Fetches the item anew on each call, so no pointer is held to a button of a menu that has
    // been rebuilt.
    auto speedItem = [&](int tag) { return layer->getBattleSpeedMenu()->getChildByTag(tag); };

    harness_.tap(centre(speedItem(3)));
    EXPECT_EQ(SettingsManager::sharedInstance()->GetBattleSpeed(), 3);
    EXPECT_EQ(layer->getBattleSpeedLabel()->getString(), text("OptionsMenu", "BattlePhaseSpeed") + "2.5x");
    // The chosen speed is shown in full white, and the other buttons are darkened to 166 per
    // channel.
    EXPECT_EQ(static_cast<engine::MenuItemSprite*>(speedItem(3))->getColor(), (engine::Color3B{255, 255, 255}));
    EXPECT_EQ(static_cast<engine::MenuItemSprite*>(speedItem(0))->getColor(), (engine::Color3B{166, 166, 166}));
    harness_.advance(3);
    harness_.tap(centre(speedItem(3)));  // the same speed again
    harness_.tap(centre(layer->getGridMenu()->getChildByTag(2)));
    // Two taps on a speed button give two posts, although the second changed nothing. The grid tap
    // in between posts no speed change.
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(SettingsManager::sharedInstance()->GetDefaultGridDisplay(), 2);

    // Five seconds after the first change the second one has restarted the timer.
    harness_.advance(2.5);
    // About 5.5 seconds after the speed change but only 2.5 after the grid change, so nothing is
    // written yet. Three more seconds bring the second figure to 5.5, and then both settings are
    // flushed at once.
    EXPECT_EQ(storedFile().find(SettingsManager::kBattleSpeed), std::string::npos);
    harness_.advance(3);
    EXPECT_NE(storedFile().find(SettingsManager::kDefaultGridDisplay), std::string::npos);
    // The timer fires once per series of changes and is taken off the schedule after the flush.
    EXPECT_FALSE(layer->isScheduled(static_cast<engine::SEL_Schedule>(&OptionsMenuLayer::saveSettings)));

    // Leaving earlier flushes as the screen goes.
    layer->setToMenuState(OptionsMenuLayer::Audio, 0, false);
    // A quarter is exact in binary, so it appears in the file as 0.25 and can be found by plain
    // text search.
    layer->getBgmSlider()->SetValue(0.25f);
    EXPECT_EQ(storedFile().find("0.25"), std::string::npos);
    engine::Director::sharedDirector()->popScene();
    harness_.step(3);
    EXPECT_NE(storedFile().find("0.25"), std::string::npos);
    // Unregistered before the last reference is given up, so that no later post can reach a
    // deleted observer.
    engine::NotificationCenter::getInstance()->removeObserver(counter, OptionsMenuLayer::kBattleSpeedChanged);
    counter->release();
}

TEST_F(OptionsTest, TheEffectsPreviewPlaysOnTheFirstMoveThenAtMostOncePerTwoSeconds) {
    OptionsMenuLayer* layer = pushOverScene();
    const std::size_t before = previews();
    layer->setToMenuState(OptionsMenuLayer::Audio, 0, false);
    EXPECT_EQ(previews(), before) << "building the tab plays nothing";
    Slider* fx = layer->getFxSlider();
    EXPECT_FLOAT_EQ(fx->value, SettingsManager::kDefaultVolume);
    struct Step {
        double wait;
        std::size_t expected;
    };
    // Whole wall-clock seconds: 1.5 s later may still be one whole second.
    for (const Step& step : {Step{0, 1}, Step{0.5, 1}, Step{1.0, 1}, Step{1.0, 2}, Step{0.2, 2}, Step{2.5, 3}}) {
        harness_.advance(step.wait);
        // Switches between 0.3 and 0.7, so each step is a real change of value whatever the slider
        // stood at before.
        fx->SetValue(fx->value > 0.5f ? 0.3f : 0.7f);
        EXPECT_EQ(previews() - before, step.expected) << step.wait;
    }
    EXPECT_FLOAT_EQ(SettingsManager::sharedInstance()->GetSoundVolume(), fx->value);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getEffectsVolume(), fx->value);

    // Building the tab again disarms the preview.
    layer->setToMenuState(OptionsMenuLayer::Gameplay, 0, false);
    layer->setToMenuState(OptionsMenuLayer::Audio, 0, false);
    // Long enough for another preview to be allowed, yet none comes, because rebuilding the tab is
    // not a move of the slider.
    harness_.advance(3);
    EXPECT_EQ(previews() - before, 3u);
}

// --- the Facebook link ---

class OptionsLinkTest : public OptionsTest {
protected:
    // Installed before the test body runs, so that requests meet the script. The fixture only
    // keeps the address and does not delete the connection.
    void SetUp() override { server_ = &ScriptedConnection::install(); }
    static constexpr unsigned char kLink = static_cast<unsigned char>(OpCode::VorkLinkZKNToFacebook);
    static constexpr unsigned char kStat = static_cast<unsigned char>(OpCode::RetrieveStat);
    ScriptedConnection* server_ = nullptr;
};

TEST_F(OptionsLinkTest, LinkAnswersEndInABoxAndAFacebookLogout) {
    struct Case {
        short code;
        std::string message;
    };
    const Case cases[] = {
        {-100, text("Menus", "TokenInvalid")},
        {-3, text("OptionsMenu", "ErrorLinkFBAccountAlreadyLinked")},
        {-2, text("Login2", "FBIDInUse")},
        {-7, text("OptionsMenu", "ErrorLinkFBAccount")},
    };
    OptionsMenuLayer* layer = pushOverScene();
    for (const Case& c : cases) {
        // The answer is in place before the request goes out. Codes -100, -3 and -2 have messages
        // of their own, while -7 stands for a failure that gets the general one.
        server_->answer(kLink, c.code);
        // The layer and the fake serve all the cases, so the call counts have to start from zero
        // in each.
        java_.clearCalls();
        layer->linkZKNAccountToFacebook(nullptr);
        EXPECT_EQ(java_.callCount("facebookLogin"), 1);
        EXPECT_TRUE(busy());
        // Plays the Java side reporting a finished login. The link request is sent on this
        // notification and not when the button is pressed.
        engine::NotificationCenter::getInstance()->postNotification("fbinit");
        frames(6);
        MessageBox* box = shownBox();
        ASSERT_NE(box, nullptr) << c.code;
        EXPECT_EQ(boxText(box), c.message) << c.code;
        EXPECT_EQ(java_.callCount("facebookLogout"), 1) << c.code;
        // Emptied, not removed: the screen stays blocked under the box.
        EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(layer)) << c.code;
        box->removeFromParentAndCleanup(true);
        // Takes away the blocking layer that the failed link left behind, so the next case starts
        // with an open screen.
        KVGlobals::removeBusyLayerFromFirstSceneParent(layer);
    }
}

TEST_F(OptionsLinkTest, OnlyAnAskedFacebookLoginSendsTheLink) {
    OptionsMenuLayer* layer = pushOverScene();
    server_->answer(kLink, 1);
    // Nobody has pressed the link button yet, so the layer must ignore this notification.
    engine::NotificationCenter::getInstance()->postNotification("fbinit");
    frames(4);
    EXPECT_EQ(server_->sentCount(kLink), 0u);

    // A stored Facebook session: nothing at all.
    SettingsManager::sharedInstance()->setFBAccessToken("token");
    SettingsManager::sharedInstance()->setFBExpirationDate("2030-01-01");
    layer->linkZKNAccountToFacebook(nullptr);
    EXPECT_FALSE(busy());
    EXPECT_EQ(java_.callCount("facebookLogin"), 0);
    // Without the token the stored session no longer counts, and the steps below get past this
    // early exit.
    SettingsManager::sharedInstance()->setFBAccessToken("");

    // Already linked: only the box that asks for a Facebook login.
    PlayerProfile::sharedProfile().linkedFacebookId = "fb-1";
    layer->linkZKNAccountToFacebook(nullptr);
    EXPECT_EQ(boxText(shownBox()), text("OptionsMenu", "PleaseRelogWithFacebook"));
    EXPECT_EQ(java_.callCount("facebookLogin"), 0);
    shownBox()->removeFromParentAndCleanup(true);
    // Has to be cleared again, or the next attempt would end in the same box and never ask Java
    // for a login.
    PlayerProfile::sharedProfile().linkedFacebookId.clear();

    // A cancelled login drops the busy layer.
    layer->linkZKNAccountToFacebook(nullptr);
    EXPECT_TRUE(busy());
    engine::NotificationCenter::getInstance()->postNotification("fbcancelled");
    EXPECT_FALSE(busy());
    // The cancelled login also withdrew the pending link, so a late success report sends nothing.
    // The count below covers the whole test.
    engine::NotificationCenter::getInstance()->postNotification("fbinit");
    frames(4);
    EXPECT_EQ(server_->sentCount(kLink), 0u);
}

TEST_F(OptionsLinkTest, AfterALinkTheProfileIsReadAgain) {
    // One run of answers to the profile request, in order, and whether the busy layer and a box
    // are left at the end.
    struct Case {
        std::vector<short> statAnswers;
        bool busyAfter;
        bool box;
    };
    const Case cases[] = {
        {{1}, false, false},
        {{-101, -101, 1}, false, false},
        {{-100}, true, true},
        {{-5}, false, false},
    };
    // The cases show that -101 is asked again until another code comes, that -100 stops with a box
    // and a blocked screen, and that -5 gives up quietly.
    for (const Case& c : cases) {
        OptionsMenuLayer* layer = pushOverScene();
        layer->setToMenuState(OptionsMenuLayer::Account, 0, false);
        SettingsManager::sharedInstance()->setFBID("fb-42");
        server_->answer(kLink, 1);
        std::size_t next = 0;
        const std::size_t statsBefore = server_->sentCount(kStat);
        // Set anew for each case, because the handler refers to this round's counter and answer
        // list.
        server_->answerWith(kStat, [&](const RT::OperationRequest&) {
            // Once the list is used up, the last answer is repeated. For -101, -101, 1 a fourth
            // request would get 1 again, and the count below would show it.
            return ScriptedConnection::Reply{c.statAnswers[std::min(next++, c.statAnswers.size() - 1)], {}};
        });
        layer->linkZKNAccountToFacebook(nullptr);
        engine::NotificationCenter::getInstance()->postNotification("fbinit");
        // More frames than elsewhere, since the link and up to three profile requests follow one
        // another here.
        frames(30);
        EXPECT_EQ(server_->sentCount(kStat) - statsBefore, c.statAnswers.size()) << c.statAnswers.front();
        EXPECT_EQ(busy(), c.busyAfter) << c.statAnswers.front();
        EXPECT_EQ(shownBox() != nullptr, c.box) << c.statAnswers.front();
        // After a profile read that succeeded, the screen has gone from the account tab back to
        // the first one.
        if (c.statAnswers.back() == 1) {
            EXPECT_EQ(layer->getState(), OptionsMenuLayer::Gameplay);
        }
        if (MessageBox* box = shownBox()) box->removeFromParentAndCleanup(true);
        KVGlobals::removeBusyLayerFromFirstSceneParent(layer);
        // A linked id left in the shared profile would turn the next case's link into a request to
        // log in again.
        PlayerProfile::sharedProfile().linkedFacebookId.clear();
        engine::Director::sharedDirector()->popScene();
        harness_.step(2);
    }
}

// --- the password popup ---

class PasswordPopupTest : public OptionsLinkTest {
protected:
    static constexpr unsigned char kChange = static_cast<unsigned char>(OpCode::ChangePassword);
    // Opens the popup the way a player does, through the account tab and its button, and waits for
    // it to appear. The options layer is kept in options_ because the popup may be gone by the
    // time a test checks for it.
    ChangePasswordLayer* openPopup() {
        OptionsMenuLayer* layer = pushOverScene();
        layer->setToMenuState(OptionsMenuLayer::Account, 0, false);
        harness_.tap(centre(layer->getChangePasswordItem()));
        harness_.advance(0.2);
        options_ = layer;
        return layer->getChangePasswordLayer();
    }
    void fill(ChangePasswordLayer* popup, const std::string& current, const std::string& fresh,
              const std::string& repeat) {
        const std::pair<ExtendedEditBox*, std::string> texts[] = {
            {popup->getCurrentBox(), current}, {popup->getNewBox(), fresh}, {popup->getRepeatBox(), repeat}};
        for (const auto& [box, value] : texts) {
            box->setText(value);
            // Reports each text to the popup by hand, as happens when a player types, so that it
            // judges the form again. The last report sees all three texts in place.
            popup->editBoxTextChanged(box, value);
        }
    }
    OptionsMenuLayer* options_ = nullptr;
};

TEST_F(PasswordPopupTest, OpensDimmedAtTheRightPriority) {
    ChangePasswordLayer* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // The popup's priority of -1150 is lower than the -1101 of the screen's close menu, so the two
    // never share a level.
    EXPECT_EQ(popup->getTouchPriorityGiven(), -1150);
    EXPECT_TRUE(options_->getDimLayer()->isVisible());
    EXPECT_EQ(options_->getDimLayer()->getOpacity(), 150);
    EXPECT_EQ(options_->getDimLayer()->getHandlerPriority(), OptionsMenuLayer::kDimPriority);
    EXPECT_EQ(popup->getCurrentBox()->getMaxLength(), ChangePasswordLayer::kCurrentMaxLength);
    EXPECT_EQ(popup->getNewBox()->getMaxLength(), ChangePasswordLayer::kNewMaxLength);

    // The close button fades it out and then it goes.
    harness_.tap(centre(popup->getCloseButton()));
    // The popup fades before it is removed, and the dimming goes with it. Straight after the tap
    // it would still be there.
    harness_.advance(0.3);
    EXPECT_EQ(options_->getChangePasswordLayer(), nullptr);
    EXPECT_FALSE(options_->getDimLayer()->isVisible());
}

TEST_F(PasswordPopupTest, TheChangeButtonWorksOnlyWhileTheFormAgrees) {
    ChangePasswordLayer* popup = openPopup();
    // An answer is ready although no request is expected, so that one sent by mistake would run
    // its normal course and be counted.
    server_->answer(kChange, 1);
    struct Case {
        const char* current;
        const char* fresh;
        const char* repeat;
        bool valid;
    };
    // The form needs a current password, a new one that is not empty, and a repeat equal to it.
    // Two empty texts are equal but still not valid.
    for (const Case& c : {Case{"", "new-one", "new-one", false}, Case{"old", "new-one", "new-two", false},
                          Case{"old", "", "", false}, Case{"old", "new-one", "new-one", true}}) {
        fill(popup, c.current, c.fresh, c.repeat);
        EXPECT_EQ(popup->isFormValid(), c.valid) << c.current << "/" << c.fresh << "/" << c.repeat;
        const engine::Color3B expected = c.valid ? engine::Color3B{255, 255, 255} : engine::Color3B{166, 166, 166};
        EXPECT_EQ(popup->getChangeButton()->getColor(), expected);
        // The third tick judges only the repeat. In the first case it is lit, since both new texts
        // agree, although the missing current password keeps the form invalid.
        const bool repeatAgrees = std::string(c.repeat) == c.fresh && !std::string(c.repeat).empty();
        const engine::Color3B tick = repeatAgrees ? engine::Color3B{255, 255, 255} : engine::Color3B{166, 166, 166};
        EXPECT_EQ(popup->getTick(3)->getColor(), tick);
        // Only the invalid cases are tapped. Controls that stay enabled show that no change was
        // started, since a started one locks them.
        if (!c.valid) {
            harness_.tap(centre(popup->getChangeButton()));
            EXPECT_TRUE(popup->areControlsEnabled());
        }
    }
    // Gives a request that is still queued the chance to go out before the count is taken.
    frames(4);
    EXPECT_EQ(server_->sentCount(kChange), 0u);
}

TEST_F(PasswordPopupTest, ReturnInTheRepeatBoxSendsTheChangeWithoutTheSession) {
    SettingsManager::sharedInstance()->setAutoLogin(true);
    ChangePasswordLayer* popup = openPopup();
    server_->answer(kChange, 1);
    ASSERT_TRUE(harness_.typeText(popup->getCurrentBox(), "old-secret", true));
    ASSERT_TRUE(harness_.typeText(popup->getNewBox(), "new-secret", true));
    // Return in the first two boxes must not submit, even though the current password is already
    // there.
    EXPECT_EQ(server_->sentCount(kChange), 0u);
    ASSERT_TRUE(harness_.typeText(popup->getRepeatBox(), "new-secret", true));
    // While the answer is pending, the controls are locked and the busy layer covers the screen,
    // so the change can't be sent twice.
    EXPECT_FALSE(popup->areControlsEnabled());
    EXPECT_TRUE(busy());
    frames(6);
    ASSERT_EQ(server_->sentCount(kChange), 1u);
    const RT::OperationRequest* request = nullptr;
    // Picks the last change request out of what was sent. The pointer refers into the server's own
    // list, so it is read before anything else is sent.
    for (const RT::OperationRequest& r : server_->sent())
        if (r.getOperationCode() == kChange) request = &r;
    ASSERT_NE(request, nullptr);
    const RT::Hashtable& p = request->getParameters();
    // The request carries parameters 101 to 103 and leaves out 100. The key is printed as an int
    // because a byte would appear as a character.
    for (RT::nByte key : {101, 102, 103}) EXPECT_TRUE(p.contains(RT::KeyObject<RT::nByte>(key))) << int(key);
    EXPECT_FALSE(p.contains(RT::KeyObject<RT::nByte>(100)));
    EXPECT_EQ(SettingsManager::sharedInstance()->ZKNPass(), "new-secret");
    EXPECT_EQ(options_->getChangePasswordLayer(), nullptr);
    EXPECT_FALSE(busy());
}

TEST_F(PasswordPopupTest, WithoutAutomaticLoginTheNewPasswordIsNotKept) {
    SettingsManager::sharedInstance()->setAutoLogin(false);
    // An old password is stored first, so the check below tells a real change of the stored value
    // from one that was never set.
    SettingsManager::sharedInstance()->setZKNPass("old-secret");
    ChangePasswordLayer* popup = openPopup();
    server_->answer(kChange, 1);
    fill(popup, "old-secret", "new-secret", "new-secret");
    harness_.tap(centre(popup->getChangeButton()));
    frames(6);
    EXPECT_EQ(server_->sentCount(kChange), 1u);
    EXPECT_EQ(SettingsManager::sharedInstance()->ZKNPass(), "");
    EXPECT_EQ(options_->getChangePasswordLayer(), nullptr);
}

TEST_F(PasswordPopupTest, ARejectedChangeKeepsTheTextsAndGivesTheBoxesBack) {
    struct Case {
        short code;
        std::string message;
    };
    for (const Case& c :
         {Case{-1, text("OptionsMenu", "ErrorChangePassword")}, Case{-101, KVGlobals::getTimeOutMessage()}}) {
        ChangePasswordLayer* popup = openPopup();
        server_->answer(kChange, c.code);
        // Differs from all the typed texts, so the check at the end shows that a failed change
        // leaves the stored password alone.
        SettingsManager::sharedInstance()->setZKNPass("kept");
        fill(popup, "wrong", "new-secret", "new-secret");
        harness_.tap(centre(popup->getChangeButton()));
        EXPECT_FALSE(popup->getNewBox()->isEnabled());
        frames(6);
        MessageBox* box = shownBox();
        ASSERT_NE(box, nullptr);
        // Only the first ten characters are compared, so the box may differ in the rest of its
        // text.
        EXPECT_EQ(boxText(box).substr(0, 10), c.message.substr(0, 10));
        // The answer alone does not unlock the form. It stays locked under the message until its
        // button is tapped.
        EXPECT_FALSE(popup->areControlsEnabled());
        harness_.tap(centre(box->getButton1()));
        harness_.step();
        EXPECT_TRUE(popup->areControlsEnabled());
        EXPECT_TRUE(popup->getNewBox()->isEnabled());
        EXPECT_EQ(popup->getCurrentBox()->getText(), "wrong");
        EXPECT_EQ(popup->getRepeatBox()->getText(), "new-secret");
        EXPECT_EQ(SettingsManager::sharedInstance()->ZKNPass(), "kept");
        EXPECT_FALSE(busy());
        // Each case opens the popup on a new screen, so the old one is popped first.
        engine::Director::sharedDirector()->popScene();
        harness_.step(2);
    }
}

// --- credits ---

class CreditsTest : public OptionsTest {
protected:
    // Builds a new layer in a new scene on each call, so it picks up whatever name table is loaded
    // at that moment. The default size is smaller than the screen, which leaves a strip outside
    // the view.
    CreditsLayer* show(const engine::Size& size = {600, 400}) {
        harness_.runScene(engine::Scene::create());
        CreditsLayer* credits = CreditsLayer::createWithSize(-1150, size);
        harness_.runningScene()->addChild(credits);
        harness_.step();
        return credits;
    }
    // Logos are not labels and give an empty text, so an item of the wrong kind fails the
    // comparison.
    static std::string itemText(engine::Node* item) {
        auto* label = dynamic_cast<engine::LabelTTF*>(item);
        return label ? label->getString() : "";
    }
    // Puts a "Credits" table of our own in the loaded string table.
    static void setNames(engine::Ref* names) {
        engine::Dictionary* table = Localization::getCurrentLocaleDict();
        engine::Dictionary* credits = engine::Dictionary::create();
        // Passing null leaves the entry out altogether, which is a different case from an entry of
        // the wrong type.
        if (names) credits->setObject(names, "Names");
        // Changes the process-wide string table, which must be loaded already. Layers built
        // afterwards see it until the table is purged.
        table->setObject(credits, "Credits");
    }
};

TEST_F(CreditsTest, NamesThenMusicEngineThanksAndTheClosingLine) {
    CreditsLayer* credits = show();
    const auto& items = credits->getItems();
    auto* groups = dynamic_cast<engine::Array*>(Localization().vGetRealValue("Credits", "Names", nullptr));
    ASSERT_NE(groups, nullptr);
    std::size_t names = 0;
    // Every entry of a group becomes one item, the title as well as the names.
    for (std::size_t g = 0; g < groups->count(); ++g)
        names += static_cast<engine::Array*>(groups->objectAtIndex(g))->count();
    // The six others are the music label and its logo, the engine label and its logo, the thanks
    // and the closing line, in that order.
    ASSERT_EQ(items.size(), names + 6);
    EXPECT_EQ(itemText(items[0]), "Design");
    // The first entry of a group is its title and has a colour of its own; the names under it are
    // black.
    EXPECT_EQ(static_cast<engine::LabelTTF*>(items[0])->getColor(), (engine::Color3B{83, 163, 190}));
    EXPECT_EQ(static_cast<engine::LabelTTF*>(items[1])->getColor(), (engine::Color3B{0, 0, 0}));
    EXPECT_EQ(itemText(items[names]), text("CreditsExtended", "MusicBy"));
    EXPECT_EQ(itemText(items.back()), text("CreditsExtended", "ForPlaying"));
    EXPECT_FLOAT_EQ(items[0]->getPositionY(), credits->getTopBound());

    // A logo wider than its limit shrinks to it; the engine's logo sits 10
    // into the gap below its label.
    engine::Node* musicLogo = items[names + 1];
    // The limit is 0.6 of the view's width, so 360 of 600.
    EXPECT_FLOAT_EQ(musicLogo->getContentSize().width * musicLogo->getScaleX(), 0.6f * 600);
    engine::Node* engineLabel = items[names + 2];
    engine::Node* engineLogo = items[names + 3];
    // Items are placed by their upper edge, so the lower edge is the position less the height.
    const float labelBottom = engineLabel->getPositionY() - engineLabel->getContentSize().height;
    // The gap of 10 and the shift of 10 cancel out, so the logo begins right at the lower edge of
    // its label.
    EXPECT_FLOAT_EQ(engineLogo->getPositionY(), labelBottom - 10 + 10);
    EXPECT_FLOAT_EQ(engineLogo->getScaleX(), 1.0f) << "480 wide fits in 0.9 x 600";
}

TEST_F(CreditsTest, BadOrMissingNameGroupsAreSkipped) {
    show();  // loads the table
    const std::string music = text("CreditsExtended", "MusicBy");
    setNames(nullptr);
    // Without usable names the list starts with the music credit and no gap or empty item before
    // it.
    EXPECT_EQ(itemText(show()->getItems().front()), music);
    setNames(engine::String::create("not a list"));
    EXPECT_EQ(itemText(show()->getItems().front()), music);

    engine::Array* names = engine::Array::create();
    engine::Array* alone = engine::Array::create();
    alone->addObject(engine::String::create("Title alone"));
    engine::Array* mixed = engine::Array::create();
    mixed->addObject(engine::String::create("Crew"));
    // An entry that is not a string, put between two good ones: it is left out, and the name after
    // it must still appear.
    mixed->addObject(engine::Dictionary::create());
    mixed->addObject(engine::String::create("Ada"));
    names->addObject(engine::String::create("a group that is not a list"));
    names->addObject(alone);
    names->addObject(mixed);
    setNames(names);
    CreditsLayer* credits = show();
    const auto& items = credits->getItems();
    // Guards the four indexed reads below, which would run past the end of a shorter list.
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(itemText(items[0]), "Title alone");
    EXPECT_EQ(itemText(items[1]), "Crew");
    EXPECT_EQ(itemText(items[2]), "Ada");
    EXPECT_EQ(itemText(items[3]), music);
    // The title alone is followed by its 3 and the group's 10.
    const float titleBottom = items[0]->getPositionY() - items[0]->getContentSize().height;
    EXPECT_FLOAT_EQ(items[1]->getPositionY(), titleBottom - 3 - 10);
    // Drops the altered table, so that the next lookup loads the real one again.
    Localization::purge();
}

TEST_F(CreditsTest, DragGlideAndSpringBack) {
    CreditsLayer* credits = show();
    engine::Node* first = credits->getItems().front();
    const float top = first->getPositionY();
    harness_.drag({300, 100}, {300, 300}, 4);
    // The exact distance is left open: half of the 200 dragged is enough to show that the list
    // follows the finger.
    EXPECT_GT(first->getPositionY(), top + 100);
    harness_.advance(0.2);
    const float gliding = first->getPositionY();
    harness_.advance(5);
    const float rest = first->getPositionY();
    // After the release the list may go on gliding but must not have fallen back below its
    // starting height.
    EXPECT_GE(gliding, top);
    // The list is longer than the view: after the glide it stays within the band.
    engine::Node* last = credits->getItems().back();
    const float bottom = last->getPositionY() - last->getContentSize().height;
    EXPECT_TRUE(rest >= credits->getTopBound() - 0.5f);
    // Either the last item's lower edge has not risen above the lower bound, or the list rests at
    // its top, the only place a list shorter than the view could be.
    EXPECT_TRUE(bottom <= credits->getBottomBound() + 0.5f || rest <= credits->getTopBound() + 0.5f);
    // Dragged down past the top, it springs back to the top bound.
    harness_.drag({300, 300}, {300, 100}, 4);
    harness_.drag({300, 300}, {300, 100}, 4);
    harness_.advance(5);
    EXPECT_NEAR(first->getPositionY(), credits->getTopBound(), 0.5f);
    // A touch that begins above the view is not claimed.
    const float settled = first->getPositionY();
    // The view is 400 high on a screen of 480, so a touch at 470 starts outside it. Although the
    // drag goes on into the view, the list must not move.
    harness_.drag({300, 470}, {300, 300}, 4);
    EXPECT_FLOAT_EQ(first->getPositionY(), settled);
}

}  // namespace
