// The second battle tutorial on a battle written in the test on its map:
// the pursue lessons driven with taps, their requirement checks, the
// advantage wheel of round 2 and the last dialogue.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BattleSceneTestSupport.h"
#include "app/Localization.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"
#include "ui/TouchCaptureLayerColor.h"

namespace battletest {
namespace {

// Each test pushes a battle whose round and status choose the lesson, then alternates taps with
// showing(), which waits for the expected line before the next tap is made.
class TutorialTwo : public ScriptedBattleTest {
protected:
    // Painting stays off for the ordinary tests; TutorialTwoPictures turns it on for its
    // snapshots.
    explicit TutorialTwo(bool paint = false) : ScriptedBattleTest(paint, {1024, 768}, false) {}

    // The player's units 1 to 3 against units 4 and 5 on an 8 x 8 table.
    static MatchBuilder match(int round, int status = 3, const std::function<void(Table&)>& change = {}) {
        MatchBuilder m(8, 8, BattleScene::kGamingTableMap);
        // Not yet seen: the round's replay runs, then the command phase.
        m.faction(1, kMe, false).faction(2, 77, true);
        Table state;
        state.h(1, formationTable({unitTable(1, 1, 1, 1, 1)}))
            .h(2, formationTable({unitTable(2, 1, 1, 1, 3)}))
            .h(3, formationTable({unitTable(3, 1, 1, 1, 5)}))
            .h(4, formationTable({unitTable(4, 2, 2, 5, 3)}))
            .h(5, formationTable({unitTable(5, 2, 2, 6, 6)}));
        // The change runs before the state is stored, so keys 9 and 12 below both get the altered
        // units and cannot disagree.
        if (change) change(state);
        m.t.i(7, round).i(10, status).b(17, true).h(9, state).h(12, state);
        return m;
    }

    BattleScene* push(const RT::Hashtable& table) {
        BattleScene* battle = pushBattle(table);
        return battle;
    }
    // The box shows that text, its fade over.
    bool showing(BattleScene* scene, const char* key) {
        // Polls instead of waiting a fixed time. The label is fetched again on each pass because
        // it may not exist yet, and a matching text still fading does not count, as a tap made
        // then would come too early for the tests.
        const bool shown = until(
            [&] {
                engine::LabelTTF* label = scene->getTutorialTextLabel();
                return label && label->getString() == line(key) && !scene->isTutorialTextFading();
            },
            60 * 8);
        // The failure is recorded here with the scene's state, since a bare false would not tell
        // which step the tutorial got stuck on. Callers wrap the result in ASSERT_TRUE to stop
        // there.
        if (!shown) {
            engine::LabelTTF* label = scene->getTutorialTextLabel();
            ADD_FAILURE() << "the box shows " << (label ? label->getString() : "(no label)") << " fading "
                          << scene->isTutorialTextFading() << " loaded " << scene->hasLoadedOnce() << " phase "
                          << scene->getBattleScenePhase() << " round " << scene->getRoundNum() << " step "
                          << scene->tutorial().step << " map " << scene->getMapName();
        }
        return shown;
    }
    // A tap on the middle of the window: the touch layer takes it when up.
    void tapAnywhere() {
        harness().tap({300, 400});
        // One more frame runs so that callers see the state after the tap has been handled.
        harness().step();
    }
    void tapBanner(BattleScene* scene, int gameID) {
        auto* unit = dynamic_cast<BattleUnit*>(scene->getUnitWithGameID(gameID));
        // An ASSERT in a void helper leaves only the helper. The test goes on, so its own later
        // checks must catch what follows.
        ASSERT_NE(unit, nullptr);
        // The banner's centre is in the terrain's coordinates. It is converted at the moment of
        // the tap because the tutorial pans the terrain between lessons.
        harness().tap(scene->getTerrainNode()->convertToWorldSpace(unit->getBanner()->getCentre()));
        harness().step();
    }
    void tapNode(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        tap(node);
        harness().step();
    }
    // Banner, Target, the banner of unit 4: the pursue order of the radial menu.
    void pursueUnit4(BattleScene* scene, int gameID) {
        tapBanner(scene, gameID);
        ASSERT_EQ(scene->getSelectedUnit(), scene->getUnitWithGameID(gameID));
        seconds(0.4f);
        // The marker has to move from the banner to the Target button, and button 1 is disabled,
        // so the lesson leaves no other order to that button.
        EXPECT_EQ(scene->getTutorialMarker(0)->getParent(), scene->getRadialButton(0));
        EXPECT_FALSE(scene->getRadialButton(1)->isEnabled());
        tapNode(scene->getRadialButton(0));
        // The seek state must be on before the next tap, because that tap on unit 4 is meant as
        // the choice of a quarry and not as a selection.
        ASSERT_EQ(scene->getSelectedUnit()->menuState, BattleScene::UnitMenuStateSeek);
        seconds(0.4f);
        tapBanner(scene, 4);
        seconds(0.4f);
    }
    // Expected texts are looked up by key instead of being spelled out, so a reworded line does
    // not break the tests.
    static std::string line(const char* key) { return Localization()("Tutorial2Dialog", key, nullptr); }
    // Null when the unit is missing. The tests that use the result directly do so for units 1 to 3
    // of the unchanged match.
    static UnitBanner* banner(BattleScene* scene, int gameID) {
        auto* unit = dynamic_cast<BattleUnit*>(scene->getUnitWithGameID(gameID));
        return unit ? unit->getBanner() : nullptr;
    }
    // Writes the order straight into the formation, with no taps. The caller then has to start the
    // requirement check itself, which lets a test set up orders the guided taps would not allow.
    static void pursue(BattleScene* scene, int gameID, int quarry) {
        Formation* f = scene->getUnitWithGameID(gameID)->getFormation();
        f->order = FormationOrderPursue;
        f->targetUnit = scene->getUnitWithGameID(quarry);
    }
    // Looks only at the direct children of the running scene and gives null when no box is open.
    MessageBox* messageBox() {
        for (engine::Node* child : harness().runningScene()->getChildren())
            if (auto* box = dynamic_cast<MessageBox*>(child)) return box;
        return nullptr;
    }
};

// The whole lesson by taps: step 5 waits for unit 1's order, 6 talks, 7 waits for units 2 and 3, 8
// talks, and 9 waits for Submit.
TEST_F(TutorialTwo, ThreePursueOrdersOnUnit4ThenSubmit) {
    BattleScene* scene = push(match(1).t);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(showing(scene, "Part1"));
    EXPECT_FALSE(scene->getBottomRow()->getChildByTag(BattleScene::kRoundCounterTag)->isVisible());
    EXPECT_FALSE(scene->getDropdownToggleMenu()->isVisible());

    tapAnywhere();
    EXPECT_FALSE(scene->getTutorialBar()->isVisible()) << "the pan to unit 1 goes first";
    seconds(1.3f);
    ASSERT_TRUE(showing(scene, "Part11"));
    EXPECT_TRUE(scene->getTutorialBar()->isVisible());
    tapAnywhere();
    ASSERT_TRUE(showing(scene, "Part12"));
    EXPECT_EQ(scene->tutorial().step, 5);
    EXPECT_FALSE(scene->isSubmitEnabled());
    // The touch layer has to be down during an order lesson, or it would take the taps meant for
    // the banners.
    EXPECT_FALSE(scene->getTutorialTouchLayer()->isVisible());
    EXPECT_EQ(scene->getTutorialMarker(0)->getParent(), banner(scene, 1));
    // Only the banner of the lesson's unit takes taps, so the orders come in the taught sequence.
    EXPECT_FALSE(banner(scene, 2)->isTouchEnabled());

    pursueUnit4(scene, 1);
    ASSERT_TRUE(showing(scene, "Part16"));
    EXPECT_EQ(scene->tutorial().step, 6);
    EXPECT_FALSE(scene->getTutorialMarker(0)->isVisible());
    tapAnywhere();
    ASSERT_TRUE(showing(scene, "Part21"));
    tapAnywhere();
    seconds(0.7f);
    EXPECT_EQ(scene->tutorial().step, 7);
    EXPECT_EQ(scene->getTutorialMarker(0)->getParent(), banner(scene, 2));
    EXPECT_FALSE(banner(scene, 3)->isTouchEnabled());
    // Unit 3 is masked as well as locked while unit 2 is the one to order.
    EXPECT_EQ(banner(scene, 3)->getMask()->getOpacity(), 150);

    pursueUnit4(scene, 2);
    ASSERT_TRUE(showing(scene, "Part17"));
    // The first of the two orders moves the marker on; the step changes only when both are given.
    EXPECT_EQ(scene->getTutorialMarker(0)->getParent(), banner(scene, 3));
    pursueUnit4(scene, 3);
    ASSERT_TRUE(showing(scene, "Part22"));
    EXPECT_EQ(scene->tutorial().step, 8);

    tapAnywhere();
    seconds(0.4f);
    EXPECT_EQ(scene->tutorial().step, 9);
    EXPECT_TRUE(scene->isSubmitEnabled());
    EXPECT_EQ(scene->getTutorialMarker(0)->getParent(), scene->getSubmitButton());
    EXPECT_FALSE(scene->getTutorialBar()->isVisible());
    // Even unit 1's banner is locked now, so Submit is what remains to be tapped.
    EXPECT_FALSE(banner(scene, 1)->isTouchEnabled());

    // The reply is scripted before the tap, so it is ready when the turn is sent.
    server_.answer(static_cast<unsigned char>(OpCode::MatchMakeTurn), 1);
    tapNode(scene->getSubmitButton());
    // Submit only opens a message box; its second button is what sends the turn.
    ASSERT_NE(messageBox(), nullptr);
    tapNode(messageBox()->getButton2());
    // The turn must go out exactly once.
    ASSERT_TRUE(until([&] { return server_.sentCount(static_cast<unsigned char>(OpCode::MatchMakeTurn)) == 1; }));
    seconds(0.2f);
    EXPECT_FALSE(scene->getTutorialMarker(0)->isVisible());
    EXPECT_FALSE(scene->getTutorialTextLabel()->isVisible());
}

// Calls the checks directly, with orders set by hand, to reach cases the guided taps cannot
// produce.
TEST_F(TutorialTwo, RequirementChecksOfThePursueLessons) {
    BattleScene* scene = push(match(1).t);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(showing(scene, "Part1"));

    // Unit 1 pursuing another unit leaves the lesson where it is.
    scene->tutorial().step = 5;
    pursue(scene, 1, 5);
    scene->checkRequirementsForTutorial2Part12();
    EXPECT_EQ(scene->tutorial().step, 5);
    // The box stood at Part1 and nobody tapped, so a check that fails still puts up the lesson's
    // own line.
    ASSERT_TRUE(showing(scene, "Part12"));
    pursue(scene, 1, 4);
    scene->checkRequirementsForTutorial2Part12();
    EXPECT_EQ(scene->tutorial().step, 6);
    ASSERT_TRUE(showing(scene, "Part16"));

    // Units 2 and 3 already on unit 4: step 7 passes straight on.
    pursue(scene, 2, 4);
    pursue(scene, 3, 4);
    // The step is 6 before this call and 8 right after it, with no frame between: step 7 is
    // entered, its requirement found met, and left again within the call.
    scene->showTutorial2Part21d();
    EXPECT_EQ(scene->tutorial().step, 8);
    ASSERT_TRUE(showing(scene, "Part22"));
    EXPECT_FALSE(scene->getTutorialMarker(0)->isVisible());
}

TEST_F(TutorialTwo, AMissingUnitGetsNoMarkerAndItsLessonWaits) {
    BattleScene* scene =
        push(match(1, 3, [](Table& state) { state.h(2, formationTable({unitTable(6, 1, 1, 1, 3)})); }).t);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(showing(scene, "Part1"));
    scene->showTutorial2Part21d();
    // The step is entered but cannot pass, as the order it waits for has no unit to carry it.
    EXPECT_EQ(scene->tutorial().step, 7);
    EXPECT_FALSE(scene->getTutorialMarker(0)->isVisible());
    ASSERT_TRUE(showing(scene, "Part21"));
}

// The lines do not follow the order of their keys: Part31 is followed by Part26. Part29 needs two
// taps, since the bar is hidden while the wheel first shows.
TEST_F(TutorialTwo, TheSecondRoundExplainsTheAdvantageWheel) {
    BattleScene* scene = push(match(2).t);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(showing(scene, "Part23"));
    EXPECT_FALSE(scene->getDropdownToggleMenu()->isVisible());
    tapAnywhere();
    ASSERT_TRUE(showing(scene, "Part27"));
    tapAnywhere();
    ASSERT_TRUE(showing(scene, "Part28"));
    tapAnywhere();
    ASSERT_TRUE(showing(scene, "Part29"));
    ASSERT_NE(scene->getAdvantageWheel(), nullptr);
    EXPECT_TRUE(scene->getAdvantageWheel()->isVisible());
    EXPECT_TRUE(scene->getTutorialDimLayer()->isVisible());
    EXPECT_FALSE(scene->getTutorialBar()->isVisible());

    // The first tap only brings the bar back.
    tapAnywhere();
    seconds(0.1f);
    EXPECT_TRUE(scene->getTutorialBar()->isVisible());
    EXPECT_TRUE(scene->getAdvantageWheel()->isVisible());
    // The text is the same as before the tap, so the tap was used up on the bar and did not move
    // the dialogue on.
    EXPECT_EQ(scene->getTutorialTextLabel()->getString(), line("Part29"));

    tapAnywhere();
    ASSERT_TRUE(showing(scene, "Part30"));
    EXPECT_FALSE(scene->getAdvantageWheel()->isVisible());
    EXPECT_FALSE(scene->getTutorialDimLayer()->isVisible());
    tapAnywhere();
    ASSERT_TRUE(showing(scene, "Part31"));
    tapAnywhere();
    ASSERT_TRUE(showing(scene, "Part26"));
    tapAnywhere();
    seconds(0.4f);
    EXPECT_FALSE(scene->getTutorialBar()->isVisible());
    EXPECT_FALSE(scene->getTutorialTouchLayer()->isVisible());
    EXPECT_TRUE(scene->isSubmitEnabled());
    EXPECT_TRUE(banner(scene, 2)->isTouchEnabled()) << "an ordinary command phase";
}

TEST_F(TutorialTwo, TheLastDialogueLeadsToTheEndScreen) {
    // Status 5 in place of the default 3 opens the closing dialogue instead of a command phase.
    BattleScene* scene = push(match(3, 5).t);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(showing(scene, "Part24"));
    EXPECT_FALSE(scene->getTopRow()->isVisible());
    EXPECT_FALSE(scene->getBottomRow()->isVisible());
    // The end screen must wait until both lines have been tapped away.
    EXPECT_EQ(scene->getEndScreen(), nullptr);
    tapAnywhere();
    ASSERT_TRUE(showing(scene, "Part24b"));
    tapAnywhere();
    seconds(0.4f);
    EXPECT_FALSE(scene->getTutorialBar()->isVisible());
    EXPECT_FALSE(scene->getTutorialTouchLayer()->isVisible());
    // The end screen may come some frames after the bar has gone, so it is polled for.
    EXPECT_TRUE(until([&] { return scene->getEndScreen() != nullptr; }));
}

class TutorialTwoPictures : public TutorialTwo {
protected:
    TutorialTwoPictures() : TutorialTwo(true) {}
};

TEST_F(TutorialTwoPictures, TheAdvantageWheel) {
    BattleScene* scene = push(match(2).t);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(showing(scene, "Part23"));
    // Part29 is reached by the third tap, at which point the bar is hidden.
    for (const char* key : {"Part27", "Part28", "Part29"}) {
        tapAnywhere();
        ASSERT_TRUE(showing(scene, key));
    }
    // This extra tap brings the bar back over the wheel, so the picture holds both.
    tapAnywhere();
    seconds(0.1f);
    snapshot("tutorial-two-advantage-wheel");
}

TEST_F(TutorialTwoPictures, TheEndDialogue) {
    BattleScene* scene = push(match(3, 5).t);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(showing(scene, "Part24"));
    // showing() returned after the fade, so the text is caught at full strength.
    snapshot("tutorial-two-end-dialogue");
}

}  // namespace
}  // namespace battletest
