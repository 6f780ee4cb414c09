/*
 * Drives the game's screens for tests by stepping frames and tapping or reading what the running
 * scene holds. Each wait goes through until(), which calls frame(), and that advances the harness,
 * the client's ServerLib and, while serving_ is set, the in-process server. Lookups start from the
 * harness's running scene each time and keep no node between calls. startServer() has to come
 * before a login that needs the server, and comparePicturesWith() before snapshot().
 */
#include "ScreenDriver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "GoldenPicture.h"
#include "app/startup/StartupHooks.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Menu.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/LoginSplashScene.h"
#include "frontend/MainMenuScene.h"
#include "net/game/ServerLib.h"
#include "profile/CatalogFiles.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"

namespace testsupport {

ScreenDriver::ScreenDriver(const engine::testing::HarnessOptions& options, int frameCap)
    : harness_(options), frameCap_(frameCap) {}

ScreenDriver::~ScreenDriver() {
    // The provider is set for the whole process and would go on naming the folder that is removed
    // next.
    if (caching_) CatalogFiles::setCacheFolderProvider(nullptr);
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

bool ScreenDriver::startServer(const std::string& world, int serverType) {
    std::string error;
    if (!local_.start(world, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    serving_ = true;
    if (!ServerLib::getInstance()->replaceServerAddress(serverType, local_.address())) {
        ADD_FAILURE() << "the client took no address for the server type " << serverType;
        return false;
    }
    return true;
}

bool ScreenDriver::startServer(const std::string& world) {
    return startServer(world, LoginExistingAccountScene::kLiveServerType);
}

void ScreenDriver::stopServer() {
    ServerLib::purgeInstance();
    local_.stop();
    serving_ = false;
}

const std::string& ScreenDriver::makeScratchFolder(const std::string& prefix) {
    // mkdtemp writes the real name over the six X's, so it needs a buffer it can change; when it
    // fails, folder_ stays as it was.
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data())) folder_ = pattern;
    return folder_;
}

void ScreenDriver::cacheCatalogsInScratchFolder() {
    // The provider holds a copy of the path, so makeScratchFolder() must run first; a folder made
    // later is not picked up.
    const std::string folder = folder_;
    CatalogFiles::setCacheFolderProvider([folder] { return folder; });
    caching_ = true;
}

void ScreenDriver::startUpTheGame() {
    PlayerStatLayer::sharedLayer();
    cacheCatalogsInScratchFolder();
    StartupHooks::install();
}

engine::testing::HarnessOptions ScreenDriver::onAssets(const std::string& root, engine::Size window, bool paint) {
    engine::testing::HarnessOptions options;
    // Equal frame and design sizes make one design point one pixel, which textContrastInside()
    // relies on.
    options.frameSize = window;
    options.designSize = window;
    options.assetRoots = {root};
    options.softwareRenderer = paint;
    return options;
}

LoginExistingAccountScene* ScreenDriver::openLoginScreen() {
    harness_.runScene(LoginExistingAccountScene::scene());
    LoginExistingAccountScene* screen = nullptr;
    until([&] {
        screen = dynamic_cast<LoginExistingAccountScene*>(
            harness_.runningScene()->getChildByTag(LoginExistingAccountScene::kLayerTag));
        return screen != nullptr;
    });
    if (!screen) return nullptr;
    harness_.advance(1.0);
    frame();
    return screen;
}

bool ScreenDriver::typeLogin(LoginExistingAccountScene* screen, const std::string& email, const std::string& password) {
    // A failure at the e-mail box skips the password, so the return key is not sent on a
    // half-filled form.
    return harness_.typeText(screen->getEmailBox(), email) &&
           harness_.typeText(screen->getPasswordBox(), password, true);
}

MainMenuScene* ScreenDriver::logIn(const std::string& email, const std::string& password) {
    LoginExistingAccountScene* screen = openLoginScreen();
    if (!screen || !typeLogin(screen, email, password)) return nullptr;
    MainMenuScene* scene = nullptr;
    // The assignment inside the condition keeps the result of the last look, so a wait that runs
    // out returns null.
    until([&] { return (scene = dynamic_cast<MainMenuScene*>(harness_.runningScene())) != nullptr; });
    return scene;
}

// Knows the menu by its having exactly two children, the first for a new account and the last for
// login. Null when no such menu is on the splash; adding a third item to that menu would break the
// search.
engine::Node* ScreenDriver::splashButton(LoginSplashScene* splash, bool newAccount) {
    engine::Node* button = nullptr;
    for (engine::Node* child : splash->getChildren())
        if (auto* menu = dynamic_cast<engine::Menu*>(child); menu && menu->getChildren().size() == 2)
            button = newAccount ? menu->getChildren().front() : menu->getChildren().back();
    return button;
}

// Virtual, and until() and frames() step through it, so a fixture's override takes part in every
// wait.
void ScreenDriver::frame() {
    harness_.step();
    ServerLib::getInstance()->update();
    if (serving_) local_.poll();
}

void ScreenDriver::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

// Looks before each frame and once more after the last, so a condition met by the final frame
// still counts. With maxFrames 10 that is up to 10 frames and 11 looks; a condition that already
// holds costs no frame.
bool ScreenDriver::until(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        frame();
    }
    return done();
}

void ScreenDriver::comparePicturesWith(const std::string& goldenFolder, const std::string& snapshotFolder) {
    goldenFolder_ = goldenFolder;
    snapshotFolder_ = snapshotFolder;
}

void ScreenDriver::snapshot(const std::string& name) {
    // ASSERT_FALSE returns from here when it fails, so no check runs with an empty golden folder.
    ASSERT_FALSE(goldenFolder_.empty()) << "no golden pictures for " << name;
    EXPECT_TRUE(GoldenPicture(goldenFolder_, snapshotFolder_).check(harness_, name));
}

void ScreenDriver::tap(engine::Node* node) {
    if (!node) {
        ADD_FAILURE() << "a tap on no node";
        return;
    }
    // A node can be visible itself and still sit under a hidden parent, so the whole chain up to
    // the scene is checked.
    for (engine::Node* n = node; n; n = n->getParent()) {
        if (!n->isRunning() || !n->isVisible()) {
            ADD_FAILURE() << "a tap on a node not shown: " << node->describe();
            return;
        }
    }
    const engine::Point at = centre(node);
    const engine::Point origin = harness_.director().getVisibleOrigin();
    const engine::Size size = harness_.director().getVisibleSize();
    // The edges count as inside: in a window 1024 wide with its origin at 0, x = 1024 is tapped
    // and 1025 fails. Only the centre is tested, so a node partly outside can still be tapped.
    if (at.x < origin.x || at.y < origin.y || at.x > origin.x + size.width || at.y > origin.y + size.height) {
        ADD_FAILURE() << "a tap outside the window at " << at.x << "," << at.y << ": " << node->describe();
        return;
    }
    harness_.tap(at);
}

MainMenuScene* ScreenDriver::mainMenu() const {
    engine::Scene* running = harness_.runningScene();
    return dynamic_cast<engine::TransitionScene*>(running) ? nullptr : dynamic_cast<MainMenuScene*>(running);
}

std::vector<MessageBox*> ScreenDriver::boxes() const {
    std::vector<MessageBox*> out;
    engine::Scene* running = harness_.runningScene();
    if (!running) return out;
    // Only direct children of the scene are looked at; a box nested deeper is not found.
    for (engine::Node* child : running->getChildren())
        if (auto* box = dynamic_cast<MessageBox*>(child)) out.push_back(box);
    return out;
}

MessageBox* ScreenDriver::messageBox() const {
    const std::vector<MessageBox*> all = boxes();
    return all.empty() ? nullptr : all.front();
}

MessageBox* ScreenDriver::shownBox() const {
    const std::vector<MessageBox*> all = boxes();
    return all.empty() ? nullptr : all.back();
}

std::string ScreenDriver::boxText(MessageBox* box) { return box ? labelText(box->getContent()) : ""; }

// Any number but 1 means the second button. The box must not be null, while a missing button is
// reported by tap().
void ScreenDriver::tapButton(MessageBox* box, int button) { tap(button == 1 ? box->getButton1() : box->getButton2()); }

std::string ScreenDriver::labelText(engine::Node* node) {
    // The cast gives null for a null node as well, so both that and a node of another type read as
    // "".
    auto* label = dynamic_cast<engine::LabelTTF*>(node);
    return label ? label->getString() : "";
}

std::string ScreenDriver::labelText(engine::Node* parent, int tag) {
    return parent ? labelText(parent->getChildByTag(tag)) : "";
}

engine::Node* ScreenDriver::busyLayer() const {
    engine::Scene* running = harness_.runningScene();
    return running ? running->getChildByTag(KVGlobals::kBusyLayerTag) : nullptr;
}

std::string ScreenDriver::busyText() const {
    engine::Node* busy = busyLayer();
    // "(none)" tells a missing layer apart from one whose label is empty.
    return busy ? labelText(busy, KVGlobals::kBusyLabelTag) : "(none)";
}

bool ScreenDriver::busy() const { return KVGlobals::isBusyLayerOfFirstSceneParentVisible(harness_.runningScene()); }

// Tile centres are in the terrain node's space; converting through that node takes in where the
// board currently lies in the window.
engine::Point ScreenDriver::tile(BattleScene* scene, int x, int y) {
    return scene->getTerrainNode()->convertToWorldSpace(scene->positionCenterAt(x, y));
}

// The gameID must belong to a BattleUnit in the scene, as its banner is read straight away.
engine::Point ScreenDriver::banner(BattleScene* scene, int gameID) {
    auto* unit = dynamic_cast<BattleUnit*>(scene->getUnitWithGameID(gameID));
    return scene->getTerrainNode()->convertToWorldSpace(unit->getBanner()->getCentre());
}

// A node's position is given in its parent's space, so the parent converts it and the node must
// have one. Unlike centre(), this does not use the node's size.
engine::Point ScreenDriver::item(engine::Node* node) {
    return node->getParent()->convertToWorldSpace(node->getPosition());
}

}  // namespace testsupport
