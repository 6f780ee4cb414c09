// The splash and login screens driven by taps and typing, against the
// development server in this process on 127.0.0.1 and on the harness's
// manual clock. Every loop is bounded in frames and in real time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "engine/TransitionScene.h"
#include "engine/testing/Harness.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/LoginSetUsername.h"
#include "frontend/LoginSplashScene.h"
#include "frontend/MainMenuScene.h"
#include "net/game/ServerLib.h"
#include "profile/CatalogFiles.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"

namespace frontendtest {
namespace {

constexpr int kMaxFrames = 60 * 90;
constexpr auto kMaxRealTime = std::chrono::seconds(30);
constexpr const char* kEmail = "commander@example.com";
constexpr const char* kPassword = "marrow-and-iron";

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

engine::Point centre(engine::Node* node) {
    return node->convertToWorldSpace({node->getContentSize().width / 2, node->getContentSize().height / 2});
}

class AccountScreensTest : public ::testing::Test {
protected:
    AccountScreensTest() : harness_(options()) {
        java_.defineCipher();
        char pattern[] = "/tmp/vosk-frontend-XXXXXX";
        if (::mkdtemp(pattern)) folder_ = pattern;
        PlayerStatLayer::sharedLayer();
        const std::string folder = folder_;
        CatalogFiles::setCacheFolderProvider([folder] { return folder; });
        StartupHooks::install();
    }
    ~AccountScreensTest() override {
        resetProcessStateForTests();
        CatalogFiles::setCacheFolderProvider(nullptr);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    static engine::testing::HarnessOptions options() {
        engine::testing::HarnessOptions o;
        o.assetRoots = {FRONTEND_ASSETS_DIR};
        return o;
    }
    void SetUp() override {
        devserver::GameServerOptions options;
        options.db = ":memory:";
        options.world = FRONTEND_WORLD_DIR;
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        devserver::DevServerOptions transport;
        transport.port = 0;
        server_ = std::make_unique<devserver::DevServer>(service_.operations(), transport);
        ASSERT_TRUE(server_->start());
        ASSERT_TRUE(ServerLib::getInstance()->replaceServerAddress(LoginExistingAccountScene::kLiveServerType,
                                                                   "127.0.0.1:" + std::to_string(server_->port())));
        ASSERT_EQ(service_.accounts().registerWithEmail(kEmail, kPassword, ""), 1);
    }
    void TearDown() override {
        ServerLib::purgeInstance();
        if (server_) server_->stop();
    }

    void frame() {
        harness_.step();
        ServerLib::getInstance()->update();
        server_->poll();
    }
    bool until(const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kMaxFrames && std::chrono::steady_clock::now() - start < kMaxRealTime; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    // The screen layer of the running scene once no transition runs.
    template <class Screen>
    Screen* waitForScreen() {
        Screen* screen = nullptr;
        until([&] {
            engine::Scene* running = harness_.runningScene();
            if (dynamic_cast<engine::TransitionScene*>(running)) return false;
            screen = dynamic_cast<Screen*>(running->getChildByTag(Screen::kLayerTag));
            return screen != nullptr;
        });
        return screen;
    }
    MessageBox* shownBox() {
        MessageBox* last = nullptr;
        for (engine::Node* child : harness_.runningScene()->getChildren())
            if (auto* box = dynamic_cast<MessageBox*>(child)) last = box;
        return last;
    }
    static std::string boxText(MessageBox* box) {
        auto* label = dynamic_cast<engine::LabelTTF*>(box->getContent());
        return label ? label->getString() : "";
    }
    void snapshot(const std::string& name) {
        // Kept in the build tree for a person to look at.
        std::filesystem::create_directories(FRONTEND_SNAPSHOT_DIR);
        const std::string path = std::string(FRONTEND_SNAPSHOT_DIR) + "/" + name + ".png";
        EXPECT_TRUE(harness_.snapshot(path)) << path;
        EXPECT_GT(std::filesystem::file_size(path), 0u);
    }
    // From a fresh store: the splash, its Login button, the login screen with
    // its boxes given back.
    LoginExistingAccountScene* openLoginFromSplash() {
        harness_.runScene(LoginSplashScene::scene());
        auto* splash = waitForScreen<LoginSplashScene>();
        if (!splash) {
            ADD_FAILURE() << "no splash\n" << harness_.dump();
            return nullptr;
        }
        snapshot("splash");
        engine::Node* login = nullptr;
        for (engine::Node* child : splash->getChildren())
            if (auto* menu = dynamic_cast<engine::Menu*>(child); menu && !menu->getChildren().empty())
                login = menu->getChildren().back();
        if (!login) {
            ADD_FAILURE() << "no Login button\n" << harness_.dump();
            return nullptr;
        }
        harness_.tap(centre(login));
        auto* screen = waitForScreen<LoginExistingAccountScene>();
        if (!screen) {
            ADD_FAILURE() << "no login screen\n" << harness_.dump();
            return nullptr;
        }
        harness_.advance(1.0);
        harness_.step();
        return screen;
    }

    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    std::string folder_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
};

TEST_F(AccountScreensTest, LoggingInFromTheSplashRunsTheLoginSequenceToTheFirstScreen) {
    SettingsManager::sharedInstance()->setAutoLogin(false);
    LoginExistingAccountScene* screen = openLoginFromSplash();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->isFormValid());
    ASSERT_TRUE(harness_.typeText(screen->getEmailBox(), std::string("  ") + kEmail + "\n", true));
    EXPECT_EQ(screen->getEmailBox()->getText(), kEmail);  // trimmed on return
    EXPECT_FALSE(screen->isFormValid());
    // Confirming an incomplete form does nothing.
    harness_.tap(centre(screen->getConfirmButton()));
    EXPECT_EQ(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen), false);
    ASSERT_TRUE(harness_.typeText(screen->getPasswordBox(), kPassword));
    EXPECT_TRUE(screen->isFormValid());
    snapshot("login");
    harness_.tap(centre(screen->getConfirmButton()));

    bool reached = until([&] {
        engine::Scene* running = harness_.runningScene();
        return dynamic_cast<MainMenuScene*>(running) != nullptr;
    });
    ASSERT_TRUE(reached) << harness_.dump();
    snapshot("first-screen");
    SettingsManager* settings = SettingsManager::sharedInstance();
    EXPECT_EQ(settings->ZKNEmail(), kEmail);
    EXPECT_EQ(settings->ZKNPass(), "");  // automatic login off
    EXPECT_FALSE(harness_.logContains(kPassword));
}

TEST_F(AccountScreensTest, AWrongPasswordOffersPasswordRetrieval) {
    LoginExistingAccountScene* screen = openLoginFromSplash();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(harness_.typeText(screen->getEmailBox(), kEmail));
    ASSERT_TRUE(harness_.typeText(screen->getPasswordBox(), "not-the-password", true));
    MessageBox* box = nullptr;
    ASSERT_TRUE(until([&] { return (box = shownBox()) != nullptr; }));
    EXPECT_EQ(boxText(box), text("Login2", "InvalidLogin"));
    snapshot("invalid-login");
    // The boxes stay away under the error box.
    EXPECT_FALSE(screen->getEmailBox()->isEnabled());

    harness_.tap(centre(box->getButton1()));  // retrieve password
    MessageBox* answer = nullptr;
    ASSERT_TRUE(until([&] { return (answer = shownBox()) != nullptr && answer != box; }));
    const std::string sent = Localization::format(text("Login2", "PasswordRetrievalSent"), std::string(kEmail));
    const std::string failed = Localization::format(text("Login2", "PasswordRetrievalError"), std::string(kEmail));
    EXPECT_TRUE(boxText(answer) == sent || boxText(answer) == failed) << boxText(answer);
    harness_.tap(centre(answer->getButton1()));
    harness_.step();
    EXPECT_TRUE(screen->getEmailBox()->isEnabled());
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen));
}

TEST_F(AccountScreensTest, ANewPlayerIsAskedForACommanderNameOfLettersAndDigits) {
    service_.players()->setTutorialState(LoginSequence::kStateCommanderName);
    LoginExistingAccountScene* login = openLoginFromSplash();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(harness_.typeText(login->getEmailBox(), kEmail));
    ASSERT_TRUE(harness_.typeText(login->getPasswordBox(), kPassword, true));
    auto* screen = waitForScreen<LoginSetUsername>();
    ASSERT_NE(screen, nullptr) << harness_.dump();
    harness_.advance(1.0);
    harness_.step();
    snapshot("commander-name");

    // Typing adds to the box: each try starts from an empty box.
    for (const char* bad : {"Iron Marrow", "Marrow!", ""}) {
        screen->getNameBox()->setText("");
        ASSERT_TRUE(harness_.typeText(screen->getNameBox(), bad)) << bad;
        EXPECT_FALSE(screen->isFormValid()) << bad;
    }
    screen->getNameBox()->setText("");
    ASSERT_TRUE(harness_.typeText(screen->getNameBox(), "IronMarrow7"));
    EXPECT_TRUE(screen->isFormValid());
}

}  // namespace
}  // namespace frontendtest
