// The tutorial match loader against a scripted server: when it fetches, when
// it pushes the battle, where it goes once the battle is popped, and its
// error replies.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BattleSceneTestSupport.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/startup/GameScreenFactory.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleTutorialPhase.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/TransitionScene.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"
#include "ui/ScreenFactory.h"

namespace battletest {
namespace {

// The scripted match table is built with this id and the loader is asked to open it, so a request
// carrying it shows that the id went through unchanged.
constexpr int kMatch = 131;

// Expected texts come from the same lookup the program uses, so a reworded string does not break
// these tests; only a wrong table or key does.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// The fake screens' tags: the campaign map carries its pin.
constexpr int kMainMenuTag = 7001;
constexpr int kLoginTag = 7002;
constexpr int kOverlayTag = 7003;

// Start-up's screens with the ways out of the tutorial faked: the campaign
// map records its pin, the main menu and the login screen are tagged scenes.
struct TutorialScreens : GameScreenFactory {
    // Holds a reference to the fixture's vector, which therefore has to outlive the factory. Pins
    // recorded here can be read by a test without going through the factory.
    explicit TutorialScreens(std::vector<int>& pins) : pins(pins) {}
    engine::Node* campaignMap(int pin) override {
        pins.push_back(pin);
        return engine::Node::create();
    }
    // The layer handed in becomes a direct child of the tagged scene, as a caller of the real
    // screen would expect, while the tag lets a test recognise the scene once it runs.
    engine::Scene* mainMenuScene(engine::Node* layer) override {
        engine::Scene* scene = engine::Scene::create();
        scene->setTag(kMainMenuTag);
        scene->addChild(layer);
        return scene;
    }
    engine::Scene* loginExistingAccountScene() override {
        engine::Scene* scene = engine::Scene::create();
        scene->setTag(kLoginTag);
        return scene;
    }
    engine::Node* mainMenuTutorialOverlay() override {
        if (!fakeOverlay) return GameScreenFactory::mainMenuTutorialOverlay();
        engine::Node* overlay = engine::Node::create();
        overlay->setTag(kOverlayTag);
        return overlay;
    }
    std::vector<int>& pins;
    bool fakeOverlay = false;
};

// Fixture for a loader that can run from its first request to its way out: a session key, a user
// id, tutorial state 200, a scripted server and faked screens are in place before a test body
// starts.
class TutorialLoader : public SceneTest {
protected:
    explicit TutorialLoader(bool paint = false, engine::Size design = {1024, 768})
        : SceneTest(paint, design), server_(ScriptedConnection::install()) {
        java_.defineCipher();
        StartupHooks::install();
        SettingsManager::sharedInstance()->setZKNSessionKey("sk-2231");
        SettingsManager::sharedInstance()->setZKNUserId("42");
        PlayerStatLayer::sharedLayer()->tutorialState = 200;
        auto screens = std::make_unique<TutorialScreens>(pins_);
        // The raw pointer is taken before the move, because ownership passes to ScreenFactory and
        // the unique_ptr is empty afterwards.
        screens_ = screens.get();
        ScreenFactory::install(std::move(screens));
    }

    // Return code 1 with the match under parameter 103 is the successful reply. It stands for
    // repeated requests: the cases that fetch twice script it once and still see the battle
    // reopen.
    void answerWithMatch() {
        RT::Hashtable parameters;
        parameters.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::Hashtable>(worldMatchTable(kMatch)));
        server_.answer(OpCode::MatchGet, 1, parameters);
    }
    // Builds the loader's scene, runs it and finds the layer by its tag. The result is null if
    // that child is missing or of another type, so tests that use the pointer directly check it
    // first.
    BattleTutorialPhase* run(bool showMap) {
        engine::Scene* scene = BattleTutorialPhase::scene(kMatch, showMap);
        harness().runScene(scene);
        return dynamic_cast<BattleTutorialPhase*>(scene->getChildByTag(BattleTutorialPhase::kLayerTag));
    }
    // Match id of the nth MatchGet request, counted from 0; other operations are skipped and do
    // not use up an index. With one MatchGet sent, requestedMatch(0) reads its parameter 102 and
    // requestedMatch(1) returns 0.
    int requestedMatch(std::size_t nth) const {
        std::size_t seen = 0;
        for (const RT::OperationRequest& r : server_.sent()) {
            if (r.getOperationCode() != OpCode::MatchGet) continue;
            if (seen++ == nth) return RT::readValue<int>(r.getParameters(), RT::KeyObject<RT::nByte>(102), 0);
        }
        return 0;
    }
    // Looks at the running scene itself, so a battle that is merely pending in the loader does not
    // count.
    bool battleRunning() {
        engine::Scene* running = harness().runningScene();
        return running && dynamic_cast<BattleScene*>(running->getChildByTag(BattleScene::kLayerTag));
    }
    // Searches the running scene's direct children and returns the first box found, or null. A box
    // hung deeper in the tree would be missed.
    MessageBox* messageBox() {
        engine::Scene* running = harness().runningScene();
        if (!running) return nullptr;
        for (engine::Node* child : running->getChildren())
            if (auto* box = dynamic_cast<MessageBox*>(child)) return box;
        return nullptr;
    }
    // The battle is up, then popped with the state the stat reply brought.
    void popBattleWith(int state, bool campaignCompleted) {
        // A failed ASSERT leaves this helper but not the test that called it, so the caller's
        // later checks still run.
        ASSERT_TRUE(battleRunning());
        // Both values are in place before the pop, since the loader decides its way from them when
        // it becomes the running scene again. The three frames give it time to do so.
        PlayerStatLayer::sharedLayer()->tutorialState = state;
        PlayerProfile::sharedProfile().setHasCompletedCampaign(campaignCompleted ? 1 : 0);
        engine::Director::sharedDirector()->popScene();
        step(3);
    }

    // Frames with the connection served; advance() passes time the same way.
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            // The connection is served ahead of the frame, so a reply delivered here can already
            // take effect in the frame that follows.
            ServerLib::getInstance()->update();
            harness().step();
        }
    }
    // Adding 0.999 before the cast rounds a partial frame up. At 60 frames a second, 0.01 s is 0.6
    // frames and becomes 1, while 1.0 s stays at 60.
    void advance(double seconds) { step(static_cast<int>(seconds * 60 + 0.999)); }

    // Members are built in declaration order, so the fake Java backend exists before the
    // constructor installs the scripted connection.
    FakeJavaBackend java_;
    ScriptedConnection& server_;
    std::vector<int> pins_;
    // Not owned: the factory belongs to ScreenFactory, and this pointer is good for as long as
    // that factory stays installed.
    TutorialScreens* screens_ = nullptr;
};

// The request count runs on across the two loaders: the one without the map accounts for the first
// request, so the second loader's own fetch shows as a count of 2.
TEST_F(TutorialLoader, FetchesAtOnceWithoutTheMapAndThreeSecondsAfterEnteringWithIt) {
    {
        BattleTutorialPhase* loader = run(false);
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->getMapPicture(), nullptr);
        step(2);
        EXPECT_EQ(server_.sentCount(OpCode::MatchGet), 1u);
        EXPECT_EQ(requestedMatch(0), kMatch);
        // No reply is scripted for MatchGet in this test, so the request stays open and the busy
        // layer has to be still up.
        EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(loader));
    }
    BattleTutorialPhase* loader = run(true);
    ASSERT_NE(loader, nullptr);
    ASSERT_NE(loader->getMapPicture(), nullptr);
    EXPECT_NE(loader->getMarker(), nullptr);
    EXPECT_EQ(loader->getMapPicture()->getChildByTag(BattleTutorialPhase::kIconTag) != nullptr, true);
    const float markerY = loader->getMarker()->getPosition().y;
    // 2.9 s is 174 frames and the 0.2 s below adds 12, so the two checks lie on either side of the
    // three seconds, which are 180 frames.
    advance(2.9);
    EXPECT_EQ(server_.sentCount(OpCode::MatchGet), 1u) << "still only the first loader's request";
    EXPECT_NE(loader->getMarker()->getPosition().y, markerY) << "the marker bobs";
    advance(0.2);
    EXPECT_EQ(server_.sentCount(OpCode::MatchGet), 2u);
}

TEST_F(TutorialLoader, AnAnswerDuringTheEnterTransitionIsPushedOneFrameAfterIt) {
    answerWithMatch();
    // An empty scene runs first, so that the fade has an outgoing scene to replace.
    harness().runScene(engine::Scene::create());
    engine::Scene* scene = BattleTutorialPhase::scene(kMatch, false);
    // The layer is fetched from its own scene before that scene is wrapped in the transition,
    // because run() would start the scene without a fade.
    auto* loader = dynamic_cast<BattleTutorialPhase*>(scene->getChildByTag(BattleTutorialPhase::kLayerTag));
    engine::Director::sharedDirector()->replaceScene(
        engine::TransitionFade::create(BattleTutorialPhase::kFadeSeconds, scene));
    // Long enough for the request and its reply, but well within the fade, so the battle has to be
    // held as pending.
    step(4);
    EXPECT_TRUE(loader->hasPendingBattle()) << "answered while the fade runs";
    EXPECT_FALSE(battleRunning());
    advance(BattleTutorialPhase::kFadeSeconds);
    step(3);
    EXPECT_TRUE(battleRunning());
    EXPECT_FALSE(loader->hasPendingBattle());
    EXPECT_TRUE(loader->isBattleShown());
}

// Each case gives the tutorial state when the loader starts, the state and campaign flag when the
// battle is popped, and the outcome. For example, 200 to 200 fetches the match again, 200 to 300
// opens the map at pin 113, and 200 to 200 with the campaign completed gives pin -1. Starting from
// 0, the match is fetched again even though the state became 500 and the campaign is completed.
// The pin is not checked in cases that fetch again.
TEST_F(TutorialLoader, BackFromTheBattleTheTutorialStateChoosesTheWay) {
    struct Case {
        int stored;
        int now;
        bool completed;
        bool fetchesAgain;
        int pin;
    } cases[] = {
        {200, 200, false, true, 0},   {200, 300, false, false, 113}, {200, 500, false, false, -1},
        {400, 600, false, false, -1}, {200, 200, true, false, -1},   {0, 500, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " -> " << c.now << (c.completed ? " completed" : ""));
        // The starting state has to be set before run(). The campaign flag, the selected button
        // and the pins are reset too, or the checks below could pass on what the previous case
        // left.
        PlayerStatLayer::sharedLayer()->tutorialState = c.stored;
        PlayerProfile::sharedProfile().setHasCompletedCampaign(0);
        PlayerStatLayer::sharedLayer()->setSelectedButton(PlayerStatLayer::PSLButtonNone);
        pins_.clear();
        answerWithMatch();
        const std::size_t before = server_.sentCount(OpCode::MatchGet);
        run(false);
        step(3);
        popBattleWith(c.now, c.completed);
        if (c.fetchesAgain) {
            // One request from the start and one after the pop. The index before + 1 is zero-based
            // and therefore names the second of them.
            EXPECT_EQ(server_.sentCount(OpCode::MatchGet), before + 2);
            EXPECT_EQ(requestedMatch(before + 1), kMatch);
            EXPECT_TRUE(pins_.empty());
            step(3);
            EXPECT_TRUE(battleRunning()) << "the same match reopens";
            popBattleWith(300, false);  // lets the loader go
            // Lets the fade to the menu finish, so the next case does not start in the middle of a
            // transition.
            advance(BattleTutorialPhase::kFadeSeconds + 0.1);
            continue;
        }
        EXPECT_EQ(server_.sentCount(OpCode::MatchGet), before + 1);
        ASSERT_EQ(pins_.size(), 1u);
        EXPECT_EQ(pins_[0], c.pin);
        EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSelectedButton(), PlayerStatLayer::PSLButtonCampaign);
        // The map's pin is recorded as soon as the way out is built, but the menu scene is the
        // running one only after the fade, so its tag is read later.
        advance(BattleTutorialPhase::kFadeSeconds + 0.1);
        ASSERT_NE(harness().runningScene(), nullptr);
        EXPECT_EQ(harness().runningScene()->getTag(), kMainMenuTag);
    }
}

// Each error code has to bring its own text, then the login scene after the button. A time-out has
// to show no box at all and send the request again.
TEST_F(TutorialLoader, ErrorRepliesEndAtTheLoginSceneAndTimeOutsAreSentAgain) {
    struct Case {
        short code;
        const char* table;
        const char* key;
    } cases[] = {
        {-100, "Menus", "TokenInvalid"},
        {-3, "Multiplayer", "ErrorMatchNotOwned"},
        {-2, "Multiplayer", "ErrorMatchNotFound"},
        {-7, "Multiplayer", "ErrorRetrievingMatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        server_.answer(OpCode::MatchGet, c.code);
        BattleTutorialPhase* loader = run(false);
        step(3);
        MessageBox* box = messageBox();
        ASSERT_NE(box, nullptr);
        auto* label = dynamic_cast<engine::LabelTTF*>(box->getContent());
        // Content that is not a text label gives an empty string, so the comparison fails with a
        // readable message where a null label would crash.
        EXPECT_EQ(label ? label->getString() : "", text(c.table, c.key));
        EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(loader));
        // The button is activated directly, so the test does not depend on where the box is laid
        // out.
        box->getButton1()->activate();
        step(3);
        ASSERT_NE(harness().runningScene(), nullptr);
        EXPECT_EQ(harness().runningScene()->getTag(), kLoginTag);
    }

    int asked = 0;
    const RT::Hashtable match = worldMatchTable(kMatch);
    // This handler takes the place of the error reply left by the last case. The post-increment
    // makes the first two requests see 0 and 1 and time out, and the third see 2 and get the
    // match, which leaves asked at 3. It captures by reference, so asked and match must live as
    // long as requests can arrive.
    server_.answerWith(OpCode::MatchGet, [&](const RT::OperationRequest&) -> std::optional<ScriptedConnection::Reply> {
        ScriptedConnection::Reply reply;
        if (asked++ < 2) {
            reply.returnCode = ServerLib::kTimeoutReturnCode;
            return reply;
        }
        reply.parameters.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::Hashtable>(match));
        return reply;
    });
    BattleTutorialPhase* loader = run(false);
    step(10);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(messageBox(), nullptr);
    EXPECT_TRUE(battleRunning());
    EXPECT_TRUE(loader->isBattleShown());
}

// The loader is started with the map on purpose: its own fetch waits three seconds, so the first
// MatchGet in the log is the one that follows the part two reply.
TEST_F(TutorialLoader, TheLaterTutorialsRouteAndLetterPageWorkWhenStarted) {
    BattleTutorialPhase* loader = run(true);
    ASSERT_NE(loader, nullptr);
    RT::Hashtable second;
    // The character 'f' is 102, the same parameter number that requestedMatch() reads from a
    // MatchGet request. MatchGet has no scripted reply here, so the loader stays on screen for the
    // rest of the test.
    second.put(RT::KeyObject<RT::nByte>('f'), RT::ValueObject<int>(132));
    server_.answer(OpCode::TutorialGetBattleTutorialPartTwoMatch, 1, second);
    loader->LoadTutorialPartTwoMatch();
    step(5);
    EXPECT_EQ(loader->getMatchId(), 132);
    EXPECT_EQ(requestedMatch(0), 132);

    server_.answer(OpCode::TutorialGetBattleTutorialPartThreeMatch, -2);
    loader->LoadTutorialPartThreeMatch();
    step(3);
    MessageBox* box = messageBox();
    ASSERT_NE(box, nullptr);
    auto* label = dynamic_cast<engine::LabelTTF*>(box->getContent());
    EXPECT_EQ(label ? label->getString() : "", text("BattleTutorial", "ErrorGetBattleTutorialP2WrongState"));
    // Taken away by hand, since its button is not what this test is about and the steps below need
    // the loader.
    box->removeFromParentAndCleanup(true);

    EXPECT_TRUE(loader->showRoute(1));
    engine::Node* route = loader->getMapPicture()->getChildByTag(BattleTutorialPhase::kRouteTag);
    ASSERT_NE(route, nullptr);
    // Four children are one pin and three dots. Route 9 does not exist, and showRoute() reports
    // that by returning false.
    EXPECT_EQ(route->getChildrenCount(), 4u) << "the pin and a dot behind each step";
    EXPECT_FALSE(loader->showRoute(9));

    // Has to be set before letterPageDone(), which leads to the menu and asks the factory for the
    // overlay.
    screens_->fakeOverlay = true;
    loader->showLetterPage("Commander,\nthe march begins.");
    ASSERT_NE(loader->getChildByTag(BattleTutorialPhase::kLetterPageTag), nullptr);
    loader->letterPageDone(nullptr);
    EXPECT_EQ(loader->getChildByTag(BattleTutorialPhase::kLetterPageTag), nullptr);
    advance(BattleTutorialPhase::kFadeSeconds + 0.1);
    engine::Scene* menu = harness().runningScene();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getTag(), kMainMenuTag);
    EXPECT_NE(menu->getChildByTag(kOverlayTag), nullptr);
    // The pins are not cleared in this test, so the comparison also proves that the campaign map
    // was built exactly once.
    EXPECT_EQ(pins_, std::vector<int>{-1});
}

// The reply handlers are called directly with a hand-made operation, so each return code can be
// tried without playing a match to its end. A time-out resends the same request, a refused session
// shows a box and stays, and another error such as -7 leaves without a box.
TEST_F(TutorialLoader, TheEndOfATutorialMatchRetriesOnTimeOutAndOtherwiseLeavesTheBattle) {
    enum Step { Stat, Contracts };
    struct Case {
        Step step;
        short code;
        unsigned char resent;  // the request sent again, or 0
        bool box;
        bool leaves;
    } cases[] = {
        {Stat, static_cast<short>(ServerLib::kTimeoutReturnCode), OpCode::RetrieveStat, false, false},
        {Stat, static_cast<short>(ServerLib::kSessionRefusedReturnCode), 0, true, false},
        {Stat, -7, 0, false, true},
        {Contracts, static_cast<short>(ServerLib::kTimeoutReturnCode), OpCode::GetContracts, false, false},
        {Contracts, static_cast<short>(ServerLib::kSessionRefusedReturnCode), 0, true, false},
        {Contracts, -7, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.step == Stat ? "stat " : "contracts ") << c.code);
        answerWithMatch();
        run(false);
        step(3);
        ASSERT_TRUE(battleRunning());
        engine::Scene* battleScene = harness().runningScene();
        auto* battle = dynamic_cast<BattleScene*>(battleScene->getChildByTag(BattleScene::kLayerTag));
        // The test puts up the busy layer itself, as a request in flight would have it; whether
        // the handler takes it down is checked below.
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(battle, "", true);
        const std::size_t before = c.resent ? server_.sentCount(c.resent) : 0;
        auto* op = new SentOperation(9, c.step == Stat ? OpCode::RetrieveStat : OpCode::GetContracts, nullptr, nullptr);
        op->returnCode = c.code;
        if (c.step == Stat) battle->OnRetrieveStatAfterTutorial(op);
        else battle->OnGetContracts(op);
        // The test holds the reference that came with new and gives it up once the handler has
        // returned.
        op->release();
        // The battle goes with the next frame.
        EXPECT_EQ(KVGlobals::isBusyLayerOfFirstSceneParentVisible(battle), !c.leaves);
        step(2);
        if (c.resent) {
            EXPECT_EQ(server_.sentCount(c.resent), before + 1);
        }
        EXPECT_EQ(messageBox() != nullptr, c.box);
        if (c.box) {
            auto* label = dynamic_cast<engine::LabelTTF*>(messageBox()->getContent());
            EXPECT_EQ(label ? label->getString() : "", text("Menus", "TokenInvalid"));
        }
        EXPECT_EQ(harness().runningScene() != battleScene, c.leaves);
        if (MessageBox* box = messageBox()) box->removeFromParentAndCleanup(true);
        // With the tutorial state still at 200, a loader that comes back fetches its match again.
        // Without this, the standing reply would open another battle between the cases.
        server_.silence(OpCode::MatchGet);
        engine::Director::sharedDirector()->popToRootScene();
        step(3);
    }
}

class TutorialLoaderPicture : public TutorialLoader {
protected:
    // The whole map in the window: the placeholder tiles are larger than it.
    TutorialLoaderPicture() : TutorialLoader(true, {1600, 1200}) {}
};

TEST_F(TutorialLoaderPicture, TheMapWithItsMarker) {
    run(true);
    // One second is short of the three the loader waits before it fetches, so the map is still
    // showing. The marker bobs, so the picture depends on taking it after this fixed number of
    // frames.
    advance(1.0);
    snapshot("tutorial_loader_map");
}

}  // namespace
}  // namespace battletest
