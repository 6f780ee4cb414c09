// The battle screen from a get-match reply: its loading steps, the curtain
// and the choice between the current round with its pending orders and the
// replay of the round not yet seen.
#include <gtest/gtest.h>

#include "BattleSceneTestSupport.h"
#include "battle/model/Buff.h"
#include "battle/model/CommandID.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/NotificationCenter.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"

namespace battletest {
namespace {

// Builds match tables, opens the scene from them and checks the board that loading leaves behind.
// Loading runs in steps over several frames behind an overlay, then a curtain opens. The scene
// then either shows the current round with the player's pending orders put back, or goes to the
// previous state to replay a round not yet seen. The pending orders change the formations
// themselves, so many checks compare formation ids and unit counts before and after them.
class Loading : public SceneTest {
protected:
    // Gives -1 when the overlay or its bar is missing, a value no real percentage can have, so a
    // missing bar is not taken for an empty one.
    static float barPercent(BattleScene* scene) {
        engine::Node* overlay = scene->getChildByTag(BattleScene::kLoadingOverlayTag);
        auto* bar = overlay ? dynamic_cast<engine::ProgressTimer*>(overlay->getChildByTag(BattleScene::kProgressBarTag))
                            : nullptr;
        return bar ? bar->getPercentage() : -1;
    }
};

TEST_F(Loading, TheBarMovesOneStepAFrameAndTheCurtainOpensOnTheBoard) {
    BattleScene* scene = open(worldMatchTable(80));
    ASSERT_NE(scene, nullptr);
    std::vector<float> seen{barPercent(scene)};
    // The limit of 12 frames makes a stuck load fail at the check below instead of looping for
    // good.
    for (int i = 0; i < 12 && !scene->hasLoadedOnce(); ++i) {
        harness().step();
        // Records a value when it changes, so a step that takes several frames counts once.
        if (barPercent(scene) != seen.back()) seen.push_back(barPercent(scene));
    }
    // Each step at least one frame after the one before.
    const std::vector<float> steps{0, 10, 25, 55, 70, 85, 100};
    std::vector<float> distinct;
    for (float p : seen)
        if (distinct.empty() || distinct.back() != p) distinct.push_back(p);
    // The first reading may come before or after the first step. If it is 10, the list is compared
    // from 10 on; a percentage skipped later still fails.
    EXPECT_EQ(std::vector<float>(distinct.begin(), distinct.end()),
              std::vector<float>(steps.begin() + (distinct.front() == 0 ? 0 : 1), steps.end()));
    ASSERT_TRUE(scene->hasLoadedOnce());
    EXPECT_TRUE(scene->getMatchTable().factions.empty()) << "the match table is emptied by the sixth step";

    // The curtain: squares show, the overlay goes half-way, then the squares.
    ASSERT_FALSE(scene->getCurtainSquares().empty());
    // Loading has ended but the overlay is still there, because the curtain covers it first. It is
    // gone at 0.16 seconds, the squares at 0.32, and by then touches are accepted.
    EXPECT_NE(scene->getChildByTag(BattleScene::kLoadingOverlayTag), nullptr);
    harness().advance(0.16);
    EXPECT_EQ(scene->getChildByTag(BattleScene::kLoadingOverlayTag), nullptr);
    harness().advance(0.16);
    EXPECT_TRUE(scene->getCurtainSquares().empty());
    EXPECT_TRUE(scene->isTouchInputEnabled());
}

TEST_F(Loading, AReplyWithoutAMatchTableBuildsAnEmptyBattle) {
    // The reply itself is valid but holds nothing, so each part of the loading has to cope with
    // missing data.
    BattleScene* scene = openReply(RT::Hashtable());
    ASSERT_NE(scene, nullptr);
    load(scene);
    EXPECT_EQ(scene->getMapName(), "");
    EXPECT_TRUE(scene->board().getFactions().empty());
    EXPECT_EQ(scene->getMatchID(), 0);
    EXPECT_TRUE(scene->getFormationArray().empty());
    // Without an owner faction the round not yet seen is replayed: round 0 - 1.
    EXPECT_EQ(scene->getRoundNum(), -1);
    // With an empty map name there is no file to look for, and the log says so.
    EXPECT_TRUE(harness().logContains("builds no file names"));
}

TEST_F(Loading, MatchKeysOfTheFirstStep) {
    // The reward counts as pending unless key 19 says it was collected, so a missing key and false
    // give the same result.
    const struct {
        bool hasKey19;
        bool collected;
        bool pending;
    } rewardCases[] = {{false, false, true}, {true, true, false}, {true, false, true}};
    for (const auto& c : rewardCases) {
        MatchBuilder m(4, 4);
        m.faction(1, kMe, true);
        m.t.i(20, 3).i(22, 600).i(21, 5);
        // Left out altogether in the first row, since a missing key is a case of its own.
        if (c.hasKey19) m.t.b(19, c.collected);
        BattleScene* scene = openLoaded(m.t);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->isRewardPending(), c.pending) << c.hasKey19 << c.collected;
        EXPECT_EQ(scene->getMatchID(), 5);
        EXPECT_EQ(scene->getMatchType(), 5);
        EXPECT_EQ(scene->getTimeRemaining(), 600);
        EXPECT_EQ(scene->getUnreadMessages(), 3);
        // Match types 1 and 5 count the turn's time down while the reward is pending.
        ASSERT_NE(scene->getTimerTab(), nullptr);
        EXPECT_EQ(scene->getTimerTab()->isVisible(), c.pending);
        // A tick interval of 0 means that the label isn't counting, so a collected reward both
        // hides the tab and stops the clock.
        EXPECT_EQ(scene->getCountdownLabel()->getTickInterval() > 0, c.pending);
    }
}

TEST_F(Loading, IsMatchOverForTheEndingStatuses) {
    // Runs past both ends of the statuses of interest, so -1, 0 and 14 are covered, as is the gap
    // from 9 to 12 between the ending ones.
    for (int status = -1; status <= 14; ++status) {
        const bool over = status == 5 || status == 6 || status == 7 || status == 8 || status == 13;
        EXPECT_EQ(BattleScene::isMatchOverStatus(status), over) << status;
    }
}

TEST_F(Loading, TheWelcomeMapShowsItsSplashAndAWhiteText) {
    // The map's name alone selects the special overlay; the rest of the match is an ordinary small
    // one.
    MatchBuilder m(2, 2, BattleScene::kWelcomeMap);
    m.faction(1, kMe, true);
    BattleScene* scene = open(m.t);
    engine::Node* overlay = scene->getChildByTag(BattleScene::kLoadingOverlayTag);
    ASSERT_NE(overlay, nullptr);
    auto* text = dynamic_cast<engine::LabelTTF*>(overlay->getChildByTag(BattleScene::kLoadingTextTag));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getColor(), (engine::Color3B{255, 255, 255}));
    std::vector<std::string> images;
    // Labels are sprites too in this engine, so they are filtered out and only pictures give an
    // image name.
    for (engine::Node* child : overlay->getChildren())
        if (auto* s = dynamic_cast<engine::Sprite*>(child); s && !dynamic_cast<engine::LabelTTF*>(s))
            images.push_back(s->getImageName());
    // The splash only: no title, preview, banners or tip.
    EXPECT_EQ(overlay->getChildrenCount(), 3u) << harness().dump(overlay);
    EXPECT_NE(std::find(images.begin(), images.end(), "LoginSplashFrame1.png"), images.end())
        << harness().dump(overlay);

    // An ordinary map: title, preview, both sides, a tip.
    MatchBuilder other(2, 2);
    // A second faction is needed for the overlay to show both sides.
    other.faction(1, kMe, true).faction(2, 9001, true);
    scene = open(other.t);
    overlay = scene->getChildByTag(BattleScene::kLoadingOverlayTag);
    ASSERT_NE(overlay, nullptr);
    // A lower bound, so that a further decoration does not break the test, yet well above the
    // three children of the welcome overlay.
    EXPECT_GE(overlay->getChildrenCount(), 10u) << harness().dump(overlay);
}

TEST_F(Loading, TheLatestRoundSeenOpensOnTheCurrentRoundWithThePendingOrders) {
    BattleScene* scene = openLoaded(worldMatchTable(80));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getRoundNum(), 3);
    EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseCommand);
    EXPECT_TRUE(scene->isStatusLabelVisible());
    EXPECT_FALSE(scene->isSubmitEnabled());

    // The join of unit 6 into formation 2 (second id 0: one unit), then its move.
    Formation* line = scene->getFormationWithID(2);
    ASSERT_NE(line, nullptr);
    // Two units of its own and the joined one. The goal markers further down come to 3 for the
    // same reason.
    EXPECT_EQ(line->getUnitCount(), 3u);
    EXPECT_EQ(scene->getFormationWithID(3), nullptr) << "the joined unit's formation is gone";
    EXPECT_EQ(scene->getUnitWithGameID(6)->getFormation(), line);
    EXPECT_EQ(scene->getUnitWithGameID(6)->getFacing(), UnitFacingNorthEast);
    for (Unit* u : line->getUnits()) EXPECT_EQ(u->getBuff(Buff::kZoneOfControlBuffId), nullptr);
    // The join is kept as a pre-command, apart from the ordered formations, where the move puts
    // the line. Both lists hold one entry although they concern the same formation.
    ASSERT_EQ(scene->board().getPreCommands().size(), 1u);
    EXPECT_EQ(scene->board().getPreCommands()[0].type, FormationPreCommand::kForm);
    EXPECT_EQ(scene->board().getPreCommands()[0].secondUnit, nullptr);
    ASSERT_EQ(scene->board().getOrderedFormations().size(), 1u);
    EXPECT_EQ(scene->board().getOrderedFormations()[0], line);
    EXPECT_EQ(line->action, FormationActionMove);
    // The goal of the move, kept on the formation; one marker for each unit goes with it.
    EXPECT_EQ(std::pair(line->x, line->y), std::pair(4, 4));
    EXPECT_EQ(scene->getGoalMarkers().size(), 3u) << "one goal marker per unit of the moving line";
    // Putting the orders back must not leave a unit marked quiet.
    for (Unit* u : scene->getUnitArray()) EXPECT_FALSE(u->quiet);

    // The replay button and the refresh run it again, without the curtain.
    scene->turns().pendingOrders.clear();
    scene->endLoadSequence();
    EXPECT_TRUE(scene->getCurtainSquares().empty());
    EXPECT_EQ(scene->getFormationWithID(3)->getUnitCount(), 1u) << "rebuilt from the current round";
}

TEST_F(Loading, TheRoundNotYetSeenIsReplayedFromThePreviousState) {
    // This table has a round the player has not seen, so loading goes back one round, where table
    // 80 opens on round 3.
    BattleScene* scene = openLoaded(worldMatchTable(81));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getRoundNum(), 0);
    EXPECT_EQ(scene->getUnitWithGameID(1)->getY(), 6) << "the previous round's tile";
    // Round 1: the deployment areas show.
    ASSERT_EQ(scene->board().getDeploymentAreas().size(), 3u);
    for (const DeploymentArea& area : scene->board().getDeploymentAreas()) {
        ASSERT_NE(area.marker, nullptr);
        EXPECT_TRUE(area.marker->isVisible());
    }
}

TEST_F(Loading, PendingOrdersForWhatTheRoundLacksAreSkipped) {
    MatchBuilder m(6, 6);
    m.faction(1, kMe, true).faction(2, 9001, true);
    // Formations 1 and 2 belong to the player with one unit each, at (1, 1) and (1, 2); formation
    // 3 is the other side's.
    Table state;
    state.h(1, formationTable({unitTable(1, 1, 1, 1, 1)})).h(2, formationTable({unitTable(2, 1, 1, 1, 2)}));
    state.h(3, formationTable({unitTable(3, 1, 2, 4, 4)}));
    // Keys 1 and 2 are the formation and the command, 3 and 4 the tile, 5 and 6 the unit and the
    // second unit. An id of 0 stands for no unit, which is why the join with second unit 0 is kept
    // and the one with 77 is not.
    auto order = [](int formation, int command, int x, int y, int unit, int second) {
        Table o;
        o.i(1, formation).i(2, command).i(3, x).i(4, y).i(5, unit).i(6, second);
        return o;
    };
    Table pending;
    pending
        .h(1, order(9, CommandIDMove, 2, 2, 0, 0))     // no formation 9
        .h(2, order(1, CommandIDPursue, 0, 0, 99, 0))  // no unit 99
        .h(3, order(1, CommandIDForm, 0, -1, 2, 77))   // no second unit 77
        .h(4, order(3, CommandIDAdvance, 3, 3, 0, 0))  // kept
        .h(5, order(1, CommandIDForm, 0, -1, 2, 0));   // kept: unit 2 joins
    // The round's state goes under key 9 and the pending orders under key 14.
    m.t.i(7, 2).h(9, state).h(14, pending);
    BattleScene* scene = openLoaded(m.t);
    ASSERT_NE(scene, nullptr);
    // Its order stands behind three skipped ones, so a skipped order does not stop those after it.
    EXPECT_EQ(scene->getFormationWithID(3)->order, FormationOrderAdvance);
    EXPECT_EQ(scene->getFormationWithID(1)->getUnitCount(), 2u);
    // The skipped pursuit of unit 99 leaves no trace on formation 1, which keeps standing its
    // ground.
    EXPECT_EQ(scene->getFormationWithID(1)->order, FormationOrderStandGround);
    // Its single unit joined formation 1, and an emptied formation is taken off the board.
    EXPECT_EQ(scene->getFormationWithID(2), nullptr);
    // One log line for each skipped order: formation 9, unit 99 and second unit 77.
    EXPECT_EQ(harness().logCount("the round lacks"), 3u) << harness().logText();
}

TEST_F(Loading, EachPendingCommandRestoresItsOrder) {
    MatchBuilder m(8, 8);
    m.faction(1, kMe, true).faction(2, 9001, true);
    Table state;
    // Formation 4 has three units in a row at x 1, 2 and 3, so the break can show which of them
    // leaves first. Formation 5 is the pursuit's target.
    state.h(1, formationTable({unitTable(1, 1, 1, 1, 1)}))
        .h(2, formationTable({unitTable(2, 1, 1, 3, 1)}))
        .h(3, formationTable({unitTable(3, 1, 1, 5, 1)}))
        .h(4, formationTable({unitTable(4, 1, 1, 1, 4), unitTable(5, 1, 1, 2, 4), unitTable(6, 1, 1, 3, 4)}))
        .h(5, formationTable({unitTable(7, 1, 2, 6, 6)}))
        .h(6, formationTable({unitTable(8, 1, 1, 7, 1)}));
    auto order = [](int formation, int command, int x, int y, int unit) {
        Table o;
        o.i(1, formation).i(2, command).i(3, x).i(4, y).i(5, unit);
        return o;
    };
    Table pending;
    // What keys 3 and 4 mean depends on the command: for the break they carry the ids of the new
    // formations, 11 and 12, and not a tile.
    pending.h(1, order(1, CommandIDStandGround, 0, 0, 0))
        .h(2, order(2, CommandIDWheel, 1, 0, 0))
        .h(3, order(3, CommandIDPursue, 0, 0, 7))
        .h(4, order(4, CommandIDBreak, 11, 12, 0))
        .h(5, order(6, CommandIDFlip, 0, 0, 0));
    m.t.i(7, 2).h(9, state).h(14, pending);
    BattleScene* scene = openLoaded(m.t);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getFormationWithID(1)->order, FormationOrderStandGround);
    // A wheel is recorded as the formation's action, while standing ground and pursuing are
    // recorded as its order.
    EXPECT_EQ(scene->getFormationWithID(2)->action, FormationActionWheel);
    EXPECT_EQ(scene->getFormationWithID(3)->order, FormationOrderPursue);
    // The pending order holds an id; loading has to turn it into the unit that stands on this
    // board.
    EXPECT_EQ(scene->getFormationWithID(3)->targetUnit, scene->getUnitWithGameID(7));
    // The break: the last unit leaves as formation 11, the next as 12.
    EXPECT_EQ(scene->getFormationWithID(4)->getUnitCount(), 1u);
    ASSERT_NE(scene->getFormationWithID(11), nullptr);
    ASSERT_NE(scene->getFormationWithID(12), nullptr);
    // The unit from x 3 went to 11 and the one from x 2 to 12, which leaves the one at x 1 in
    // formation 4.
    EXPECT_EQ(scene->getFormationWithID(11)->getUnits()[0]->getX(), 3);
    EXPECT_EQ(scene->getFormationWithID(12)->getUnits()[0]->getX(), 2);
    // A formation made by the break must hang on the terrain node, or it would not pan and zoom
    // with the map.
    EXPECT_EQ(scene->getFormationWithID(11)->getParent(), scene->getTerrainNode());
    // The flip turns the formation about.
    EXPECT_EQ(scene->getUnitWithGameID(8)->getFacing(), UnitFacingSouthWest);
    // The break and the flip change a formation before the round and are listed here in the order
    // they were given.
    ASSERT_EQ(scene->board().getPreCommands().size(), 2u);
    EXPECT_EQ(scene->board().getPreCommands()[0].type, FormationPreCommand::kBreak);
    EXPECT_EQ(scene->board().getPreCommands()[0].firstNewFormationID, 11);
    EXPECT_EQ(scene->board().getPreCommands()[1].type, FormationPreCommand::kFlip);
    std::vector<int> ordered;
    for (Formation* f : scene->board().getOrderedFormations()) ordered.push_back(f->getFormationID());
    // The formations that stand, wheel and pursue. Formations 4 and 6 had pre-commands instead,
    // and 5 had no order.
    EXPECT_EQ(ordered, (std::vector<int>{1, 2, 3}));
}

TEST_F(Loading, AnAdvertisementWatchedToTheEndReplaysTheRoundFromItsStart) {
    BattleScene* scene = openLoaded(worldMatchTable(80));
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getFormationWithID(3), nullptr) << "joined by the pending orders";
    engine::NotificationCenter::getInstance()->postNotification("InHouseAdRemovedWithPlayback");
    // The replay waits a moment after the notice: nothing has changed at 0.5 seconds, and the
    // board is rebuilt by 0.7.
    harness().advance(0.5);
    EXPECT_EQ(scene->getFormationWithID(3), nullptr);
    harness().advance(0.2);
    ASSERT_NE(scene->getFormationWithID(3), nullptr) << "rebuilt from the previous round state";

    // While the director is paused the screen draws four frames a second.
    engine::Director* director = engine::Director::sharedDirector();
    director->pause();
    harness().startRecording();
    // One frame is enough for the scene to notice the pause and slow the drawing down.
    harness().step();
    harness().stopRecording();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    // The other notice, for an advertisement that leads to no replay, must resume the director, or
    // the screen would stay paused.
    engine::NotificationCenter::getInstance()->postNotification("AdRemovedWithoutPlayback");
    EXPECT_FALSE(director->isPaused());
}

}  // namespace
}  // namespace battletest
