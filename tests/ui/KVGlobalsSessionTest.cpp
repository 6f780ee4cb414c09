/*
 * Drives a small test screen through a server request whose answer is scripted, then checks what
 * the player is shown and what state is left behind. A request goes out through ServerLib, the
 * pumped frames bring the answer back to the screen's callback, and that callback either lifts the
 * busy layer or puts a message box on top of it. Tapping the box's button then runs the follow-up:
 * back to the login scene after a refused session, or just unblocking after a time-out. The login
 * return is also called directly, to cover being on the login scene already and having no screen
 * factory. The last test builds the message box in its eight forms and compares their parts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NodeCentre.h"
#include "WidgetTestSupport.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/StoreWrapper_JNI.h"
#include "app/testing/FakeJavaBackend.h"
#include "app/startup/GameScreenFactory.h"
#include "app/startup/StartupHooks.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "frontend/LoginExistingAccountScene.h"
#include "net/game/OperationTable.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "profile/IAPProduct.h"
#include "profile/PlayerProfile.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"

namespace {

using engine::Point;

// A screen that asks the server for the player's stats the way every screen
// does: busy layer, request, and in the answer either go on or say why.
class StatScreen : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(StatScreen)

    void refresh() {
        // The busy layer goes up before the request because the answer comes in a later frame;
        // until then the screen stays blocked.
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, Localization()("Menus", "UpdatingAccount", nullptr),
                                                          true);
        ServerLib::getInstance()->callRetrieveStat(this, engine::callfuncO_selector(&StatScreen::onRetrieveStat));
    }
    void onRetrieveStat(engine::Ref* sender) {
        auto* answer = static_cast<SentOperation*>(sender);
        answers.push_back(answer->returnCode);
        // Sampled inside the callback, since a check made after the frames could not tell whether
        // the session was cleared before or after the screen was told.
        loggedInAtAnswer = ServerLib::getInstance()->isZKNLoggedIn();
        // Success lifts the busy layer at once. The two failures leave it up and hand the next
        // step to the box's button: a time-out just unblocks the screen, a refused session leaves
        // for the login scene.
        switch (answer->returnCode) {
            case 1: KVGlobals::removeBusyLayerFromFirstSceneParent(this); break;
            case ServerLib::kTimeoutReturnCode:
                showError(KVGlobals::getTimeOutMessage(), engine::callfuncO_selector(&StatScreen::removeBusyLayer));
                break;
            case ServerLib::kSessionRefusedReturnCode:
                showError(Localization()("Menus", "TokenInvalid", nullptr),
                          engine::callfuncO_selector(&StatScreen::returnToLogin));
                break;
            default: break;
        }
    }
    void removeBusyLayer(engine::Ref*) { KVGlobals::removeBusyLayerFromFirstSceneParent(this); }
    void returnToLogin(engine::Ref*) { KVGlobals::returnToLoginScene(); }

    std::vector<int> answers;
    // Starts true so that the test's check for false can pass only if the callback ran and found
    // the session already gone.
    bool loggedInAtAnswer = true;
    MessageBox* shown = nullptr;

private:
    // The selector is what sets the two failures apart: it is called on this screen when the
    // button is tapped, so the screen must still exist then.
    void showError(const std::string& text, engine::SEL_CallFuncO onOk) {
        // The screen stays blocked under the box until it is dismissed.
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, "", false);
        // A plain pointer that holds no reference; the tests use it to read the box and tap its
        // button while the box is on show.
        shown = KVGlobals::messageBox(this, text, "OkBtn.png", "OkBtn_selected.png", this, onOk);
    }
};

// Start-up's screens, counting the sidebar's list clears.
struct CountingScreens : GameScreenFactory {
    // The counter is held by reference because the factory is handed over to ScreenFactory as a
    // unique_ptr; the fixture reads its own integer afterwards and needs no access to this object.
    explicit CountingScreens(int& cleared) : cleared(cleared) {}
    void clearSessionLists() override { ++cleared; }
    int& cleared;
};

// Starts each test with a stored session, a fake Java side, a scripted connection and a factory
// that counts list clears. A test scripts the server's answer first, then lets the screen ask,
// then pumps frames.
class KVGlobalsSessionTest : public widgettest::WidgetTest {
protected:
    KVGlobalsSessionTest() : server_(ScriptedConnection::install()) {
        // Has to come before logIn(), which stores a session key.
        java_.defineCipher();  // the stored session key is enciphered by the Java side
        StartupHooks::install();
        ScreenFactory::install(std::make_unique<CountingScreens>(listsCleared_));
        logIn();
    }

    // Stores both the key and the user id. Tests also call it midway to put a session back and see
    // it dropped again.
    void logIn() {
        SettingsManager::sharedInstance()->setZKNSessionKey("sk-2231");
        SettingsManager::sharedInstance()->setZKNUserId("4711");
    }
    // Frames with the network pump, as the Java renderer drives them.
    void frames(int n) {
        // Each round pumps the network first and then steps the engine, so one call moves both
        // requests and scenes forward.
        for (int i = 0; i < n; ++i) {
            ServerLib::getInstance()->update();
            harness().step();
        }
    }
    // Goes through a real touch at the button's centre instead of calling the selector, so a box
    // that was covered or unreachable would fail the test.
    void tapButton1(MessageBox* box) {
        engine::Node* ok = box->getButton1();
        harness().tap(testsupport::centre(ok));
    }
    // Content that is not a label gives an empty string, so a wrong kind of box shows up as a
    // failed comparison and not as a null access.
    static std::string boxText(MessageBox* box) {
        auto* label = dynamic_cast<engine::LabelTTF*>(box->getContent());
        return label ? label->getString() : "";
    }
    // The store's prices as a finished price query leaves them.
    static void fetchPrices() {
        // The product is listed before its price arrives, under the same identifier, so that the
        // price has an entry to belong to.
        IAPProduct::getProductList().emplace_back("vosk.silver", "Silver", 1, 2, 1, 1, 0, 0, 0);
        StoreWrapper_JNI::initIAPPricesFromJava({{"vosk.silver", "$0.99"}});
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_TRUE(StoreWrapper_JNI::arePricesFetched());
    }
    // Looks the layer up by tag and then checks its type, so another layer that happens to carry
    // the tag does not count.
    static bool onLoginScreen(engine::Scene* scene) {
        return dynamic_cast<LoginExistingAccountScene*>(scene->getChildByTag(LoginExistingAccountScene::kLayerTag));
    }
    StatScreen* addScreen(engine::Scene* scene) {
        StatScreen* screen = StatScreen::create();
        scene->addChild(screen);
        return screen;
    }

    FakeJavaBackend java_;
    ScriptedConnection& server_;
    int listsCleared_ = 0;
};

// The full path with two scenes on the stack: refusal, message, tap, login. The checks are split
// around the tap to show that the answer clears the session, while the lists, prices and scene
// target wait for the player's OK.
TEST_F(KVGlobalsSessionTest, ARefusedSessionSaysSoAndReturnsToLoginFromAPushedScene) {
    // A battle pushed over the main menu.
    engine::Scene* battle = engine::Scene::create();
    StatScreen* screen = addScreen(battle);
    harness().director().pushScene(battle);
    harness().step();
    ASSERT_EQ(harness().director().getSceneStackSize(), 2u);
    fetchPrices();
    // Given values other than the defaults, so that SceneTargetNone and 0 further down prove a
    // reset.
    PlayerProfile::sharedProfile().setSceneTarget(SceneTargetMultiplayerMatch, 77);
    // Scripted before refresh() so that the answer is waiting when the request goes out.
    server_.answer(OpCode::RetrieveStat, ServerLib::kSessionRefusedReturnCode);

    ASSERT_TRUE(ServerLib::getInstance()->isZKNLoggedIn());
    screen->refresh();
    EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen));
    frames(6);
    // Compared with the literal -100 although the script uses the constant, which pins the
    // constant's value. The vector also shows that the callback ran exactly once.
    ASSERT_EQ(screen->answers, (std::vector<int>{-100}));
    EXPECT_FALSE(screen->loggedInAtAnswer);  // cleared before the screen hears of it
    ASSERT_NE(screen->shown, nullptr);
    EXPECT_EQ(boxText(screen->shown), Localization()("Menus", "TokenInvalid", nullptr));
    // The box hangs on the scene itself, not on the screen that asked for it.
    EXPECT_EQ(screen->shown->getParent(), battle);
    EXPECT_EQ(listsCleared_, 0);

    // The player reads it and taps OK.
    logIn();  // a session stored meanwhile is dropped too
    // The tap runs returnToLogin() synchronously, so the session, prices, lists and scene target
    // are checked straight away. The scene change is checked after the next step.
    tapButton1(screen->shown);
    EXPECT_FALSE(ServerLib::getInstance()->isZKNLoggedIn());
    EXPECT_FALSE(StoreWrapper_JNI::arePricesFetched());
    EXPECT_EQ(listsCleared_, 1);
    EXPECT_EQ(PlayerProfile::sharedProfile().getSceneTarget(), SceneTargetNone);
    EXPECT_EQ(PlayerProfile::sharedProfile().getSceneTargetData(), 0);
    harness().step();
    // The stack goes from 2 to 1 and the scene left is the login scene, so neither the battle nor
    // the menu beneath it survives.
    EXPECT_EQ(harness().director().getSceneStackSize(), 1u);
    EXPECT_TRUE(onLoginScreen(harness().runningScene()));
    EXPECT_EQ(server_.sentCount(OpCode::RetrieveStat), 1u);  // logging out sends nothing
}

// The same refusal with nothing beneath the screen's scene: the stack stays at 1, so the running
// scene has to be exchanged and not popped.
TEST_F(KVGlobalsSessionTest, WithOneSceneTheLoginSceneReplacesIt) {
    StatScreen* screen = addScreen(scene());
    server_.answer(OpCode::RetrieveStat, ServerLib::kSessionRefusedReturnCode);
    screen->refresh();
    frames(6);
    ASSERT_NE(screen->shown, nullptr);
    tapButton1(screen->shown);
    harness().step();
    EXPECT_EQ(harness().director().getSceneStackSize(), 1u);
    EXPECT_NE(harness().runningScene(), scene());
    EXPECT_TRUE(onLoginScreen(harness().runningScene()));
}

// Session, lists and prices are cleared as usual, but the scene stays and the scene target keeps
// its values (lobby, 12), unlike in the pushed-scene test, where it is reset.
TEST_F(KVGlobalsSessionTest, OnTheLoginScreenItOnlyLogsOut) {
    harness().runScene(LoginExistingAccountScene::scene());
    // Kept to compare afterwards: a second login scene put in place of the first would have
    // another address.
    engine::Scene* login = harness().runningScene();
    PlayerProfile::sharedProfile().setSceneTarget(SceneTargetMultiplayerLobby, 12);
    fetchPrices();

    KVGlobals::returnToLoginScene();
    harness().step();
    EXPECT_FALSE(ServerLib::getInstance()->isZKNLoggedIn());
    EXPECT_EQ(listsCleared_, 1);
    EXPECT_FALSE(StoreWrapper_JNI::arePricesFetched());
    EXPECT_EQ(harness().runningScene(), login);
    EXPECT_EQ(PlayerProfile::sharedProfile().getSceneTarget(), SceneTargetMultiplayerLobby);
    EXPECT_EQ(PlayerProfile::sharedProfile().getSceneTargetData(), 12);
}

TEST_F(KVGlobalsSessionTest, WithoutTheLoginHookTheScenesStay) {
    // With no factory there is nothing to build the login scene with. Logging out does not depend
    // on it: the session still goes, the current scene stays and the reason is logged.
    ScreenFactory::install(nullptr);
    KVGlobals::returnToLoginScene();
    harness().step();
    EXPECT_EQ(harness().runningScene(), scene());
    EXPECT_FALSE(ServerLib::getInstance()->isZKNLoggedIn());
    EXPECT_TRUE(harness().logContains("no login scene to return to"));
}

// Covers the time-out path of the screen first, then the wording of the message for a range of
// status codes fed in directly.
TEST_F(KVGlobalsSessionTest, ATimeOutSaysWhatTheConnectionLastReported) {
    StatScreen* screen = addScreen(scene());
    server_.silence(OpCode::RetrieveStat);
    screen->refresh();
    // The request has to be on its way before the clock jumps. The jump goes one second past the
    // limit, and the second run of frames lets ServerLib notice it.
    frames(3);
    harness().clock().advance(ServerLib::kTimeoutSeconds + 1);
    frames(3);
    ASSERT_EQ(screen->answers, (std::vector<int>{-101}));
    ASSERT_NE(screen->shown, nullptr);
    const std::string timedOut = Localization()("Menus", "ConnectionTimedOut", nullptr);
    // The scripted connection's last word was "connected".
    EXPECT_EQ(boxText(screen->shown), timedOut + "\nError Code: 1024");
    // Unlike a refusal, a time-out does not end the session; OK only lifts the busy layer, and the
    // player stays logged in.
    tapButton1(screen->shown);
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(screen));
    EXPECT_TRUE(ServerLib::getInstance()->isZKNLoggedIn());

    struct Case {
        int status;
        const char* detail;
    };
    // Three codes share the unreachable text and 1042 has its own. The others fall back to the
    // bare number, and 1041 shows that the special codes are not one unbroken range.
    const Case cases[] = {
        {1023, "The server could not be reached."},
        {1039, "The server could not be reached."},
        {1040, "The server could not be reached."},
        {1042, "Concurrent user limit reached. Please try again later."},
        {1030, "Error Code: 1030"},
        {1041, "Error Code: 1041"},
    };
    for (const Case& c : cases) {
        // No request is needed here, because the message is worded from the last status kept. The
        // loop ends on 1041, which the disconnect check below relies on.
        ServerLib::getInstance()->onStatusChanged(c.status);
        EXPECT_EQ(KVGlobals::getTimeOutMessage(), timedOut + "\n" + c.detail) << c.status;
    }
    // A disconnect is not kept: the code before it still words the message.
    ServerLib::getInstance()->onStatusChanged(1025);
    EXPECT_EQ(KVGlobals::getTimeOutMessage(), timedOut + "\nError Code: 1041");
    // One text, overwritten by each call.
    const std::string& message = KVGlobals::getTimeOutMessage();
    ServerLib::getInstance()->onStatusChanged(1042);
    KVGlobals::getTimeOutMessage();
    EXPECT_EQ(&message, &KVGlobals::getTimeOutMessage());
    EXPECT_EQ(message, timedOut + "\nConcurrent user limit reached. Please try again later.");
}

// Text or node content, text or image buttons, one or two buttons: 2 x 2 x 2 gives the eight
// forms. The table holds the finished boxes, so they are all in the scene together when the loop
// looks at them.
TEST_F(KVGlobalsSessionTest, TheEightMessageBoxCallsBuildTheirForms) {
    using widgettest::Receiver;
    Receiver* r = Receiver::create();
    scene()->addChild(r);
    const auto cb = engine::callfuncO_selector(&Receiver::onObject);
    engine::Node* node = engine::Node::create();
    scene()->addChild(node);
    // Makes a new node for each box, because a node can have only one parent.
    const auto content = [] {
        engine::Node* n = engine::Node::create();
        n->setContentSize({50, 20});
        return n;
    };
    struct Case {
        const char* name;
        MessageBox* box;
        bool text;    // the content is the label of a text
        bool images;  // image buttons, else text buttons with labels
        bool twoButtons;
        int keyBack;  // the button the back key presses, 0 none
    };
    // The last argument of the two-button calls picks the back key's button: 1, 2, or 0 for none.
    // The one-button calls take no such argument and use button 1.
    const Case cases[] = {
        {"text, text button", KVGlobals::messageBox(node, "a", "OK", r, cb), true, false, false, 1},
        {"node, text button", KVGlobals::messageBox(node, content(), "OK", r, cb), false, false, false, 1},
        {"text, two text buttons", KVGlobals::messageBox(node, "a", "Yes", r, cb, "No", r, cb, 2), true, false, true,
         2},
        {"node, two text buttons", KVGlobals::messageBox(node, content(), "Yes", r, cb, "No", r, cb, 0), false, false,
         true, 0},
        {"text, image button", KVGlobals::messageBox(node, "a", "OkBtn.png", "OkBtn_selected.png", r, cb), true, true,
         false, 1},
        {"node, image button", KVGlobals::messageBox(node, content(), "OkBtn.png", "OkBtn_selected.png", r, cb), false,
         true, false, 1},
        {"text, two image buttons",
         KVGlobals::messageBox(node, "a", "YesBtn.png", "YesBtn_selected.png", r, cb, "NoBtn.png", "NoBtn_selected.png",
                               r, cb, 1),
         true, true, true, 1},
        {"node, two image buttons",
         KVGlobals::messageBox(node, content(), "YesBtn.png", "YesBtn_selected.png", r, cb, "NoBtn.png",
                               "NoBtn_selected.png", r, cb, 2),
         false, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.box, nullptr);
        // The calls pass a child node, yet the box is attached to the scene that contains it.
        EXPECT_EQ(c.box->getParent(), scene());
        EXPECT_EQ(c.box->getZOrder(), KVGlobals::kMessageBoxZOrder);
        EXPECT_EQ(dynamic_cast<engine::LabelTTF*>(c.box->getContent()) != nullptr, c.text);
        // A label exists only for text buttons, so its absence marks the image form.
        EXPECT_EQ(c.box->getButton1Label() == nullptr, c.images);
        EXPECT_EQ(c.box->getButton2() != nullptr, c.twoButtons);
        // Turns the row's number into the item expected; 0 becomes null, meaning that the back key
        // presses nothing.
        engine::MenuItem* expected = c.keyBack == 1   ? c.box->getButton1()
                                     : c.keyBack == 2 ? c.box->getButton2()
                                                      : nullptr;
        EXPECT_EQ(c.box->getMenu()->getKeyBackMenuItem(), expected);
    }

    // Outside a scene: no box.
    engine::Node* loose = engine::Node::create();
    // A null result is a normal outcome for a node outside a scene or for no node, so callers must
    // check before using the box.
    EXPECT_EQ(KVGlobals::messageBox(loose, "a", "OK", r, cb), nullptr);
    EXPECT_EQ(KVGlobals::messageBox(loose, content(), "OkBtn.png", "OkBtn_selected.png", r, cb, "NoBtn.png",
                                    "NoBtn_selected.png", r, cb, 1),
              nullptr);
    EXPECT_EQ(KVGlobals::messageBox(nullptr, "a", "OK", r, cb), nullptr);
}

}  // namespace
