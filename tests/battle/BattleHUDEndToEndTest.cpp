// The HUD's controls used as a person would against the development server
// in this process, on the harness's manual clock: the replay's speed and
// pause buttons, then the dropdown's Update in the command phase after it.
#include <gtest/gtest.h>

#include "ServerMatchTestSupport.h"
#include "app/SettingsManager.h"
#include "battle/model/Unit.h"
#include "engine/Director.h"
#include "engine/MenuItem.h"
#include "ui/KVGlobals.h"

namespace battletest {
namespace {

class HUDEndToEnd : public ServerMatchTest {};

TEST_F(HUDEndToEnd, SpeedAndPauseDuringTheReplayThenUpdateWithTheSameStatus) {
    SettingsManager::sharedInstance()->SetBattleSpeed(2);
    signIn();
    BattleScene* scene = openMatch(83);
    ASSERT_NE(scene, nullptr);
    engine::Director* director = engine::Director::sharedDirector();

    // Round 1 replays its move first.
    ASSERT_TRUE(until([&] { return scene->areReplayControlsShown(); }));
    EXPECT_EQ(director->getTimeScale(), 2.0f);
    tapNode(scene->getSpeedUpButton());
    EXPECT_EQ(SettingsManager::sharedInstance()->GetBattleSpeed(), 3);
    EXPECT_EQ(director->getTimeScale(), 2.5f);

    tapNode(scene->getPauseButton());
    EXPECT_TRUE(director->isPaused());
    Unit* unit = scene->getUnitWithGameID(1);
    ASSERT_NE(unit, nullptr);
    const engine::Point before = unit->getPosition();
    frames(120);
    EXPECT_EQ(unit->getPosition(), before) << "the replay stands still";
    EXPECT_TRUE(scene->areReplayControlsShown());
    tapNode(scene->getPauseButton());
    EXPECT_FALSE(director->isPaused());

    ASSERT_TRUE(until([&] { return commandPhaseReady(scene); }));
    EXPECT_EQ(director->getTimeScale(), 1.0f);
    EXPECT_EQ(scene->getRoundNum(), 2);
    const int status = scene->getMatchStatus();

    // The dropdown, 0.42 s, then Update: the server has nothing new.
    tapNode(scene->getDropdownToggleButton());
    EXPECT_TRUE(scene->isDropdownOpen());
    frames(26);
    ASSERT_FALSE(scene->isDropdownMoving());
    tapNode(scene->getUpdateItem());
    EXPECT_TRUE(busy(scene));
    ASSERT_TRUE(until([&] { return !busy(scene); }));
    EXPECT_EQ(messageBox(), nullptr);
    EXPECT_EQ(scene->getMatchStatus(), status);
    EXPECT_EQ(scene->getRoundNum(), 2);
    EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseCommand);
    EXPECT_TRUE(scene->isSubmitEnabled());
    EXPECT_TRUE(scene->isDropdownOpen());
}

}  // namespace
}  // namespace battletest
