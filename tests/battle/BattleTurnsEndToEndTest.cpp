// Rounds played as a person would against the development server: the
// orders submitted and the resolved round replayed into the next command
// phase, a stored turn waiting for the opponent and brought in by a refresh,
// and the second brigade deployed through the picker. Both sides in this
// process on the harness's manual clock; every loop is bounded in frames and
// in real time. Snapshots go to the build tree.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "ServerMatchTestSupport.h"
#include "app/SettingsManager.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BrigadeSelectionLayer.h"
#include "battle/model/CommandID.h"
#include "battle/model/OrdersTable.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "devserver/ops/MatchOperations.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "net/game/ServerLib.h"
#include "profile/Division.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"

namespace battletest {
namespace {

class TurnsEndToEnd : public ServerMatchTest {};

TEST_F(TurnsEndToEnd, TheRoundNotSeenReplaysItsMoveBeforeTheCommandPhase) {
    signIn();
    BattleScene* scene = openMatch(83);
    ASSERT_NE(scene, nullptr);
    // The replay starts from the round's start and walks the unit one tile.
    ASSERT_TRUE(until([&] { return scene->getBattleScenePhase() == BattleScenePhaseBattle; }));
    EXPECT_EQ(scene->getUnitWithGameID(1)->getY(), 5);
    ASSERT_TRUE(until([&] { return scene->getGroundMarker(2, 4, GroundMarkerTypeMovement) != nullptr; }));
    ASSERT_TRUE(until([&] { return scene->getUnitWithGameID(1) && scene->getUnitWithGameID(1)->getY() == 4; }));
    ASSERT_TRUE(until([&] { return commandPhaseReady(scene); }));
    EXPECT_EQ(scene->getRoundNum(), 2);
    EXPECT_EQ(scene->getUnitWithGameID(1)->getY(), 4);
    EXPECT_EQ(scene->getGroundMarker(2, 4, GroundMarkerTypeMovement), nullptr);
}

TEST_F(TurnsEndToEnd, OrdersAreSubmittedAndTheResolvedRoundLeadsToTheNextCommandPhase) {
    signIn();
    BattleScene* scene = openMatch(77);
    ASSERT_NE(scene, nullptr);
    // Round 1 is replayed first, then round 2 is to be ordered.
    ASSERT_TRUE(until([&] { return commandPhaseReady(scene); }));
    EXPECT_EQ(scene->getRoundNum(), 2);
    EXPECT_EQ(scene->getRoundLabel()->getString(), "Round 2");
    EXPECT_TRUE(scene->isSubmitVisible());
    EXPECT_FALSE(scene->isStatusLabelVisible());

    // The order, given as the orders code gives it.
    Formation* mine = scene->getFormationWithID(1);
    ASSERT_NE(mine, nullptr);
    mine->action = FormationActionMove;
    mine->x = 2;
    mine->y = 7;
    scene->board().getOrderedFormations().push_back(mine);

    // No keeps the command phase; Yes sends the orders.
    tapNode(scene->getSubmitButton());
    ASSERT_NE(messageBox(), nullptr);
    tapNode(messageBox()->getButton1());
    frames(5);
    EXPECT_TRUE(matches().received().empty());
    submit(scene);
    EXPECT_TRUE(busy(scene));
    ASSERT_TRUE(until([&] { return scene->getBattleScenePhase() == BattleScenePhaseBattle; }));
    EXPECT_FALSE(busy(scene));
    ASSERT_EQ(matches().received().size(), 1u);
    EXPECT_EQ(matches().received()[0].round, 2);
    EXPECT_EQ(OrdersTable::read(matches().received()[0].orders),
              (std::vector<OrderEntry>{{1, CommandIDMove, 2, 7, -1, -1, ""}}));

    // The battle phase starts from the round's start; the BATTLE splash runs
    // its 2.5 s before the replay.
    EXPECT_EQ(scene->getUnitWithGameID(1)->getY(), 5);
    EXPECT_TRUE(scene->board().getOrderedFormations().empty());
    EXPECT_FALSE(scene->areHUDButtonsShown());
    harness().advance(1.3);
    snapshot("battle-round-splash-mid-way");
    EXPECT_EQ(scene->getRoundNum(), 2);
    harness().advance(1.15);
    EXPECT_EQ(scene->getRoundNum(), 2) << "the splash is not over at 2.45 s";
    // The round's replay plays out, then the command phase of round 3 begins.
    ASSERT_TRUE(until([&] { return scene->getRoundNum() == 3; }));

    // Then the command phase of round 3 on the new state.
    ASSERT_TRUE(until([&] { return commandPhaseReady(scene); }));
    EXPECT_EQ(scene->getRoundNum(), 3);
    EXPECT_EQ(scene->getRoundLabel()->getString(), "Round 3");
    EXPECT_EQ(scene->getUnitWithGameID(1)->getY(), 7);
    EXPECT_TRUE(scene->isSubmitEnabled());
    EXPECT_EQ(engine::Director::sharedDirector()->getTimeScale(), 1.0f);
}

TEST_F(TurnsEndToEnd, AStoredTurnWaitsForTheOpponentUntilARefreshBringsTheNewRound) {
    signIn();
    BattleScene* scene = openMatch(77);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(until([&] { return commandPhaseReady(scene); }));
    submit(scene);
    ASSERT_TRUE(until([&] { return scene->getRoundNum() == 3 && commandPhaseReady(scene); }));

    // Round 3's orders are stored: the label tells the player to wait.
    submit(scene);
    ASSERT_TRUE(until([&] { return !busy(scene); }));
    EXPECT_EQ(matches().received().size(), 2u);
    EXPECT_EQ(scene->getMatchStatus(), 4);
    EXPECT_TRUE(scene->isStatusLabelVisible());
    EXPECT_EQ(scene->getStatusLabel()->getString(), "Waiting for your opponent");
    EXPECT_FALSE(scene->isSubmitEnabled());
    EXPECT_TRUE(scene->getOwnerFaction()->latestRoundSeen);
    EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseCommand);
    frame();
    snapshot("battle-waiting-for-opponent");

    // Nothing new yet: the status is the same, only the busy layer goes.
    scene->refreshBtnTapped(nullptr);
    EXPECT_TRUE(busy(scene));
    ASSERT_TRUE(until([&] { return !busy(scene); }));
    EXPECT_EQ(scene->getRoundNum(), 3);
    EXPECT_TRUE(scene->isStatusLabelVisible());

    // The opponent plays; the refresh replays round 3 into round 4.
    ASSERT_TRUE(matches().opponentPlays(user(), 77));
    scene->refreshBtnTapped(nullptr);
    ASSERT_TRUE(until([&] { return scene->getBattleScenePhase() == BattleScenePhaseBattle; }));
    EXPECT_FALSE(scene->isStatusLabelVisible());
    ASSERT_TRUE(until([&] { return scene->getRoundNum() == 4 && commandPhaseReady(scene); }));
    EXPECT_EQ(scene->getMatchStatus(), 3);
    EXPECT_TRUE(scene->isSubmitEnabled());
    EXPECT_EQ(scene->getRoundLabel()->getString(), "Round 4");
}

TEST_F(TurnsEndToEnd, TheSecondBrigadeIsDeployedThroughThePicker) {
    signIn();
    // The division of the match holds a brigade in slot 2; slots 3 and 4 are empty.
    Division* division = PlayerStatLayer::sharedLayer()->getDivisionWithID(12);
    ASSERT_NE(division, nullptr);
    division->SetBrigadeProgressIDAtSlot(2, 204);
    BattleScene* scene = openMatch(82);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(until([&] { return commandPhaseReady(scene); }));
    EXPECT_FALSE(scene->getHasDeployedSecondBrigade());
    EXPECT_EQ(scene->getUnitWithGameID(3), nullptr);
    EXPECT_FALSE(scene->isSubmitVisible()) << "deployment first";
    // Only the player's area other than 1 gets a button.
    ASSERT_EQ(scene->getDeploymentMenu()->getChildren().size(), 1u);
    engine::Node* areaButton = scene->getDeploymentMenu()->getChildByTag(2);
    ASSERT_NE(areaButton, nullptr);

    tapNode(areaButton);
    BrigadeSelectionLayer* layer = picker();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getDeploymentAreaID(), 2);
    ASSERT_NE(layer->getDeployButton(2), nullptr);
    EXPECT_EQ(layer->getDeployButton(3), nullptr);
    EXPECT_EQ(layer->getDeployButton(4), nullptr);

    // Deploy, then No: the picker stays with the slot remembered.
    tapNode(layer->getDeployButton(2));
    ASSERT_NE(messageBox(), nullptr);
    frame();
    snapshot("battle-brigade-picker-prompt");
    tapNode(messageBox()->getButton1());
    ASSERT_EQ(picker(), layer);
    EXPECT_EQ(layer->getDeploymentSlotID(), 2);
    EXPECT_TRUE(matches().receivedDeploys().empty());

    // Deploy, Yes: the brigade is sent and the picker goes.
    tapNode(layer->getDeployButton(2));
    ASSERT_NE(messageBox(), nullptr);
    tapNode(messageBox()->getButton2());
    EXPECT_EQ(picker(), nullptr);
    EXPECT_TRUE(busy(scene));
    ASSERT_TRUE(until([&] { return matches().receivedDeploys().size() == 1u && !busy(scene); }));
    EXPECT_EQ(matches().receivedDeploys()[0].slotId, 2);
    EXPECT_EQ(matches().receivedDeploys()[0].areaId, 2);

    // The round is replayed from its start and ordered again, now with Submit.
    ASSERT_TRUE(until([&] { return scene->getHasDeployedSecondBrigade() && commandPhaseReady(scene); }));
    EXPECT_EQ(scene->getRoundNum(), 1);
    ASSERT_NE(scene->getUnitWithGameID(3), nullptr) << "the brigade stands in its area";
    EXPECT_EQ(std::pair(scene->getUnitWithGameID(3)->getX(), scene->getUnitWithGameID(3)->getY()), std::pair(1, 2));
    EXPECT_TRUE(scene->isSubmitVisible());
    EXPECT_TRUE(scene->isSubmitEnabled());
    EXPECT_TRUE(scene->getDeploymentMenu()->getChildren().empty());
}

}  // namespace
}  // namespace battletest
