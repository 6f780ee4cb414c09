// The battle HUD's controls and the unit information bar on battles written
// in the test (or match 77 where a replay is needed), pushed over a lobby.
#include <gtest/gtest.h>

#include <algorithm>

#include "BattleSceneTestSupport.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleUnit.h"
#include "battle/TacticalMenu.h"
#include "battle/model/Buff.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/SpriteBatchNode.h"
#include "net/game/testing/ScriptedConnection.h"
#include "profile/PlayerProfile.h"
#include "ui/Bubble.h"
#include "ui/BuffBubble.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"
#include "ui/TouchCaptureLayerColor.h"
#include "ui/TransitionDissolve.h"

namespace battletest {
namespace {

// Base of the fixtures below. Painting is off because these tests read the state of nodes;
// HUDPictures turns it on for its snapshots, and HUDReach passes other window sizes.
class BattleHUD : public ScriptedBattleTest {
protected:
    explicit BattleHUD(bool paint = false, engine::Size window = {1024, 768})
        : ScriptedBattleTest(paint, window, false) {}

    // One unit a side on a 6 x 6 map; the player has seen the round, so the
    // command phase shows at once, waiting for the opponent.
    static MatchBuilder match(bool doodads = false) {
        // Without doodads the grid has two modes and with them three, so the grid test needs both
        // forms of the match. A single entry on the 6 x 6 grid is enough for that.
        MatchBuilder m(6, 6);
        m.faction(1, kMe, true).faction(2, 77, true);
        Table state;
        state.h(1, formationTable({unitTable(1, 1, 1, 1, 1)})).h(2, formationTable({unitTable(2, 2, 2, 4, 4)}));
        m.t.i(7, 2).h(9, state);
        if (doodads) {
            MapArray grid(6, 6);
            grid.set(3, 3, 1);
            m.t.grid(15, grid);
        }
        return m;
    }

    // Returns null when the battle could not be pushed, so tests assert on the result. The wait
    // uses EXPECT because a fatal assertion is not allowed in a function that returns a value.
    BattleScene* push(const RT::Hashtable& table, bool untilReady = true) {
        BattleScene* battle = pushBattle(table);
        if (battle && untilReady) {
            EXPECT_TRUE(until([&] { return ready(battle); }));
        }
        return battle;
    }
    // Frames without the operation layer: nothing answers here.
    void frame() override { harness().step(); }
    // True once the battle is at rest: loaded, the curtain gone, the command phase reached, the
    // camera free and no action running on the scene or the top row. A tap sent earlier could miss
    // a control that is still sliding in.
    static bool ready(BattleScene* scene) {
        return scene->hasLoadedOnce() && scene->getCurtainSquares().empty() &&
               scene->getBattleScenePhase() == BattleScenePhaseCommand && !scene->camera().inputLocked &&
               scene->areHUDButtonsShown() && scene->getTopRow()->getNumberOfRunningActions() == 0 &&
               scene->getNumberOfRunningActions() == 0;
    }

    // At the height given as a share of the node's box (the bottom row's
    // buttons reach below the window's edge).
    void tapNode(engine::Node* node, float height = 0.5f) {
        // A failure here leaves only this helper, not the test that called it.
        ASSERT_NE(node, nullptr);
        // The bounding box is in the parent's coordinates, which is why the parent converts the
        // point to world space and not the node itself.
        const engine::Rect box = node->getBoundingBox();
        harness().tap(node->getParent()->convertToWorldSpace(
            {box.origin.x + box.size.width / 2, box.origin.y + box.size.height * height}));
        // One frame passes after the tap, so callers that time an animation are already a frame
        // into it.
        harness().step();
    }
    static std::string text(const char* key) { return Localization()("BattleScene", key, nullptr); }
};

TEST_F(BattleHUD, TheDropdownIgnoresItsToggleWhileItMovesAndItsItemsWorkAfter) {
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getDropdownLabels().size(), 8u);
    // The labels start fully transparent and must be opaque once the dropdown is open, which is
    // checked again after the move.
    for (engine::Sprite* label : scene->getDropdownLabels()) EXPECT_EQ(label->getOpacity(), 0);

    tapNode(scene->getDropdownToggleButton());
    EXPECT_TRUE(scene->isDropdownOpen());
    EXPECT_TRUE(scene->isDropdownMoving());
    // The move takes 0.42 s. At 0.2 s it is still under way; with the further 0.25 s below it is
    // over.
    seconds(0.2f);
    tapNode(scene->getDropdownToggleButton());
    EXPECT_TRUE(scene->isDropdownOpen()) << "the second tap is ignored";
    // While the rows move the whole menu is disabled, so the tap on Exit that follows must not
    // open a message box.
    EXPECT_FALSE(scene->getDropdownMenu()->isEnabled());
    tapNode(scene->getExitItem());
    EXPECT_EQ(messageBox(), nullptr) << "the items wait for the move";

    seconds(0.25f);
    EXPECT_FALSE(scene->isDropdownMoving());
    EXPECT_TRUE(scene->getDropdownMenu()->isEnabled());
    for (engine::Sprite* label : scene->getDropdownLabels()) EXPECT_EQ(label->getOpacity(), 255);
    tapNode(scene->getExitItem());
    EXPECT_EQ(boxText(messageBox()), text("ExitMatchAndroidPrompt"));
    // The first button cancels: the box closes and the battle stays.
    tapNode(messageBox()->getButton1());
    EXPECT_EQ(messageBox(), nullptr);

    // Hiding the rows closes it.
    scene->hideHUDButtons(0.3f);
    // The state changes in the same call, while the menus are checked only after the rows have had
    // time to move away.
    EXPECT_FALSE(scene->isDropdownOpen());
    seconds(0.45f);
    EXPECT_FALSE(scene->getDropdownMenu()->isEnabled());
    EXPECT_FALSE(scene->getDropdownToggleMenu()->isTouchEnabled());
}

TEST_F(BattleHUD, TheChatItemPushesTheTacticalMenuWithADissolve) {
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    tapNode(scene->getDropdownToggleButton());
    seconds(0.45f);
    tapNode(scene->getChatItem());
    // Right after the tap the running scene is the transition itself. The tactical menu's scene is
    // looked at only 0.7 s later, when the dissolve has finished.
    EXPECT_NE(dynamic_cast<TransitionDissolve*>(harness().runningScene()), nullptr);
    seconds(0.7f);
    engine::Scene* running = harness().runningScene();
    ASSERT_NE(running, nullptr);
    bool menu = false;
    // The menu is a child of the running scene, not the scene itself, so the children are searched
    // for its type.
    for (engine::Node* child : running->getChildren()) menu = menu || dynamic_cast<TacticalMenu*>(child) != nullptr;
    EXPECT_TRUE(menu) << harness().dump();
}

TEST_F(BattleHUD, TheAdTouchLayerStartsHiddenAndTheAdEndHidesIt) {
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    TouchCaptureLayerColor* layer = scene->getAdTouchLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_EQ(layer->getHandlerPriority(), -950);
    EXPECT_EQ(layer->getOpacity(), 0);
    // Raised by hand, as no ad runs here. Both flags are set so that the notification has to clear
    // both: a layer that was only hidden could go on taking touches.
    layer->setVisible(true);
    layer->setTouchEnabled(true);
    engine::NotificationCenter::getInstance()->postNotification("AdRemovedWithoutPlayback");
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(layer->isTouchEnabled());
}

TEST_F(BattleHUD, ExitAsksByOrdersAndStatusAndTheBackKeyDoesTheSame) {
    // Only orders given while the status is 3 bring the ExitMatchPrompt text. No orders, or a
    // status of 4 even with orders, bring the plain question.
    const struct {
        bool orders;
        int status;
        const char* key;
    } cases[] = {
        {false, 3, "ExitMatchAndroidPrompt"}, {true, 3, "ExitMatchPrompt"}, {true, 4, "ExitMatchAndroidPrompt"}};
    for (const auto& c : cases) {
        BattleScene* scene = push(match().t);
        ASSERT_NE(scene, nullptr);
        scene->setMatchStatus(c.status);
        // Puts the formation straight into the list of ordered ones; the prompt depends on that
        // list having entries, so no real order has to be given.
        if (c.orders) scene->board().getOrderedFormations().push_back(scene->getFormationWithID(1));
        scene->exitToLobbyBtnTapped(nullptr);
        EXPECT_EQ(boxText(messageBox()), text(c.key)) << c.orders << c.status;
        EXPECT_TRUE(harness().backKey()) << "the back key presses Cancel";
        EXPECT_EQ(messageBox(), nullptr);

        // With the box closed, the same key now stands for the Exit item and has to open the same
        // question again.
        EXPECT_TRUE(harness().backKey());
        harness().step();
        EXPECT_EQ(boxText(messageBox()), text(c.key)) << "the back key is the Exit item";
        // A replay may have left the clock running fast. Leaving has to set it back to 1, or the
        // lobby would run at 2.5 times its speed.
        engine::Director::sharedDirector()->setTimeScale(2.5f);
        tapNode(messageBox()->getButton2());
        harness().step(2);
        EXPECT_EQ(engine::Director::sharedDirector()->getTimeScale(), 1.0f);
        // The pointer is only compared, not followed, since the battle may already be destroyed
        // here.
        EXPECT_NE(harness().runningScene()->getChildByTag(BattleScene::kLayerTag), scene) << "Confirm leaves";
    }
}

TEST_F(BattleHUD, TheSpeedButtonsFollowTheStoredSpeed) {
    SettingsManager* settings = SettingsManager::sharedInstance();
    engine::Director* director = engine::Director::sharedDirector();
    // Each step of the setting adds 0.5 to a scale of 1: 0 gives 1.0, 1 gives 1.5, 3 gives 2.5 and
    // 4 gives 3.0. The cases move into both ends and away from both, as that is where a button is
    // switched off or on again.
    const struct {
        int stored;
        bool down;  // else up
        int speed;
        float scale;
        const char* text;
        bool downEnabled, upEnabled;
    } cases[] = {
        {4, true, 3, 2.5f, "2.5x", true, true},
        {1, true, 0, 1.0f, "1.0x", false, true},
        {3, false, 4, 3.0f, "3.0x", true, false},
        {0, false, 1, 1.5f, "1.5x", true, true},
    };
    for (const auto& c : cases) {
        settings->SetBattleSpeed(c.stored);
        BattleScene* scene = push(match().t);
        ASSERT_NE(scene, nullptr);
        // Checked before any tap: a new battle has to take over the stored setting, with no way up
        // from 4 and no way down from 0.
        EXPECT_EQ(scene->getSpeedUpButton()->isEnabled(), c.stored < 4) << c.stored;
        EXPECT_EQ(scene->getSpeedDownButton()->isEnabled(), c.stored > 0) << c.stored;
        if (c.down) scene->speedDownBtnTapped(nullptr);
        else scene->speedUpBtnTapped(nullptr);
        // The tap changes the stored setting, the director's clock and the text together; the
        // buttons are then set from the new value.
        EXPECT_EQ(settings->GetBattleSpeed(), c.speed);
        EXPECT_EQ(director->getTimeScale(), c.scale);
        EXPECT_EQ(labelText(scene, BattleScene::kSpeedTextTag), c.text);
        EXPECT_NE(scene->getChildByTag(BattleScene::kSpeedTextOutlineTag), nullptr);
        EXPECT_EQ(scene->getSpeedDownButton()->isEnabled(), c.downEnabled) << c.stored;
        EXPECT_EQ(scene->getSpeedUpButton()->isEnabled(), c.upEnabled) << c.stored;
        // The text goes after 0.6 s of real time.
        harness().step(static_cast<int>(0.6f * 60) + 2);
        // 36 frames make up the 0.6 s at 60 a second, with two to spare. The clock still runs at
        // the case's scale, up to 3.0, and must not matter for the text.
        EXPECT_EQ(scene->getChildByTag(BattleScene::kSpeedTextTag), nullptr) << c.stored;
        // The scale belongs to the director and outlives the battle, so it is reset before the
        // next case pushes its own.
        director->setTimeScale(1);
        engine::Director::sharedDirector()->popScene();
        // The pop gets two frames to take effect before the next battle is pushed.
        harness().step(2);
    }

    // An out-of-range setting shows no text and leaves the time scale.
    settings->SetBattleSpeed(7);
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    // A scale of 1.5 is neither the default nor what a neighbouring test leaves behind, so finding
    // it unchanged shows that the setting 7 was really ignored.
    director->setTimeScale(1.5f);
    scene->addSpeedText();
    EXPECT_EQ(scene->getChildByTag(BattleScene::kSpeedTextTag), nullptr);
    scene->setGameTimeScaleWithSetting(7);
    EXPECT_EQ(director->getTimeScale(), 1.5f);
}

TEST_F(BattleHUD, BattleSpeedChangedInTheCommandPhaseOnlySetsTheButtons) {
    SettingsManager* settings = SettingsManager::sharedInstance();
    engine::Director* director = engine::Director::sharedDirector();
    settings->SetBattleSpeed(2);
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    // Storing the value does not touch the HUD by itself; the notification that follows makes the
    // battle read it again.
    settings->SetBattleSpeed(4);
    engine::NotificationCenter::getInstance()->postNotification("BattleSpeedChanged");
    EXPECT_FALSE(scene->getSpeedUpButton()->isEnabled());
    EXPECT_TRUE(scene->getSpeedDownButton()->isEnabled());
    // The speed is meant for replays. Outside the battle phase the clock stays at 1, and no text
    // appears for a change that has no effect yet.
    EXPECT_EQ(director->getTimeScale(), 1.0f);
    EXPECT_EQ(scene->getChildByTag(BattleScene::kSpeedTextTag), nullptr);

    // In the battle phase it applies at once.
    scene->board().setBattleScenePhase(BattleScenePhaseBattle);
    settings->SetBattleSpeed(0);
    engine::NotificationCenter::getInstance()->postNotification("BattleSpeedChanged");
    EXPECT_TRUE(scene->getSpeedUpButton()->isEnabled());
    EXPECT_FALSE(scene->getSpeedDownButton()->isEnabled());
    EXPECT_EQ(director->getTimeScale(), 1.0f);
    // Setting 0 means a scale of 1.0, which the clock had already, so here the text is the proof
    // that the change was applied. The next change, to 3, shows in the clock as well.
    EXPECT_EQ(labelText(scene, BattleScene::kSpeedTextTag), "1.0x");
    settings->SetBattleSpeed(3);
    engine::NotificationCenter::getInstance()->postNotification("BattleSpeedChanged");
    EXPECT_EQ(director->getTimeScale(), 2.5f);
    EXPECT_EQ(labelText(scene, BattleScene::kSpeedTextTag), "2.5x");
    // Put back because the director is shared and would carry the 2.5 onwards.
    director->setTimeScale(1);
}

TEST_F(BattleHUD, TheGridCyclesThroughTranslucencyOnlyWithDoodads) {
    // Four taps from mode 0. Without doodads the grid alternates between 1, on, and 0, off. With
    // them it passes through 2, translucent, before 0, and the fourth tap shows that the cycle
    // starts again.
    const struct {
        bool doodads;
        int modes[4];
        const char* texts[4];
    } cases[] = {
        {false, {1, 0, 1, 0}, {"GridOn", "GridOff", "GridOn", "GridOff"}},
        {true, {1, 2, 0, 1}, {"GridOn", "GridOnWithTransparency", "GridOff", "GridOn"}},
    };
    for (const auto& c : cases) {
        BattleScene* scene = push(match(c.doodads).t);
        ASSERT_NE(scene, nullptr);
        // Makes sure the match really has, or lacks, doodads; otherwise the wrong cycle would be
        // tested.
        ASSERT_EQ(scene->getDoodads().empty(), !c.doodads);
        // The current mode is stored as the tag of the grid's batch, and a new battle starts at 0.
        ASSERT_EQ(scene->getGridBatch()->getTag(), 0);
        for (int i = 0; i < 4; ++i) {
            tapNode(scene->getGridButton(), 0.9f);
            EXPECT_EQ(scene->getGridBatch()->getTag(), c.modes[i]) << c.doodads << i;
            EXPECT_EQ(scene->getGridBatch()->isVisible(), c.modes[i] != 0);
            // The taps come a frame apart, well before a text fades. Each new text must therefore
            // replace the one before it, not wait for it to go.
            EXPECT_EQ(labelText(scene, BattleScene::kGridTextTag), text(c.texts[i])) << c.doodads << i;
        }
        // The text and its outline are separate children, and both have to be gone after the 0.6
        // s.
        seconds(0.65f);
        EXPECT_EQ(scene->getChildByTag(BattleScene::kGridTextTag), nullptr);
        EXPECT_EQ(scene->getChildByTag(BattleScene::kGridTextOutlineTag), nullptr);
        engine::Director::sharedDirector()->popScene();
        harness().step(2);
    }

    // A mode outside 0 to 2 stays and shows nothing.
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    // Sets a mode that no tap can reach. The handler must leave it alone rather than fall into one
    // of the known modes.
    scene->getGridBatch()->setTag(5);
    scene->toggleGridBtnTapped(nullptr);
    EXPECT_EQ(scene->getGridBatch()->getTag(), 5);
    EXPECT_EQ(scene->getChildByTag(BattleScene::kGridTextTag), nullptr);
}

TEST_F(BattleHUD, TheUnreadBadgePulsesOnTheChatItemAndZeroRemovesIt) {
    MatchSummary summary;
    summary.matchId = 5;
    summary.unreadChatCount = 0;
    // The summary has to be in the profile first, because setUnreadMessages writes the count
    // through to it. It is read back below as 1 and later as 0.
    PlayerProfile::sharedProfile().matchSummaries.push_back(summary);
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getUnreadBadge(), nullptr);

    scene->setUnreadMessages(1);
    engine::Node* badge = scene->getUnreadBadge();
    ASSERT_NE(badge, nullptr);
    // As a child of the chat item, the badge moves along with it when the dropdown slides.
    EXPECT_EQ(badge->getParent(), scene->getChatItem());
    EXPECT_EQ(PlayerProfile::sharedProfile().matchSummaries.back().unreadChatCount, 1);
    // Wait 3 s, up to 1.5 over 0.15 s, back over 0.15 s: every 3.3 s.
    const std::pair<float, float> pulse[] = {{2.95f, 1.0f}, {3.15f, 1.5f}, {3.3f, 1.0f}, {6.45f, 1.5f}, {6.6f, 1.0f}};
    float at = 0;
    // The table holds times since the badge appeared, while seconds() takes a span, so the
    // difference is waited: from 2.95 to 3.15 that is 0.2 s. The last two entries lie one period
    // of 3.3 s later and show that the pulse repeats.
    for (const auto& [time, scale] : pulse) {
        seconds(time - at);
        at = time;
        EXPECT_NEAR(badge->getScale(), scale, 0.05f) << time;
    }

    scene->setUnreadMessages(0);
    EXPECT_EQ(scene->getUnreadBadge(), nullptr);
    const auto& children = scene->getChatItem()->getChildren();
    // A null getter alone would not prove the removal, so the item's children are searched for a
    // bubble that was left behind.
    EXPECT_EQ(std::count_if(children.begin(), children.end(),
                            [](engine::Node* n) { return dynamic_cast<Bubble*>(n) != nullptr; }),
              0);
    EXPECT_EQ(PlayerProfile::sharedProfile().matchSummaries.back().unreadChatCount, 0);
}

TEST_F(BattleHUD, ReplayWithoutOrdersReplaysAtOnceAndWithOrdersAsks) {
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    // One ordered formation is enough to make the replay ask first, since loading the round again
    // would lose the order.
    scene->board().getOrderedFormations().push_back(scene->getFormationWithID(1));
    scene->replayBtnTapped(nullptr);
    EXPECT_EQ(boxText(messageBox()), text("ReplayPrompt"));
    tapNode(messageBox()->getButton1());

    scene->board().getOrderedFormations().clear();
    // Orders may be held in either list, so both are emptied before the case without a question.
    scene->board().getPreCommands().clear();
    // Switched on by hand, so that finding it off afterwards must be the work of the replay.
    scene->setSubmitEnabled(true);
    scene->replayBtnTapped(nullptr);
    EXPECT_EQ(messageBox(), nullptr);
    EXPECT_FALSE(scene->isSubmitEnabled()) << "the round loads again from the server's state";
}

TEST_F(BattleHUD, FastForwardWhilePausedResumesFirst) {
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    engine::Director* director = engine::Director::sharedDirector();
    // Set back to round 1, so that the move on to round 2 shows in the checks below.
    scene->board().setRoundNum(1);
    scene->endTurn();
    // As the replay shows them (this round's empty log ends it at once).
    scene->setReplayControlsVisible(true);
    tapNode(scene->getPauseButton());
    EXPECT_TRUE(director->isPaused());
    EXPECT_TRUE(scene->getPauseButton()->isSelected()) << "the play picture shows";
    scene->fastForwardBtnTapped(nullptr);
    // The pause is lifted in the same call, and the button goes back to its unselected picture
    // with it; no frame has run since.
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(scene->getPauseButton()->isSelected());
    // The replay is told to stop, its controls are hidden and the round counts on, all before the
    // next frame.
    EXPECT_TRUE(scene->replay().stopReplay);
    EXPECT_FALSE(scene->areReplayControlsShown());
    EXPECT_EQ(scene->getRoundNum(), 2);
    // The camera stays still until the command phase is ready.
    EXPECT_TRUE(scene->camera().cameraLock);
    ASSERT_TRUE(until([&] { return ready(scene); }));
    // ready() looks at the camera's input lock, which is a different flag, so the end of this lock
    // has to be checked on its own.
    EXPECT_FALSE(scene->camera().cameraLock);
}

TEST_F(BattleHUD, TutorialStates200And400HideTheDropdownToggle) {
    // Only the exact values 200 and 400 hide the toggle; 300 between them does not. The list ends
    // with 0, so the shared layer is left in that state.
    const std::pair<int, bool> cases[] = {{200, false}, {400, false}, {300, true}, {0, true}};
    for (const auto& [state, shown] : cases) {
        // Set before the battle is pushed, because the battle reads the state while it builds its
        // controls.
        PlayerStatLayer::sharedLayer()->tutorialState = state;
        BattleScene* scene = push(match().t);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->getDropdownToggleMenu()->isVisible(), shown) << state;
        // The toggle is hidden but not removed: it is still a child of the top row under its tag.
        EXPECT_EQ(scene->getTopRow()->getChildByTag(BattleScene::kDropdownToggleTag), scene->getDropdownToggleMenu());
        engine::Director::sharedDirector()->popScene();
        harness().step(2);
    }
}

// Every control the HUD places, in match 77 at the host's default window and
// at a small phone's: most of it inside the window, and a tap on the middle
// of what shows reaches it (each HUD control clicks first).
class HUDReach : public BattleHUD, public ::testing::WithParamInterface<engine::Size> {
protected:
    // The parameter is already set when the fixture is constructed, so it can be handed on as the
    // window's size.
    HUDReach() : BattleHUD(false, GetParam()) {}
};

TEST_P(HUDReach, EveryControlIsInsideTheWindowAndTakesATap) {
    using Control = engine::Node* (*)(BattleScene*);
    // The nodes do not exist yet when the table is written, and each case has a battle of its own.
    // Each entry therefore holds a function that fetches the control from the battle it is given;
    // the flags say what has to be opened first.
    const struct {
        const char* name;
        Control control;
        bool dropdown;  // shown once the dropdown is open
        bool replay;    // shown while a round is replayed
        bool range;     // shown for a unit that cannot take orders
    } controls[] = {
        {"dropdown toggle", [](BattleScene* b) -> engine::Node* { return b->getDropdownToggleButton(); }, false, false,
         false},
        {"chat", [](BattleScene* b) -> engine::Node* { return b->getChatItem(); }, true, false, false},
        {"update", [](BattleScene* b) -> engine::Node* { return b->getUpdateItem(); }, true, false, false},
        {"replay", [](BattleScene* b) -> engine::Node* { return b->getReplayItem(); }, true, false, false},
        {"exit", [](BattleScene* b) -> engine::Node* { return b->getExitItem(); }, true, false, false},
        {"submit", [](BattleScene* b) -> engine::Node* { return b->getSubmitButton(); }, false, false, false},
        {"initiative", [](BattleScene* b) -> engine::Node* { return b->getInitiativeButton(); }, false, false, false},
        {"grid", [](BattleScene* b) -> engine::Node* { return b->getGridButton(); }, false, false, false},
        {"fast-forward",
         [](BattleScene* b) { return b->getReplayControls()->getChildByTag(BattleScene::kFastForwardTag); }, false,
         true, false},
        {"pause", [](BattleScene* b) -> engine::Node* { return b->getPauseButton(); }, false, true, false},
        {"speed down", [](BattleScene* b) -> engine::Node* { return b->getSpeedDownButton(); }, false, true, false},
        {"speed up", [](BattleScene* b) -> engine::Node* { return b->getSpeedUpButton(); }, false, true, false},
        {"range toggle", [](BattleScene* b) { return b->getRangeToggleMenu()->getChildren().front(); }, false, false,
         true},
    };
    const engine::Size window = GetParam();
    engine::AudioEngine* audio = &harness().audio();
    SettingsManager::sharedInstance()->SetBattleSpeed(2);  // both speed buttons enabled
    // Each control gets a newly pushed battle, so what one tap does, such as leaving or pausing,
    // cannot hide the next control.
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        BattleScene* scene = push(worldMatchTable(77));
        ASSERT_NE(scene, nullptr);
        // A disabled button would take no tap and make no click, so the match has to allow
        // submitting from the start.
        ASSERT_TRUE(scene->getSubmitButton()->isEnabled());
        if (c.dropdown) {
            tapNode(scene->getDropdownToggleButton());
            // The items take taps only after the dropdown has finished moving.
            seconds(0.45f);
        }
        if (c.replay) scene->setReplayControlsVisible(true);
        if (c.range) {
            // The opponent's unit: its information and the toggle slide in.
            for (Unit* unit : scene->getUnitArray())
                if (unit->getFaction() != scene->getOwnerFaction())
                    scene->unitBannerTapped(dynamic_cast<BattleUnit*>(unit)->getBanner());
            // The toggle is placed below the window until the information bar has slid in.
            seconds(0.45f);
            ASSERT_TRUE(scene->getRangeToggleMenu()->isVisible());
        }
        engine::Node* node = c.control(scene);
        ASSERT_NE(node, nullptr);
        const engine::Rect local = node->getBoundingBox();
        // Two opposite corners are converted instead of an origin and a size, so any scaling by
        // the parents is included in the area.
        const engine::Point low = node->getParent()->convertToWorldSpace(local.origin);
        const engine::Point high = node->getParent()->convertToWorldSpace({local.maxX(), local.maxY()});
        // The box is cut to the window: what remains between these bounds is the part a player can
        // see and touch.
        const float left = std::max(0.0f, low.x), right = std::min(window.width, high.x);
        const float bottom = std::max(0.0f, low.y), top = std::min(window.height, high.y);
        ASSERT_LT(left, right);
        ASSERT_LT(bottom, top);
        // At least half of the control's area must be visible. A button 80 high with 30 below the
        // edge keeps 5/8 and passes; with 50 below it would keep 3/8 and fail.
        EXPECT_GE((right - left) * (top - bottom), 0.5f * (high.x - low.x) * (high.y - low.y));
        // Opening the dropdown has clicked already, so the record is emptied to leave only this
        // tap's sound.
        audio->clearCalls();
        // The tap goes to the middle of the visible part. The middle of the whole box could lie
        // near the edge of the window or beyond it.
        harness().tap({(left + right) / 2, (bottom + top) / 2});
        harness().step();
        // Exactly one click: none would mean that something covers the control, and two that the
        // tap was handled twice.
        EXPECT_EQ(audio->countCalls("playEffect BRFD_SFX_Click_Select"), 1u);
        // The pause button has stopped the director, and the next battle would not get ready while
        // it stands still.
        if (engine::Director::sharedDirector()->isPaused()) engine::Director::sharedDirector()->resume();
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, HUDReach, ::testing::Values(engine::Size(1280, 800), engine::Size(480, 320)),
                         [](const ::testing::TestParamInfo<engine::Size>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // sizes are cast to whole numbers and joined by a letter, as in
                             // 1280x800.
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

TEST_F(BattleHUD, TheTimerTabCountsDownUntilTheMatchIsOver) {
    MatchBuilder m = match();
    m.t.i(22, 3600);
    BattleScene* scene = push(m.t);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getTimerTab(), nullptr);
    EXPECT_TRUE(scene->getTimerTab()->isVisible());
    EXPECT_EQ(scene->getCountdownLabel()->getParent(), scene->getTimerTab());
    // The sign of the interval tells whether the countdown runs: positive while it ticks, negative
    // once it has been stopped.
    EXPECT_GT(scene->getCountdownLabel()->getTickInterval(), 0);
    EXPECT_FALSE(scene->getCountdownLabel()->getString().empty());
    scene->setMatchStatus(5);
    // The new status has no effect on the tab by itself here; this check hides it and stops the
    // label, so that no countdown goes on behind a finished match.
    scene->checkEndGameStatus();
    EXPECT_FALSE(scene->getTimerTab()->isVisible());
    EXPECT_LT(scene->getCountdownLabel()->getTickInterval(), 0);
}

// --- the information bar ---

class InfoBar : public BattleHUD {
protected:
    // Writes known values into the catalogue record of unit type 1. With health 10, attack 7 and
    // armour 3, each number stands for one label only. The change is made before a battle is
    // pushed.
    explicit InfoBar(bool paint = false) : BattleHUD(paint) {
        for (UnitData& u : GameDataCatalog<UnitData>::table())
            if (u.id == 1) {
                u.attack = 7;
                u.armour = 3;
            }
    }
    // Looks at direct children only and needs the whole text to match; the first such label is
    // returned, or null.
    static engine::LabelTTF* labelWith(engine::Node* parent, const std::string& string) {
        for (engine::Node* child : parent->getChildren())
            if (auto* label = dynamic_cast<engine::LabelTTF*>(child); label && label->getString() == string)
                return label;
        return nullptr;
    }
    // Returns the first buff bubble placed directly on the scene, or null when none is open.
    BuffBubble* bubble(BattleScene* scene) {
        for (engine::Node* child : scene->getChildren())
            if (auto* b = dynamic_cast<BuffBubble*>(child)) return b;
        return nullptr;
    }
    // Collects the labels inside the open bubble. Without a bubble or its centre node the list is
    // empty, so the searches in the tests fail cleanly instead of following a null pointer.
    std::vector<std::string> bubbleTexts(BattleScene* scene) {
        std::vector<std::string> texts;
        BuffBubble* b = bubble(scene);
        if (!b || !b->getCenterNode()) return texts;
        for (engine::Node* child : b->getCenterNode()->getChildren())
            if (auto* label = dynamic_cast<engine::LabelTTF*>(child)) texts.push_back(label->getString());
        return texts;
    }
};

TEST_F(InfoBar, SlidesInWithTheUnitAndBlocksBannerTapsWhileItMoves) {
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    Unit* unit = scene->getUnitWithGameID(1);
    ASSERT_NE(unit, nullptr);
    unit->name = "Legionary";
    engine::Sprite* bar = scene->getInfoBar();
    const float H = engine::Director::sharedDirector()->getWinSize().height;
    // At the window's full height the bar lies just above the visible area; it slides in by coming
    // down by its own height.
    EXPECT_EQ(bar->getPositionY(), H);

    scene->setSelectedUnit(unit);
    // Banner taps are blocked from the very call that selects the unit, so a second selection
    // cannot start while the bar is moving.
    EXPECT_FALSE(scene->canTapUnitBanners());
    seconds(0.32f);
    EXPECT_TRUE(scene->canTapUnitBanners());
    EXPECT_FLOAT_EQ(bar->getPositionY(), H - std::trunc(bar->getContentSize().height));
    EXPECT_EQ(scene->getRangeToggleMenu()->getPosition(), engine::Point(0, 0));
    EXPECT_TRUE(scene->getRangeToggleMenu()->isEnabled());
    EXPECT_NE(labelWith(bar, "Legionary"), nullptr);
    EXPECT_NE(labelWith(bar, "10"), nullptr) << "health";
    EXPECT_NE(labelWith(bar, "7"), nullptr) << "attack";
    EXPECT_NE(labelWith(bar, "3"), nullptr) << "armour";
    // A tap on the bar centres the camera on the unit.
    ASSERT_EQ(scene->getTerrainNode()->getNumberOfRunningActions(), 0u);
    tapNode(bar);
    // The terrain had no action running before the tap, so the one found now is the pan. The
    // camera is moved by moving the terrain.
    EXPECT_GT(scene->getTerrainNode()->getNumberOfRunningActions(), 0u);
    // Lets the pan finish before the selection is cleared.
    seconds(0.25f);

    scene->setSelectedUnit(nullptr);
    EXPECT_FALSE(scene->canTapUnitBanners());
    // The toggle stops taking taps at once, although it is still sliding away; its position is
    // checked only after the move.
    EXPECT_FALSE(scene->getRangeToggleMenu()->isEnabled());
    seconds(0.42f);
    EXPECT_EQ(bar->getPositionY(), H);
    // The labels are removed when the bar has left. Pointers to them must not be kept beyond this,
    // and each selection fills the bar anew.
    EXPECT_EQ(bar->getChildrenCount(), 0u);
    EXPECT_EQ(scene->getRangeToggleMenu()->getPosition(), engine::Point(0, -60 * scene->getUIScale()));
    EXPECT_TRUE(scene->canTapUnitBanners());
}

TEST_F(InfoBar, AUnitWithoutCatalogRecordShowsDashesAndALongNameWraps) {
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    Unit* unit = scene->getUnitWithGameID(2);
    ASSERT_NE(unit, nullptr);
    auto& table = GameDataCatalog<UnitData>::table();
    // Removes the record of type 2 from the catalogue, so the lookup for this unit finds nothing.
    table.erase(std::remove_if(table.begin(), table.end(), [](const UnitData& u) { return u.id == 2; }), table.end());
    unit->name = "Pikemen of the Third Ostrel Border Watch, Reserve Company";
    scene->setSelectedUnit(unit);
    engine::Sprite* bar = scene->getInfoBar();
    int dashes = 0;
    for (engine::Node* child : bar->getChildren())
        if (auto* label = dynamic_cast<engine::LabelTTF*>(child); label && label->getString() == "-") ++dashes;
    // Attack and armour come from the catalogue and turn into dashes. Health is the unit's own and
    // keeps its number, so there are two dashes and not three.
    EXPECT_EQ(dashes, 2);
    engine::LabelTTF* name = labelWith(bar, unit->name);
    ASSERT_NE(name, nullptr);
    const float s = scene->getUIScale();
    // The name gets a fixed width of 160 times the interface scale, and a longer text wraps inside
    // it instead of running over the numbers beside it.
    EXPECT_EQ(name->getDimensions().width, 160 * s);
    EXPECT_FLOAT_EQ(name->getPositionX(), std::trunc(bar->getContentSize().width) / 2);
    // The height is cut to a whole number and halved as one, so a bar 61 high gives 30 and not
    // 30.5; the name then sits 2 scaled units below that.
    EXPECT_FLOAT_EQ(name->getPositionY(),
                    static_cast<float>(static_cast<int>(bar->getContentSize().height) / 2) - 2 * s);
}

TEST_F(InfoBar, BuffTitlesByTypeAndCount) {
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    Unit* unit = scene->getUnitWithGameID(1);
    ASSERT_NE(unit, nullptr);
    // Type 0 shows the rounds left, with the singular for 1. Type 1 shows the bare title even
    // though its count is 3.
    const struct {
        int type;
        int count;
        const char* title;
    } cases[] = {{0, 1, "Shaken (1 round)"}, {0, 3, "Shaken (3 rounds)"}, {1, 3, "Shaken"}};
    for (const auto& c : cases)
        unit->addBuff(Buff::create(40, c.type, c.count, "BUFFZoneOfControl.png", "Shaken", "Moves slower."));
    scene->setSelectedUnit(unit);
    seconds(0.35f);
    auto* buffs = dynamic_cast<MenuWithPriority*>(scene->getChildByTag(BattleScene::kBuffMenuTag));
    ASSERT_NE(buffs, nullptr);
    // The three buffs share the id 40 and the same title, and still each gets an item of its own.
    ASSERT_EQ(buffs->getChildrenCount(), 3u);
    for (int i = 0; i < 3; ++i) {
        // An item's tag is the index of its buff in the unit's list, which is how the tap finds
        // the right one.
        tapNode(buffs->getChildByTag(i));
        const std::vector<std::string> texts = bubbleTexts(scene);
        EXPECT_NE(std::find(texts.begin(), texts.end(), cases[i].title), texts.end()) << i;
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Moves slower."), texts.end()) << i;
        ASSERT_NE(bubble(scene), nullptr);
        EXPECT_EQ(bubble(scene)->getCornerStyle(), 7) << "an item in the upper half";
        tapNode(bubble(scene));
        // The bubble needs a moment to close. It has to be gone before the next item is tapped, or
        // its texts could be mistaken for the new ones.
        seconds(0.2f);
        EXPECT_EQ(bubble(scene), nullptr) << "a tap inside closes it";
    }

    // A tag that names no buff of the selected unit, or no selection: no bubble.
    engine::MenuItemSprite* stale = engine::MenuItemSprite::create(engine::Sprite::create("BUFFZoneOfControl.png"),
                                                                   engine::Sprite::create("BUFFZoneOfControl.png"));
    // The unit has the buffs 0 to 2, so 3 is the first index past the end. An item left over from
    // an earlier list could carry such a tag.
    stale->setTag(3);
    buffs->addChild(stale, 0, 3);
    scene->buffTouch(stale);
    EXPECT_EQ(bubble(scene), nullptr);
    scene->setSelectedUnit(nullptr);
    EXPECT_EQ(scene->getChildByTag(BattleScene::kBuffMenuTag), nullptr);
    scene->buffTouch(buffs->getChildByTag(0));
    EXPECT_EQ(bubble(scene), nullptr);
}

// --- pictures ---

class HUDPictures : public InfoBar {
protected:
    // These tests save pictures, so painting is switched on.
    HUDPictures() : InfoBar(true) {}
};

TEST_F(HUDPictures, DropdownOpenInformationBarWithABuffAndTheGridText) {
    BattleScene* scene = push(match().t);
    ASSERT_NE(scene, nullptr);
    // Puts the unread badge on the chat item, so that it appears in the first picture.
    scene->setUnreadMessages(2);
    tapNode(scene->getDropdownToggleButton());
    // Waits out the dropdown's move, so that the picture shows it at rest.
    seconds(0.45f);
    snapshot("hud_dropdown_open");

    tapNode(scene->getDropdownToggleButton());
    seconds(0.45f);
    tapNode(scene->getGridButton(), 0.9f);
    // Long enough for the text to be drawn, and well within the 0.6 s after which it disappears.
    seconds(0.1f);
    snapshot("hud_grid_text");

    Unit* unit = scene->getUnitWithGameID(1);
    ASSERT_NE(unit, nullptr);
    unit->name = "Legionary";
    unit->addBuff(
        Buff::create(40, 0, 2, "BUFFZoneOfControl.png", "Shaken", "The unit moves one tile less while it lasts."));
    scene->setSelectedUnit(unit);
    // The bar has to be in place before the buff's item is tapped, as the bubble is placed by the
    // item.
    seconds(0.35f);
    auto* buffs = scene->getChildByTag(BattleScene::kBuffMenuTag);
    ASSERT_NE(buffs, nullptr);
    tapNode(buffs->getChildByTag(0));
    seconds(0.15f);
    snapshot("hud_information_bar_buff");
}

}  // namespace
}  // namespace battletest
