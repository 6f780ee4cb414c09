// Options and codex as a player reaches them: logged in against the
// development server in this process, from the sidebar of the main menu, and
// pushed over a scene as the battle does. Snapshots go to the build tree.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/SettingsManager.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "campaign/CodexInfoLayer.h"
#include "campaign/CodexMenuCategoryLayer.h"
#include "campaign/CodexMenuLayer.h"
#include "ScreenDriver.h"
#include "TextContrast.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/MenuItem.h"
#include "engine/Scene.h"
#include "engine/TransitionScene.h"
#include "engine/UserDefault.h"
#include "engine/testing/Harness.h"
#include "frontend/ChangePasswordLayer.h"
#include "frontend/CreditsLayer.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/MainMenuScene.h"
#include "frontend/MainMenuTutorialLayer.h"
#include "frontend/NewsLayer.h"
#include "frontend/OptionsMenuLayer.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/PlayerProfile.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "engine/Sprite.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/Slider.h"
#include "ui/Tab.h"
#include "ui/TransitionDissolve.h"

namespace {

// Plays three whole sessions of the client, one test each, with the real login screen, sidebar and
// server replies. The fixture first prepares settings and startup, then starts the server with one
// registered account, and every test enters through logIn(). From there openFromSidebar() hands
// back the screen that a sidebar button put into the main menu, and the tests tap, drag and type
// on it while time moves only through the harness. Settings, profile and sidebar are process-wide
// singletons, so a later step sees what an earlier one changed, and the destructor resets them
// between tests.
constexpr int kMaxFrames = 60 * 90;
constexpr const char* kEmail = "commander@example.com";
constexpr const char* kPassword = "marrow-and-iron";
constexpr const char* kNewPassword = "iron-and-marrow";

class OptionsCodexFlowTest : public ::testing::Test, protected testsupport::ScreenDriver {
protected:
    // The settings folder is pointed at a scratch directory before the game starts up, so startup
    // and everything after it read and write there and each test begins without stored settings.
    OptionsCodexFlowTest() : ScreenDriver(onAssets(FRONTEND_ASSETS_DIR), kMaxFrames) {
        java_.defineCipher();
        engine::UserDefault::getInstance()->setFolder(makeScratchFolder("vosk-options-flow"));
        startUpTheGame();
        comparePicturesWith(FRONTEND_GOLDEN_DIR, FRONTEND_SNAPSHOT_DIR);
    }
    // Runs after TearDown() has stopped the server, and before the fake Java backend and the
    // driver are destroyed, so the reset singletons can still reach both.
    ~OptionsCodexFlowTest() override { resetProcessStateForTests(); }

    void SetUp() override {
        ASSERT_TRUE(startServer(FRONTEND_WORLD_DIR));
        ASSERT_EQ(local_.service().accounts().registerWithEmail(kEmail, kPassword, "Aldric"), 1);
        // With automatic login on, a successful password change stores the new password, which the
        // first test checks through ZKNPass().
        SettingsManager::sharedInstance()->setAutoLogin(true);
        // Past the tutorials, so the sidebar takes taps.
        local_.service().players()->setTutorialState(800);
    }
    void TearDown() override { stopServer(); }

    // The login screen with the account's e-mail and a password, to the main menu.
    MainMenuScene* logIn(const std::string& password) {
        harness_.runScene(LoginExistingAccountScene::scene());
        LoginExistingAccountScene* login = nullptr;
        // Looks the layer up again on each pass, since the running scene can change while waiting.
        // The enabled e-mail box is the sign that the screen accepts input.
        until([&] {
            login = dynamic_cast<LoginExistingAccountScene*>(
                harness_.runningScene()->getChildByTag(LoginExistingAccountScene::kLayerTag));
            return login && login->getEmailBox()->isEnabled();
        });
        if (!login) return nullptr;
        harness_.advance(1.0);
        // The screen fills in the stored e-mail; typing adds to a field.
        if (login->getEmailBox()->getText() != kEmail && !harness_.typeText(login->getEmailBox(), kEmail))
            return nullptr;
        // The last argument ends the typing with Return, and that submits the form: no login
        // button is tapped.
        if (!harness_.typeText(login->getPasswordBox(), password, true)) return nullptr;
        MainMenuScene* scene = nullptr;
        // The assignment inside the condition keeps the scene that ended the wait. If the main
        // menu never comes, the result stays null and the caller's assertion reports it.
        until([&] { return (scene = mainMenu()) != nullptr; });
        harness_.advance(0.5);
        return scene;
    }
    // A sidebar button tapped, and the screen swap run to its end.
    template <class Screen>
    Screen* openFromSidebar(MainMenuScene* scene, int button) {
        engine::Node* node = PlayerStatLayer::sharedLayer()->getChildByTag(button);
        if (!node) return nullptr;
        tap(node);
        harness_.advance(0.41);
        // A different layer in the main menu makes the cast null, so the caller's check also
        // catches a button that opened the wrong screen.
        return dynamic_cast<Screen*>(scene->getMainLayer());
    }

    FakeJavaBackend java_;
};

TEST_F(OptionsCodexFlowTest, OptionsFromTheSidebarChangeSettingsAndThePassword) {
    MainMenuScene* scene = logIn(kPassword);
    ASSERT_NE(scene, nullptr) << harness_.dump();
    auto* options = openFromSidebar<OptionsMenuLayer>(scene, PlayerStatLayer::PSLButtonOptions);
    ASSERT_NE(options, nullptr) << harness_.dump();
    // Inside the main menu the sidebar is the way out, so the screen is built without a close
    // button.
    EXPECT_EQ(options->getCloseButton(), nullptr);
    snapshot("options-gameplay");

    // The tag of a speed button is also the value that ends up in the settings, here 2.
    harness_.tap(centre(options->getBattleSpeedMenu()->getChildByTag(2)));
    EXPECT_EQ(SettingsManager::sharedInstance()->GetBattleSpeed(), 2);

    harness_.tap(centre(options->getTab(OptionsMenuLayer::Audio)->getCenterNode()));
    ASSERT_EQ(options->getState(), OptionsMenuLayer::Audio);
    snapshot("options-audio");
    Slider* fx = options->getFxSlider();
    // The engine's call log keeps growing, so the count before the drags is subtracted later.
    const std::size_t before = engine::AudioEngine::getInstance()->countCalls("playEffect BRFD_SFX_Dirur_Attack_01");
    const engine::Point knob = centre(fx->getKnob());
    harness_.drag(knob, knob + engine::Point{60, 0});
    harness_.advance(0.8);
    // Starts where the first drag left the knob, 60 to the right, and ends 40 to the left of the
    // original place. The volume therefore can't land back on its default.
    harness_.drag(knob + engine::Point{60, 0}, knob + engine::Point{-40, 0});
    // Both drags move the slider, but the second follows within two seconds of the first preview,
    // so only one effect is played.
    EXPECT_EQ(engine::AudioEngine::getInstance()->countCalls("playEffect BRFD_SFX_Dirur_Attack_01") - before, 1u);
    EXPECT_NE(SettingsManager::sharedInstance()->GetSoundVolume(), SettingsManager::kDefaultVolume);
    // Settings are flushed five seconds after the last change; 5.1 seconds is just past that.
    harness_.advance(5.1);
    // Reads the file itself and not the settings object, which would know the new volume even
    // without a flush.
    std::ifstream stored(engine::UserDefault::getInstance()->filePath());
    std::stringstream file;
    file << stored.rdbuf();
    EXPECT_NE(file.str().find(SettingsManager::kSoundVolume), std::string::npos);

    harness_.tap(centre(options->getTab(OptionsMenuLayer::Account)->getCenterNode()));
    snapshot("options-account");
    harness_.tap(centre(options->getChangePasswordItem()));
    harness_.advance(0.2);
    ChangePasswordLayer* popup = options->getChangePasswordLayer();
    ASSERT_NE(popup, nullptr);
    // No Return here or in the next two boxes, so the filled form stays open for the contrast
    // check and the snapshot.
    ASSERT_TRUE(harness_.typeText(popup->getCurrentBox(), kPassword));
    ASSERT_TRUE(harness_.typeText(popup->getNewBox(), kNewPassword));
    ASSERT_TRUE(harness_.typeText(popup->getRepeatBox(), kNewPassword));
    for (engine::Node* box :
         {static_cast<engine::Node*>(popup->getCurrentBox()), static_cast<engine::Node*>(popup->getNewBox()),
          static_cast<engine::Node*>(popup->getRepeatBox())}) {
        // Measures the rendered picture inside each box: the typed text must leave at least 40
        // readable pixels, which a check of the box's string would not show.
        const testsupport::TextContrast typed = testsupport::textContrastInside(harness_.snapshotImage(), box);
        EXPECT_GE(typed.readablePixels, 40) << "strongest contrast " << typed.strongest;
    }
    snapshot("password-popup");
    // Typing adds to a field, so the empty text leaves the repeated password as it is and only the
    // Return takes effect, sending the change.
    ASSERT_TRUE(harness_.typeText(popup->getRepeatBox(), "", true));
    // The popup goes away once the server has accepted the change, so its absence is what the test
    // waits for.
    ASSERT_TRUE(until([&] { return options->getChangePasswordLayer() == nullptr; }));
    EXPECT_EQ(SettingsManager::sharedInstance()->ZKNPass(), kNewPassword);

    harness_.tap(centre(options->getTab(OptionsMenuLayer::Credits)->getCenterNode()));
    CreditsLayer* credits = options->getCreditsLayer();
    engine::Node* first = credits->getItems().front();
    const float top = first->getPositionY();
    harness_.drag({500, 150}, {500, 350}, 4);
    harness_.advance(0.3);
    snapshot("credits-mid-scroll");
    // Two drags of 200 back against one of 200 forward pull the list beyond its top. It then has
    // five seconds to spring back to where the first item started.
    harness_.drag({500, 350}, {500, 150}, 4);
    harness_.drag({500, 350}, {500, 150}, 4);
    harness_.advance(5);
    EXPECT_NEAR(first->getPositionY(), top, 0.5);

    // Logged out, the new password logs in, typed this time.
    SettingsManager::sharedInstance()->setAutoLogin(false);
    KVGlobals::returnToLoginScene();
    harness_.step(3);
    // A result other than null means the main menu was reached, so the server has really taken
    // over the new password.
    EXPECT_NE(logIn(kNewPassword), nullptr) << harness_.dump();
}

TEST_F(OptionsCodexFlowTest, CodexFromTheSidebarAndPushedOverAScene) {
    MainMenuScene* scene = logIn(kPassword);
    ASSERT_NE(scene, nullptr) << harness_.dump();
    auto* codex = openFromSidebar<CodexMenuLayer>(scene, PlayerStatLayer::PSLButtonCodex);
    ASSERT_NE(codex, nullptr) << harness_.dump();
    CodexMenuCategoryLayer* list = codex->getUnitList();
    ASSERT_EQ(list->getItems().size(), 6u);
    EXPECT_EQ(list->getItems().front()->getTag(), 8);
    snapshot("codex-row");

    harness_.tap(centre(list->getItems()[1]));  // unit 1
    // The article takes about half a second to open. Stopping after 0.2 seconds catches the
    // curtain halfway, and the 0.3 seconds below finish it.
    harness_.advance(0.2);
    snapshot("codex-curtain");
    harness_.advance(0.3);
    ASSERT_TRUE(list->isArticleShown());
    // Position and unit number are separate things: the second entry is unit 1, while the first
    // one carries tag 8.
    EXPECT_EQ(list->getUnitId(), 1);
    snapshot("codex-article");
    harness_.tap(centre(list->getBackButton()));
    harness_.advance(0.5);
    EXPECT_FALSE(list->isArticleShown());

    harness_.tap(centre(codex->getFactionMenu()->getChildByTag(CodexMenuLayer::kOstrelButtonTag)));
    // The same list object is refilled for the other faction, so its pointer stays good but items
    // fetched earlier must not be used again.
    EXPECT_EQ(list->getItems().front()->getTag(), 12);
    // A point in the middle, 20 below the upper edge of the codex. It is converted to world space
    // because taps are given in screen coordinates and the layer has its own origin.
    harness_.tap(codex->convertToWorldSpace({codex->getContentSize().width / 2, codex->getContentSize().height - 20}));
    ASSERT_NE(codex->getInfoLayer(), nullptr);
    harness_.step();
    snapshot("codex-help");
    harness_.tap(centre(codex->getInfoLayer()->getCloseMenu()->getChildren().front()));
    EXPECT_EQ(codex->getInfoLayer(), nullptr);

    // As the battle opens it on a unit.
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    engine::Scene* pushed = CodexMenuLayer::scene(win, 4, true);
    engine::Director::sharedDirector()->pushScene(TransitionDissolve::create(0.6f, pushed));
    // Outlasts the 0.6 second dissolve. Before that the running scene would be the transition and
    // not the pushed scene.
    harness_.advance(0.7);
    EXPECT_EQ(harness_.runningScene(), pushed);
    auto* battleCodex = static_cast<CodexMenuLayer*>(pushed->getChildByTag(CodexMenuLayer::kSceneLayerTag));
    EXPECT_TRUE(battleCodex->getUnitList()->isArticleShown());
    EXPECT_EQ(battleCodex->getUnitList()->getUnitId(), 4);
    // The return value tells that something handled the back key; the main menu kept underneath
    // then becomes the running scene again.
    EXPECT_TRUE(harness_.backKey());
    harness_.advance(0.7);
    EXPECT_EQ(harness_.runningScene(), scene);

    // The options scene pushed the same way closes with its button.
    engine::Scene* optionsScene = OptionsMenuLayer::sceneWithSize(win, true);
    engine::Director::sharedDirector()->pushScene(TransitionDissolve::create(0.6f, optionsScene));
    harness_.advance(0.7);
    auto* options = static_cast<OptionsMenuLayer*>(optionsScene->getChildByTag(OptionsMenuLayer::kSceneLayerTag));
    harness_.tap(centre(options->getCloseButton()));
    harness_.advance(0.7);
    EXPECT_EQ(harness_.runningScene(), scene);

    // The two overlays nothing opens yet, as a parent would show them.
    MainMenuTutorialLayer* tutorial = MainMenuTutorialLayer::create();
    scene->addChild(tutorial, 200);
    harness_.step(10);
    snapshot("main-menu-tutorial");
    tutorial->removeFromParentAndCleanup(true);
    harness_.runScene(NewsLayer::sceneWithURL("https://example.com/news", {win.width / 2, win.height / 2},
                                              {0.8f * win.width, 0.8f * win.height}));
    harness_.step(2);
    snapshot("news");
}

// The answers a request got, in order.
class Answers : public engine::Ref {
public:
    // The callback's sender is the finished operation itself, so its return code can be read here
    // directly.
    void on(engine::Ref* sender) { codes.push_back(static_cast<SentOperation*>(sender)->returnCode); }
    std::vector<int> codes;
};

TEST_F(OptionsCodexFlowTest, TheServerChecksPasswordChangesAndFacebookLinks) {
    ASSERT_NE(logIn(kPassword), nullptr) << harness_.dump();
    ASSERT_EQ(local_.service().accounts().registerWithFacebook("token-held"), 1);
    auto* answers = new Answers();
    const auto record = engine::callfuncO_selector(&Answers::on);
    // Sends one request and waits until the recorder has a new entry, then returns the newest
    // code. Without an answer it returns 0, which none of the equality checks below expects.
    auto ask = [&](const std::function<void()>& send) {
        const std::size_t before = answers->codes.size();
        send();
        until([&] { return answers->codes.size() > before; });
        return answers->codes.size() > before ? answers->codes.back() : 0;
    };
    EXPECT_NE(ask([&] { ServerLib::getInstance()->callChangePassword("not-it", kNewPassword, answers, record); }), 1);
    devserver::AccountStore::Session session;
    // Asks the account store directly: the refused change must not have made the new password
    // valid.
    EXPECT_EQ(local_.service().accounts().loginWithEmail(kEmail, kNewPassword, session), -1);

    SettingsManager* settings = SettingsManager::sharedInstance();
    settings->setFBAccessToken("token-held");
    // The order of these three links matters. The first token belongs to the other account (-2),
    // the second is free and gets linked (1), and the third fails because this account now has a
    // link (-3).
    EXPECT_EQ(ask([&] { ServerLib::getInstance()->callVorkLinkZKNToFacebook(answers, record); }), -2);
    settings->setFBAccessToken("token-mine");
    EXPECT_EQ(ask([&] { ServerLib::getInstance()->callVorkLinkZKNToFacebook(answers, record); }), 1);
    settings->setFBAccessToken("token-other");
    EXPECT_EQ(ask([&] { ServerLib::getInstance()->callVorkLinkZKNToFacebook(answers, record); }), -3);

    // The stat reply carries the account's linked id.
    local_.service().players()->setLinkedFacebookId(settings->ZKNUserId(), "fb-1001");
    auto* sidebar = PlayerStatLayer::sharedLayer();
    EXPECT_EQ(ask([&] {
                  // The sidebar's handler fills the profile but records nothing. A second request
                  // to the recorder follows it, so waiting for that answer also gives the first
                  // one time to arrive.
                  ServerLib::getInstance()->callRetrieveStat(
                      sidebar, engine::callfuncO_selector(&PlayerStatLayer::OnRetrieveStat));
                  ServerLib::getInstance()->callRetrieveStat(answers, record);
              }),
              1);
    EXPECT_EQ(PlayerProfile::sharedProfile().linkedFacebookId, "fb-1001");
    // Released only after the last answer, because each request calls back into this object.
    answers->release();
}

}  // namespace
