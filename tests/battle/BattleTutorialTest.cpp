// The battle tutorials' shared parts and tutorial one, on a battle written in
// the test on the welcome map: the player's units 1 to 3 and an enemy 4,
// round 1 seen, pushed over a lobby; taps through the harness.
#include <gtest/gtest.h>

#include "BattleSceneTestSupport.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"
#include "ui/TouchCaptureLayerColor.h"

namespace battletest {
namespace {

// Fixture for battles pushed straight from a match table. Tests that need the tutorial start with
// pushTutorial(); tests of single handlers push another map, where no lesson gets in the way.
class BattleTutorial : public ScriptedBattleTest {
protected:
    explicit BattleTutorial(bool paint = false) : ScriptedBattleTest(paint) {}

    // Builds the match table. The map name decides whether the tutorial is built, and the tests
    // pass status 5 for a match that is over. Leaving out unit 2 gives a battle in which the move
    // lesson cannot be completed.
    static MatchBuilder match(int round = 1, const std::string& map = BattleScene::kWelcomeMap, int status = 3,
                              bool withUnitTwo = true) {
        MatchBuilder m(14, 10, map);
        // An unseen round: the replay of the one before, then the command phase.
        m.faction(1, kMe, false).faction(2, 77, true);
        // Unit 1 starts at (8, 4) and unit 2 at (12, 4), so the lesson's targets (9, 4) and (11,
        // 4) are one tile away from each. Unit 3 at (10, 7) is there to be refused by the lesson.
        Table state;
        state.h(1, formationTable({unitTable(1, 1, 1, 8, 4)}))
            .h(3, formationTable({unitTable(3, 1, 1, 10, 7)}))
            .h(4, formationTable({unitTable(4, 2, 2, 2, 8)}));
        if (withUnitTwo) state.h(2, formationTable({unitTable(2, 1, 1, 12, 4)}));
        // The same state goes in under both keys, so the replay has nothing to move and the units
        // stand where the lesson expects them.
        m.t.i(7, round).h(9, state).h(12, state).i(10, status).b(17, true);
        return m;
    }

    // Returns once the battle has loaded and the curtain squares are gone. Null means the push
    // failed; a battle that does not settle in time is recorded as a failure but still returned.
    BattleScene* push(const RT::Hashtable& table) {
        BattleScene* battle = pushBattle(table);
        if (battle) {
            EXPECT_TRUE(until([&] { return battle->hasLoadedOnce() && battle->getCurtainSquares().empty(); }));
        }
        return battle;
    }
    // The welcome map's battle at its first text, the box faded in.
    BattleScene* pushTutorial() {
        BattleScene* scene = push(match().t);
        if (!scene) return nullptr;
        // A tap target is set when a text waits for a tap, so this is the sign that the first text
        // is up. The half second after it covers the fade, during which a tap would be dropped.
        EXPECT_TRUE(until([&] { return scene->getTutorialTapTarget() != nullptr; })) << harness().dump();
        seconds(0.5f);
        return scene;
    }

    // While a text is up the tap's position does not matter. Unlike next(), this waits a single
    // frame, so a test can look at the box or tap again while the text still fades.
    void tapAnywhere() {
        harness().tap({300, 300});
        frames(1);
    }
    // A tap, then the 0.3 s of the text's fade.
    void next() {
        tapAnywhere();
        // 0.4 s is a little more than the fade, so a following next() is not swallowed.
        seconds(0.4f);
    }

    static std::string line(const char* key) { return Localization()("Tutorial1Dialog", key, nullptr); }
    // The label is fetched anew on each call, since changing the text may put another label in its
    // place.
    static std::string shown(BattleScene* scene) { return scene->getTutorialTextLabel()->getString(); }

    // Through the dialogue to the move lesson.
    void toMoveLesson(BattleScene* scene) {
        next();
        seconds(1.0f);
        next();
        next();
        ASSERT_EQ(scene->tutorial().step, 1);
        tapAt(centre(scene->getInitiativeButton()));
        seconds(0.4f);
        next();
        next();
        next();
        ASSERT_EQ(scene->tutorial().step, 2);
    }
    // A marker is attached to the node it points at, so its parent tells what it is marking.
    static engine::Node* parentOf(BattleScene* scene, int marker) {
        return scene->getTutorialMarker(marker)->getParent();
    }
    // The unit has to be on the battle: the result of the lookup is used without a check.
    static UnitBanner* bannerOf(BattleScene* scene, int gameID) {
        return dynamic_cast<BattleUnit*>(scene->getUnitWithGameID(gameID))->getBanner();
    }

    // A server reply made by hand, to be passed straight to a handler. It has to stay in scope
    // while the handler runs, because the operation points at the table held here.
    struct Answer {
        RT::Hashtable parameters;
        SentOperation* op;
        explicit Answer(short code) {
            op = new SentOperation(7, 14, nullptr, nullptr);
            op->returnCode = code;
            op->parameters = &parameters;
        }
        ~Answer() {
            // The pointer is cleared before the release, so an operation that someone else still
            // holds is not left pointing at a table that is about to go.
            op->parameters = nullptr;
            op->release();
        }
    };
    // The text of the message box shown, or "".
    std::string boxText() {
        MessageBox* box = messageBox();
        auto* label = box ? dynamic_cast<engine::LabelTTF*>(box->getContent()) : nullptr;
        return label ? label->getString() : "";
    }
};

// The tutorial's hooks sit in the ordinary battle code, so on any other map they have to tolerate
// that the bar, markers, arrow and touch layer do not exist.
TEST_F(BattleTutorial, AnyOtherMapBuildsNothingAndItsHooksDoNothing) {
    BattleScene* scene = push(match(1, "TestMap").t);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(until([&] { return scene->areHUDButtonsShown(); }));
    EXPECT_EQ(scene->getTutorialBar(), nullptr);
    EXPECT_EQ(scene->getTutorialMarker(0), nullptr);
    EXPECT_EQ(scene->getTutorialGroundArrow(), nullptr);
    EXPECT_EQ(scene->getTutorialTouchLayer(), nullptr);
    EXPECT_EQ(scene->tutorial().step, 0);
    seconds(0.5f);
    tapAt(banner(scene, 1));
    seconds(0.5f);
    // The step is forced to lesson values that this map does not reach by itself. Even then the
    // radial buttons and the codex item must stay usable, and the two text calls must cope without
    // a box.
    for (int step : {2, 5, 7}) {
        scene->tutorial().step = step;
        scene->runTutorial_UNIT_MENU_BASE();
        scene->runTutorial_UNIT_MENU_ORDERS();
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(scene->getRadialButton(i)->isEnabled()) << step << " " << i;
        EXPECT_TRUE(scene->getRadialCodexItem()->isVisible());
        scene->fadeInTutorialBoxWithText("x", 1, "y");
        scene->crossFadeTutorialBoxText("x", 1, "y");
    }
    // Moves are not restricted either.
    scene->tutorial().step = 2;
    // In the lesson unit 2 may go to (11, 4) and is refused (10, 4); here the same step number
    // must not refuse it.
    EXPECT_TRUE(scene->isTutorialMoveTargetAllowed(scene->getUnitWithGameID(2), 10, 4));
}

// The tap target names the method the next accepted tap will call. Comparing it before and after a
// tap shows whether the tap was taken or dropped.
TEST_F(BattleTutorial, TheBoxCrossFadesNamesPositionsAndIgnoresTapsWhileTheTextFades) {
    BattleScene* scene = pushTutorial();
    ASSERT_NE(scene, nullptr);
    const auto target = [&] { return scene->getTutorialTapTarget(); };
    EXPECT_EQ(shown(scene), line("Part1"));
    EXPECT_TRUE(scene->getTutorialBar()->isVisible());
    EXPECT_TRUE(scene->getTutorialTapArrow(0)->isVisible());
    EXPECT_EQ(scene->getTutorialNamePosition(), BattleScene::TutorialNamePositionArrows);
    EXPECT_FALSE(scene->getDropdownToggleMenu()->isVisible());

    // The same text keeps its label; only the decoration changes.
    engine::LabelTTF* label = scene->getTutorialTextLabel();
    scene->crossFadeTutorialBoxText(line("Part1"), BattleScene::TutorialNamePositionPlate, "Makkre");
    seconds(0.4f);
    EXPECT_EQ(scene->getTutorialTextLabel(), label);
    EXPECT_TRUE(scene->getTutorialNamePlate()->isVisible());
    EXPECT_EQ(scene->getTutorialPlateNameLabel()->getString(), "Makkre");
    EXPECT_FALSE(scene->getTutorialTapArrow(0)->isVisible());
    // Checked without waiting: a new name on a plate that is already up is there at once.
    scene->crossFadeTutorialBoxText(line("Part1"), BattleScene::TutorialNamePositionPlate, "Guard");
    EXPECT_EQ(scene->getTutorialPlateNameLabel()->getString(), "Guard");
    // Position 0 takes the plate and the arrows away.
    scene->crossFadeTutorialBoxText(line("Part1"), BattleScene::TutorialNamePositionNone, "");
    seconds(0.4f);
    EXPECT_FALSE(scene->getTutorialNamePlate()->isVisible());
    EXPECT_FALSE(scene->getTutorialTapArrow(1)->isVisible());
    EXPECT_TRUE(scene->getTutorialTextLabel()->isVisible());

    // The box closes and opens again after a second with the next text;
    // taps while that text fades are dropped.
    tapAnywhere();
    // No target is set while the box is closed, so taps in that second have nothing to call.
    EXPECT_EQ(target(), nullptr);
    seconds(1.0f);
    EXPECT_EQ(shown(scene), line("Part1b"));
    // Part1b is already the label's text but still fading in, so this tap must leave the target as
    // it is. The one after the 0.4 s is taken and brings Part2.
    tapAnywhere();
    EXPECT_EQ(target(), engine::callfunc_selector(&BattleScene::showTutorial1Part2b));
    seconds(0.4f);
    tapAnywhere();
    EXPECT_EQ(shown(scene), line("Part2"));
    EXPECT_EQ(target(), engine::callfunc_selector(&BattleScene::showTutorial1Part9b));
    tapAnywhere();
    EXPECT_EQ(target(), engine::callfunc_selector(&BattleScene::showTutorial1Part9b)) << "a tap within the cross-fade";
    // Had the tap during the cross-fade been taken, the lesson would have moved on to step 1.
    EXPECT_EQ(scene->tutorial().step, 0);

    // Position 0 on a first text shows no bar.
    scene->fadeInTutorialBoxWithText("alone", BattleScene::TutorialNamePositionNone, "");
    EXPECT_FALSE(scene->getTutorialBar()->isVisible());
}

// Calls the handlers directly on a map without a tutorial. -101 resends the same request, -100
// shows the session box and stays, and the other codes, -7 and -3, close the battle without a box
// of its own.
TEST_F(BattleTutorial, TheEndRequestsRetryOnTimeOutAndLeaveOnOtherAnswers) {
    const struct {
        bool contracts;
        short code;
        unsigned char resent;   // 0: none
        // Null and "" mean different things here: null expects no box, while "" expects a box
        // whose button has no text label.
        const char* boxButton;  // a session box: its button's text, or "" for pictures
        bool leaves;
    } cases[] = {
        {false, -101, OpCode::RetrieveStat, nullptr, false},
        {false, -100, 0, "", false},
        {false, -7, 0, nullptr, true},
        {true, -101, OpCode::GetContracts, nullptr, false},
        {true, -100, 0, "OK", false},
        {true, -3, 0, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.contracts) + " " + std::to_string(c.code));
        BattleScene* scene = push(match(1, "TestMap").t);
        ASSERT_NE(scene, nullptr);
        engine::Scene* battle = harness().runningScene();
        // The server's counts run on through the cases, so each case compares the difference from
        // its own start.
        const std::size_t stats = server_.sentCount(OpCode::RetrieveStat),
                          contracts = server_.sentCount(OpCode::GetContracts);
        Answer a(c.code);
        if (c.contracts) scene->OnGetContracts(a.op);
        else scene->OnRetrieveStatAfterTutorial(a.op);
        frames(3);
        EXPECT_EQ(server_.sentCount(OpCode::RetrieveStat) - stats, c.resent == OpCode::RetrieveStat ? 1u : 0u);
        EXPECT_EQ(server_.sentCount(OpCode::GetContracts) - contracts, c.resent == OpCode::GetContracts ? 1u : 0u);
        // When the battle leaves, another scene is running and its children say nothing about this
        // handler, so no box is looked for.
        MessageBox* box = c.leaves ? nullptr : messageBox();
        if (c.boxButton) {
            ASSERT_NE(box, nullptr);
            auto* content = dynamic_cast<engine::LabelTTF*>(box->getContent());
            ASSERT_NE(content, nullptr);
            EXPECT_EQ(content->getString(), Localization()("Menus", "TokenInvalid", nullptr));
            // A button made of pictures fails this cast, and the null label then reads as "",
            // which is what the stat case expects.
            auto* button = dynamic_cast<engine::LabelTTF*>(box->getButton1Label());
            EXPECT_EQ(button ? button->getString() : "",
                      *c.boxButton ? Localization()("Menus", c.boxButton, nullptr) : "");
            box->removeFromParentAndCleanup(true);
        } else if (!c.leaves) {
            EXPECT_EQ(messageBox(), nullptr);
        }
        EXPECT_EQ(harness().runningScene() != battle, c.leaves);
        // A battle that left has already taken itself off the stack. Popping again would remove
        // the scene beneath it, which the next case needs.
        if (!c.leaves) engine::Director::sharedDirector()->popScene();
        frames(2);
    }
}

// Code 1 goes on to ask for the player's account state, -101 sends the end-of-tutorial request
// again, and the errors show a box. None of them closes the battle, so one scene serves all the
// cases.
TEST_F(BattleTutorial, TheEndOfTutorialAnswersAskForTheAccountResendOrShowTheirError) {
    const struct {
        short code;
        unsigned char sent;  // 0: none
        const char* table;
        const char* key;  // the box's text; null: no box
    } cases[] = {
        {1, OpCode::RetrieveStat, nullptr, nullptr},
        {-101, OpCode::TutorialSetEndOfBattleTutorialPartOne, nullptr, nullptr},
        {-100, 0, "Menus", "TokenInvalid"},
        {-2, 0, "BattleTutorial", "ErrorCompleteBattleTutorialP1WrongState"},
        {-9, 0, "BattleTutorial", "ErrorCompleteBattleTutorialP1"},
    };
    BattleScene* scene = push(match(1, "TestMap").t);
    ASSERT_NE(scene, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Counted before the handler runs, so requests sent by earlier cases are not taken for
        // this one's.
        const std::size_t before = c.sent ? server_.sentCount(c.sent) : 0;
        Answer a(c.code);
        scene->OnCompletedBattleTutorialPhaseOne(a.op);
        frames(2);
        if (c.sent) {
            EXPECT_EQ(server_.sentCount(c.sent), before + 1);
        }
        EXPECT_EQ(boxText(), c.key ? Localization()(c.table, c.key, nullptr) : "");
        // Without this the next case would read the old box's text, and one that expects no box
        // would fail.
        if (MessageBox* box = messageBox()) box->removeFromParentAndCleanup(true);
    }
}

// These parts are called directly, because playing the lesson through does not reach them.
TEST_F(BattleTutorial, TheScenesNothingStartsWorkWhenStartedDirectly) {
    BattleScene* scene = pushTutorial();
    ASSERT_NE(scene, nullptr);
    // A value other than 0 is needed here, so that the check for 0 below proves that showing the
    // exit button resets the state.
    PlayerStatLayer::sharedLayer()->tutorialState = 200;
    scene->showExitButtonForTutorial();
    EXPECT_TRUE(scene->getExitItem()->isVisible());
    // The marker is now a child of the exit item. That matters further down, where the markers are
    // brought back to the scene.
    EXPECT_EQ(scene->getTutorialMarker(0)->getParent(), scene->getExitItem());
    EXPECT_NE(scene->getExitItem()->getChildByTag(BattleScene::kTutorialExitBubbleTag), nullptr);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->tutorialState, 0);
    scene->DisableHUDBtnsForTutorial();
    EXPECT_FALSE(scene->getExitItem()->isVisible());

    // Markers may hang on banners or buttons that a reload throws away. Afterwards they have to be
    // children of the scene again and hidden, ready to be attached anew.
    scene->reparentCirclesDueToReloadRoundData();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene->getTutorialMarker(i)->getParent(), scene) << i;
        EXPECT_FALSE(scene->getTutorialMarker(i)->isVisible()) << i;
    }
    EXPECT_FALSE(scene->getTutorialBar()->isVisible());

    // The step is set by hand because the hook works from it, and 0.4 s lets the new text finish
    // its fade.
    scene->tutorial().step = 2;
    scene->runTutorial_UNIT_MENU_MOVE();
    seconds(0.4f);
    EXPECT_EQ(shown(scene), line("Part11b"));
}

// On the welcome map the bar and touch layer are built in any round, so they are checked for being
// hidden, not for being null as on another map.
TEST_F(BattleTutorial, RoundTwoIsAnOrdinaryCommandPhase) {
    BattleScene* scene = push(match(2).t);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(until([&] { return scene->areHUDButtonsShown(); }));
    seconds(0.5f);
    EXPECT_EQ(scene->tutorial().step, 0);
    EXPECT_FALSE(scene->getTutorialBar()->isVisible());
    EXPECT_FALSE(scene->getTutorialTouchLayer()->isVisible());
    EXPECT_EQ(scene->getTutorialTapTarget(), nullptr);
}

// The lesson ends at two moves. With unit 2 absent the count stops at 1 after unit 1's order, and
// the step has to stay at 2 without a marker pointing at nothing.
TEST_F(BattleTutorial, AMissingUnitGetsNoMarkerAndTheLessonWaits) {
    BattleScene* scene = push(match(1, BattleScene::kWelcomeMap, 3, false).t);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(until([&] { return scene->getTutorialTapTarget() != nullptr; }));
    seconds(0.5f);
    toMoveLesson(scene);
    EXPECT_EQ(parentOf(scene, 0), bannerOf(scene, 1));
    EXPECT_FALSE(scene->getTutorialMarker(1)->isVisible());
    orderMove(scene, 1, 9, 4);
    EXPECT_EQ(scene->tutorial().moveTargetCount, 1);
    EXPECT_EQ(scene->tutorial().step, 2);
    EXPECT_FALSE(scene->getTutorialMarker(1)->isVisible());
}

// Status 5 takes the closing path, not the lesson. The end screen has to hold back until both
// texts have been tapped away, so its absence is checked first.
TEST_F(BattleTutorial, AMatchOverClosesWithTwoTextsThenTheEndScreen) {
    BattleScene* scene = push(match(2, BattleScene::kWelcomeMap, 5).t);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(until([&] { return scene->getTutorialTapTarget() != nullptr; }));
    seconds(0.5f);
    EXPECT_EQ(shown(scene), line("Part6"));
    EXPECT_FALSE(scene->getTopRow()->isVisible());
    EXPECT_EQ(scene->getEndScreen(), nullptr);
    next();
    EXPECT_EQ(shown(scene), line("Part6b"));
    next();
    EXPECT_EQ(scene->getTutorialTapTarget(), nullptr);
    EXPECT_FALSE(scene->getTutorialBar()->isVisible());
    EXPECT_TRUE(until([&] { return scene->getEndScreen() != nullptr; }));
}

// With pictures, for the golden-picture checks.
class BattleTutorialOne : public BattleTutorial {
protected:
    // Painting is switched on here alone, so the other tests in this fixture family run without
    // it.
    BattleTutorialOne() : BattleTutorial(true) {}
};

// One pass through the whole lesson in order: Initiative, the two moves, then Submit. Each stage
// starts from the state the previous one left, so the first failure is the one to look at.
TEST_F(BattleTutorialOne, IsPlayedThroughWithTapsToTheSubmittedTurn) {
    BattleScene* scene = pushTutorial();
    ASSERT_NE(scene, nullptr);
    snapshot("tutorial-box-with-tap-arrows");
    next();
    seconds(1.0f);
    EXPECT_EQ(shown(scene), line("Part1b"));
    next();
    EXPECT_EQ(shown(scene), line("Part2"));
    next();

    // Step 1: the text stays as the instruction, the banners are off, the
    // marker points at Initiative.
    ASSERT_EQ(scene->tutorial().step, 1);
    EXPECT_TRUE(scene->getTutorialBar()->isVisible());
    EXPECT_EQ(scene->getTutorialBar()->getOpacity(), 255);
    EXPECT_EQ(shown(scene), line("Part2"));
    EXPECT_FALSE(scene->getTutorialNamePlate()->isVisible());
    EXPECT_FALSE(scene->getTutorialTapArrow(0)->isVisible());
    EXPECT_FALSE(scene->getTutorialTouchLayer()->isVisible());
    // Submit stays locked from here until step 4, so the turn cannot be sent before the moves have
    // been ordered.
    EXPECT_FALSE(scene->isSubmitEnabled());
    EXPECT_EQ(parentOf(scene, 0), scene->getInitiativeButton());
    EXPECT_TRUE(scene->getTutorialMarker(0)->isVisible());
    EXPECT_FLOAT_EQ(scene->getTutorialMarker(0)->getScale(), 0.75f);
    // This tap on a banner has to be ignored, as the step accepts Initiative and not a unit.
    tapAt(banner(scene, 1));
    EXPECT_EQ(scene->getSelectedUnit(), nullptr);
    snapshot("tutorial-marker-on-initiative");
    // Remembered to show that the lesson does not swallow the button's ordinary work: the banners
    // change their display and the step is left by the same tap.
    const UnitBannerDisplayState display = scene->getBannerDisplayState();
    tapAt(centre(scene->getInitiativeButton()));
    EXPECT_NE(scene->getBannerDisplayState(), display);
    EXPECT_EQ(scene->tutorial().step, 0);
    EXPECT_FALSE(scene->getTutorialMarker(0)->isVisible());
    seconds(0.4f);
    EXPECT_EQ(shown(scene), line("Part3"));
    next();
    EXPECT_EQ(shown(scene), line("Part9"));
    next();
    EXPECT_EQ(shown(scene), line("Part7"));
    next();

    // Step 2: both units marked; unit 2's menu offers only Move.
    ASSERT_EQ(scene->tutorial().step, 2);
    EXPECT_EQ(shown(scene), line("Part5"));
    EXPECT_EQ(parentOf(scene, 0), bannerOf(scene, 1));
    EXPECT_EQ(parentOf(scene, 1), bannerOf(scene, 2));
    EXPECT_FALSE(scene->getTopRow()->isVisible());
    tapAt(banner(scene, 3));
    EXPECT_EQ(scene->getSelectedUnit(), nullptr) << "unit 3 is not part of the lesson";
    tapAt(banner(scene, 2));
    seconds(0.5f);
    ASSERT_EQ(scene->getSelectedUnit(), scene->getUnitWithGameID(2));
    // Index 1 is Move, the one order the lesson allows; the other three must be both disabled and
    // greyed.
    for (int i : {0, 2, 3}) {
        EXPECT_FALSE(scene->getRadialButton(i)->isEnabled()) << i;
        EXPECT_EQ(scene->getRadialButton(i)->getColor(), (engine::Color3B{166, 166, 166})) << i;
    }
    EXPECT_TRUE(scene->getRadialButton(1)->isEnabled());
    EXPECT_FALSE(scene->getRadialCodexItem()->isVisible());
    EXPECT_EQ(parentOf(scene, 0), scene->getRadialButton(1));
    EXPECT_FALSE(scene->getTutorialMarker(1)->isVisible());
    EXPECT_EQ(shown(scene), line("Part4"));
    snapshot("tutorial-greyed-radial-items");
    tapAt(item(scene->getRadialButton(1)));
    seconds(0.5f);
    // The arrow points at tile (11, 4), unit 2's target. Its x is compared with that tile's
    // position, and it has to disappear once the order is given.
    engine::Sprite* arrow = scene->getTutorialGroundArrow();
    EXPECT_TRUE(arrow->isVisible());
    EXPECT_NEAR(arrow->getPositionX(), scene->positionAt(11, 4).x, 0.01f);
    snapshot("tutorial-ground-arrow");

    // A wrong tile is refused; the right one tapped twice is the order.
    ASSERT_NE(scene->getGroundMarker(10, 4, GroundMarkerTypeMovement), nullptr);
    tapAt(tile(scene, 10, 4));
    EXPECT_EQ(scene->getGroundMarker(10, 4, GroundMarkerTypeConfirmMovement), nullptr);
    // The first tap picks the tile and the second confirms it, which turns the choice into the
    // unit's order.
    tapAt(tile(scene, 11, 4));
    tapAt(tile(scene, 11, 4));
    seconds(1.5f);
    EXPECT_EQ(scene->getUnitWithGameID(2)->getFormation()->action, FormationActionMove);
    EXPECT_EQ(scene->tutorial().moveTargetCount, 1);
    EXPECT_FALSE(scene->getTutorialMarker(1)->isVisible());
    EXPECT_EQ(parentOf(scene, 0), bannerOf(scene, 1));
    EXPECT_FALSE(arrow->isVisible());

    // The same tile again does not count; Initiative now only toggles.
    orderMove(scene, 2, 11, 4);
    EXPECT_EQ(scene->tutorial().moveTargetCount, 1);
    // In step 1 this button moved the lesson on. In step 2 it has to change the banners and leave
    // the step alone.
    const UnitBannerDisplayState before = scene->getBannerDisplayState();
    tapAt(centre(scene->getInitiativeButton()));
    EXPECT_NE(scene->getBannerDisplayState(), before);
    EXPECT_EQ(scene->tutorial().step, 2);
    seconds(1.5f);

    // Unit 1's order is the second target: the count goes from 1 to 2, and that is what ends step
    // 2.
    orderMove(scene, 1, 9, 4);
    ASSERT_EQ(scene->tutorial().step, 3);
    EXPECT_EQ(scene->tutorial().moveTargetCount, 2);
    EXPECT_EQ(shown(scene), line("Part8"));
    EXPECT_EQ(scene->getTutorialNamePosition(), BattleScene::TutorialNamePositionPlate);
    next();

    // Step 4: Submit.
    ASSERT_EQ(scene->tutorial().step, 4);
    EXPECT_TRUE(scene->isSubmitEnabled());
    EXPECT_EQ(parentOf(scene, 0), scene->getSubmitButton());
    EXPECT_TRUE(scene->getTutorialMarker(0)->isVisible());
    seconds(0.5f);
    snapshot("tutorial-marker-on-submit");
    // Submit asks for confirmation first. The turn is sent by the box's second button, and the
    // count shows that it goes out exactly once.
    tapAt(centre(scene->getSubmitButton()));
    MessageBox* box = messageBox();
    ASSERT_NE(box, nullptr);
    tapAt(centre(box->getButton2()));
    frames(3);
    EXPECT_EQ(server_.sentCount(OpCode::MatchMakeTurn), 1u);
}

// The move lesson accepts its units in either order. Starting with unit 1 takes away marker 0 and
// leaves marker 1 on unit 2, and the camera then moves over towards the unit still to be ordered.
TEST_F(BattleTutorial, MovingUnitOneFirstPansOnAndWaitsForUnitTwo) {
    BattleScene* scene = pushTutorial();
    ASSERT_NE(scene, nullptr);
    toMoveLesson(scene);
    tapAt(banner(scene, 1));
    seconds(0.5f);
    tapAt(item(scene->getRadialButton(1)));
    seconds(0.5f);
    tapAt(tile(scene, 9, 4));
    tapAt(tile(scene, 9, 4));
    EXPECT_FALSE(scene->getTutorialMarker(0)->isVisible());
    EXPECT_EQ(parentOf(scene, 1), bannerOf(scene, 2));
    // Taken right after the order. The position must be unchanged 0.3 s later, inside the 0.4 s
    // wait, and the further 1.2 s are enough for the wait and the pan to finish.
    const engine::Point early = scene->getTerrainNode()->getPosition();
    seconds(0.3f);
    EXPECT_EQ(scene->getTerrainNode()->getPosition(), early) << "the pan waits 0.4 s";
    seconds(1.2f);
    const engine::Point settled = scene->getTerrainNode()->getPosition();
    // Pans directly to tile (12, 6) and compares without running a frame. If the camera had
    // already settled there, the position does not change by more than half a unit.
    scene->panCameraTo(12, 6, 0.65f, false, 0, CameraPanModeLinear);
    EXPECT_NEAR(scene->getTerrainNode()->getPositionX(), settled.x, 0.5f);
    EXPECT_NEAR(scene->getTerrainNode()->getPositionY(), settled.y, 0.5f);
    // One move of two is done, so the step and its instruction have to remain.
    EXPECT_EQ(scene->tutorial().step, 2);
    EXPECT_EQ(shown(scene), line("Part5"));
}

}  // namespace
}  // namespace battletest
