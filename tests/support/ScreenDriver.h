#pragma once

#include <functional>
#include <string>
#include <vector>

#include "LocalGameServer.h"
#include "NodeCentre.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/TransitionScene.h"
#include "engine/testing/Harness.h"

class BattleScene;
class LoginExistingAccountScene;
class LoginSplashScene;
class MainMenuScene;
class MessageBox;

namespace testsupport {

// The game's screens on a headless harness, driven as a player would: frames
// stepped with the operation layer's update and, when it runs, a pass of the
// development server in this process; waits bounded in frames, never in
// wall-clock time; taps on what is shown; boxes, labels and the busy layer
// read off the running scene. Test fixtures derive from it next to
// ::testing::Test.
class ScreenDriver {
public:
    static constexpr int kFrameCap = 60 * 60;

    // `frameCap`: how many frames until() waits at the most.
    explicit ScreenDriver(const engine::testing::HarnessOptions& options, int frameCap = kFrameCap);
    virtual ~ScreenDriver();
    ScreenDriver(const ScreenDriver&) = delete;
    ScreenDriver& operator=(const ScreenDriver&) = delete;

    engine::testing::Harness& harness() { return harness_; }

    // --- the development server ---
    // Starts it on the world with its accounts in memory and points the
    // operation layer's server of that type at it; false, with the failure
    // added to the test, when it does not start.
    bool startServer(const std::string& world, int serverType);
    bool startServer(const std::string& world);  // the live server
    // Drops the operation layer, then stops the server.
    void stopServer();
    // A folder of the test's own (`/tmp/<prefix>-XXXXXX`), removed with the
    // driver; the catalogs' cache files go there once asked.
    const std::string& makeScratchFolder(const std::string& prefix);
    void cacheCatalogsInScratchFolder();
    const std::string& scratchFolder() const { return folder_; }
    // The game started as a suite runs it: the sidebar made (it points the
    // catalogs' cache at the Java side's folder), then the cache moved to the
    // scratch folder, the start-up's hooks in.
    void startUpTheGame();
    // A harness on that asset pack with a window (frame and design) of that
    // size; painting the render textures when asked.
    static engine::testing::HarnessOptions onAssets(const std::string& root, engine::Size window = {1024, 768},
                                                    bool paint = false);

    // --- logging in ---
    // A new login screen run, found and past its fade-in.
    LoginExistingAccountScene* openLoginScreen();
    // The e-mail and the password typed into the screen, the return key after
    // the password; false when a box did not open.
    bool typeLogin(LoginExistingAccountScene* screen, const std::string& email, const std::string& password);
    // Both, then the main menu once it runs; null when it does not come.
    MainMenuScene* logIn(const std::string& email, const std::string& password);
    // The splash's New Account button, or its Login button.
    static engine::Node* splashButton(LoginSplashScene* splash, bool newAccount);

    // --- frames ---
    // One frame: the harness stepped, the operation layer updated, the
    // server's pass.
    virtual void frame();
    void frames(int count);
    void settle(int count = 40) { frames(count); }
    // Frames until done() holds; false when the cap ran out first.
    bool until(const std::function<bool()>& done) { return until(done, frameCap_); }
    bool until(const std::function<bool()>& done, int maxFrames);
    void setFrameCap(int frames) { frameCap_ = frames; }

    // --- the screen ---
    // Where snapshot() finds the golden pictures and leaves what it drew.
    void comparePicturesWith(const std::string& goldenFolder, const std::string& snapshotFolder);
    // Checks the running scene against <golden folder>/<name>.png.
    void snapshot(const std::string& name);
    static engine::Point centre(engine::Node* node) { return testsupport::centre(node); }
    // A tap on the node's centre, as a person taps what they see: a node off
    // stage, hidden, or whose centre is outside the window fails the test and
    // is not tapped. No frame passes.
    void tap(engine::Node* node);
    // The running scene's main menu once no transition runs, or null.
    MainMenuScene* mainMenu() const;
    // The running scene's layer tagged Screen::kLayerTag once no transition
    // runs, or null; and the frames until it is there.
    template <class Screen>
    Screen* shownScreen() const {
        engine::Scene* running = harness_.runningScene();
        if (!running || dynamic_cast<engine::TransitionScene*>(running)) return nullptr;
        return dynamic_cast<Screen*>(running->getChildByTag(Screen::kLayerTag));
    }
    template <class Screen>
    Screen* waitForScreen() {
        Screen* screen = nullptr;
        until([&] { return (screen = shownScreen<Screen>()) != nullptr; });
        return screen;
    }
    // The message boxes on the running scene, oldest first; the first and the
    // one shown on top, or null.
    std::vector<MessageBox*> boxes() const;
    MessageBox* messageBox() const;
    MessageBox* shownBox() const;
    static std::string boxText(MessageBox* box);
    // The box's first or second button tapped.
    void tapButton(MessageBox* box, int button);
    // The label's text; "" for a node that is no label.
    static std::string labelText(engine::Node* node);
    static std::string labelText(engine::Node* parent, int tag);
    // The busy layer on the running scene and its text; whether it shows.
    engine::Node* busyLayer() const;
    std::string busyText() const;
    bool busy() const;

    // --- the battle board ---
    // Where a person taps: a tile's centre, a unit's banner, and a menu item
    // placed by its position.
    static engine::Point tile(BattleScene* scene, int x, int y);
    static engine::Point banner(BattleScene* scene, int gameID);
    static engine::Point item(engine::Node* node);

protected:
    engine::testing::Harness harness_;
    LocalGameServer local_;

private:
    int frameCap_;
    bool serving_ = false;
    bool caching_ = false;
    std::string folder_;
    std::string goldenFolder_;
    std::string snapshotFolder_;
};

}  // namespace testsupport
