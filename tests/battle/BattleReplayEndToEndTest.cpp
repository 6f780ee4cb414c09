// A whole resolved round replayed as a person would watch it, against the
// development server on the harness's manual clock: the brigade that enters,
// the move, the exchange over the combat mask, the death, the ability use,
// the damage over time and the expiry, then the command phase. Again at
// battle speed 2 cut short by Fast-forward. Snapshots go to the build tree.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ServerMatchTestSupport.h"
#include "app/SettingsManager.h"
#include "battle/BattleSceneFlatOverlay.h"
#include "battle/BattleUnit.h"
#include "battle/ReplaySequencer.h"
#include "battle/UnitBanner.h"
#include "battle/model/Buff.h"
#include "battle/model/CommandID.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "ui/MenuWithPriority.h"

namespace battletest {
namespace {

constexpr int kReplayMatch = 84;

class ReplayEndToEnd : public ServerMatchTest {
protected:
    BattleUnit* unit(int gameID) { return dynamic_cast<BattleUnit*>(scene_->getUnitWithGameID(gameID)); }
    bool maskShown() { return scene_->getFlatOverlay() && scene_->getFlatOverlay()->isVisible(); }
    // The command of the replay being played, or -1.
    int playing() {
        ReplaySequencer* replay = scene_->getReplay();
        return replay && replay->isRunning() && !replay->commands().empty() ? replay->commands().front().command : -1;
    }
    bool onItsTile(BattleUnit* u) {
        const engine::Point home = scene_->positionAt(u->getX(), u->getY());
        return u->getNumberOfRunningActions() == 0 && u->getPosition().x == home.x && u->getPosition().y == home.y;
    }
    // A label anywhere on screen whose text holds what.
    bool shows(const std::string& what) {
        std::function<bool(engine::Node*)> walk = [&](engine::Node* node) {
            if (auto* label = dynamic_cast<engine::LabelTTF*>(node);
                label && label->getString().find(what) != std::string::npos)
                return true;
            for (engine::Node* child : node->getChildren())
                if (walk(child)) return true;
            return false;
        };
        return harness().runningScene() && walk(harness().runningScene());
    }
    // The round's end as the current state has it.
    void expectRoundsEnd() {
        EXPECT_EQ(scene_->getRoundNum(), 2);
        EXPECT_EQ(scene_->getUnitWithGameID(2), nullptr) << "the dead unit is gone";
        ASSERT_TRUE(unit(1) && unit(4) && unit(5));
        EXPECT_EQ(std::pair(unit(1)->getX(), unit(1)->getY()), std::pair(2, 3));
        EXPECT_FLOAT_EQ(unit(1)->getHealth(), 34);
        EXPECT_FLOAT_EQ(unit(4)->getHealth(), 29);
        EXPECT_EQ(unit(4)->getFacing(), UnitFacingNorthWest);
        EXPECT_EQ(unit(4)->getBuff(23), nullptr);
        ASSERT_TRUE(unit(6));
        EXPECT_EQ(std::pair(unit(6)->getX(), unit(6)->getY()), std::pair(5, 3));
        EXPECT_FLOAT_EQ(unit(6)->getHealth(), 36);
        EXPECT_EQ(std::pair(unit(5)->getX(), unit(5)->getY()), std::pair(0, 5));
        EXPECT_TRUE(unit(5)->isVisible());
        EXPECT_FALSE(maskShown());
    }

    BattleScene* scene_ = nullptr;
};

TEST_F(ReplayEndToEnd, TheWholeRoundPlaysOutBeforeTheCommandPhase) {
    signIn();
    scene_ = openMatch(kReplayMatch);
    ASSERT_NE(scene_, nullptr);
    ASSERT_TRUE(until([&] { return scene_->getBattleScenePhase() == BattleScenePhaseBattle; }));
    ASSERT_TRUE(unit(5));
    EXPECT_FALSE(unit(5)->isVisible()) << "not on the field before it enters";
    EXPECT_FALSE(unit(5)->getBanner()->isVisible());

    // The brigade walks in from the map's edge behind it and stops on its tile.
    ASSERT_TRUE(until([&] { return unit(5) && unit(5)->isVisible() && unit(5)->getNumberOfRunningActions() > 0; }))
        << harness().dump();
    EXPECT_FALSE(onItsTile(unit(5)));
    ASSERT_TRUE(until([&] { return onItsTile(unit(5)); }));
    EXPECT_EQ(unit(5)->deploymentIndex, 0);
    EXPECT_TRUE(unit(5)->getBanner()->isVisible());
    EXPECT_EQ(unit(5)->getBanner()->getPosition().x, unit(5)->getPosition().x);

    // The advance: its path marked, the unit ends on its tile.
    ASSERT_TRUE(until([&] { return scene_->getGroundMarker(2, 4, GroundMarkerTypeMovement) != nullptr; }));
    EXPECT_NE(scene_->getGroundMarker(2, 3, GroundMarkerTypeMovement), nullptr);
    snapshot("battle-replay-move-path-markers");
    EXPECT_TRUE(shows("Advance")) << "the command's text over the formation";
    EXPECT_FALSE(shows("Invalid Key"));
    EXPECT_NE(unit(1)->getBuff(21), nullptr) << "the buff before the move shows as it starts";
    ASSERT_TRUE(until([&] { return unit(1)->getY() == 3 && onItsTile(unit(1)); }));

    // The exchange: only the pair's banners stand over the mask.
    ASSERT_TRUE(until([&] { return maskShown(); }));
    ASSERT_TRUE(unit(2));
    for (int id : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(unit(id)->getBanner()->isVisible(), id <= 2) << id;
    EXPECT_EQ(unit(1)->getBanner()->getZOrder(), INT_MAX - 3);
    EXPECT_EQ(unit(2)->getBanner()->getZOrder(), INT_MAX - 3);
    EXPECT_EQ(unit(2)->getBuff(22), nullptr);
    ASSERT_TRUE(until([&] { return unit(2)->getHealth() <= 0; }));
    EXPECT_NE(unit(2)->getBuff(22), nullptr) << "the pair's own buff applies as it resolves";
    frames(10);
    snapshot("battle-replay-exchange-over-the-mask");
    EXPECT_FLOAT_EQ(unit(1)->getHealth(), 34);

    // The dead unit blinks, the mask still up, then goes.
    ASSERT_TRUE(until([&] { return !unit(2)->isVisible(); }));
    EXPECT_TRUE(maskShown());
    EXPECT_NE(unit(1)->getBuff(21), nullptr) << "the buff removed between the kill steps waits for the deaths";
    ASSERT_TRUE(until([&] { return unit(2)->isVisible(); }));
    snapshot("battle-replay-kill-blinking");
    ASSERT_TRUE(until([&] { return !maskShown(); }));
    EXPECT_FALSE(unit(2)->isVisible());
    EXPECT_EQ(unit(2)->getFormation(), nullptr);
    EXPECT_EQ(unit(1)->getBuff(21), nullptr);
    for (int id : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(unit(id)->getBanner()->isVisible(), id != 2) << id;

    // The wheel, then the bombard with its damage, and the replay goes on.
    ASSERT_TRUE(until([&] { return playing() == CommandIDUseAbility; }));
    EXPECT_EQ(unit(4)->getFacing(), UnitFacingNorthWest);
    EXPECT_EQ(std::pair(unit(6)->getX(), unit(6)->getY()), std::pair(5, 3));
    ASSERT_TRUE(until([&] { return shows("Use Bombard"); }));
    const float before4 = unit(4)->getHealth(), before6 = unit(6)->getHealth();
    // The stone falls over the mask, then its result table's damage shows.
    ASSERT_TRUE(until([&] { return maskShown(); }));
    ASSERT_TRUE(until([&] { return unit(4)->getHealth() < before4; }));
    EXPECT_EQ(playing(), CommandIDUseAbility);
    EXPECT_FLOAT_EQ(unit(4)->getHealth(), before4 - 8);
    EXPECT_FLOAT_EQ(unit(6)->getHealth(), before6 - 4);
    ASSERT_TRUE(until([&] { return playing() == CommandIDDamageOverTime; }));
    const float beforeTick = unit(4)->getHealth();
    ASSERT_TRUE(until([&] { return playing() == CommandIDBuffExpiry; }));
    EXPECT_FLOAT_EQ(unit(4)->getHealth(), beforeTick - 3);
    EXPECT_NE(unit(4)->getBuff(23), nullptr);
    ASSERT_TRUE(until([&] { return unit(4)->getBuff(23) == nullptr; }));
    EXPECT_EQ(scene_->getBattleScenePhase(), BattleScenePhaseBattle) << "the expiry is replayed, not reloaded";

    // The command phase on the round's end.
    ASSERT_TRUE(until([&] { return commandPhaseReady(scene_); }));
    expectRoundsEnd();
}

TEST_F(ReplayEndToEnd, FastForwardDuringTheExchangeShowsTheRoundsEndAtOnce) {
    SettingsManager::sharedInstance()->SetBattleSpeed(2);
    signIn();
    scene_ = openMatch(kReplayMatch);
    ASSERT_NE(scene_, nullptr);
    ASSERT_TRUE(until([&] { return maskShown(); }));
    EXPECT_FLOAT_EQ(engine::Director::sharedDirector()->getTimeScale(), 2.0f);
    ASSERT_TRUE(scene_->areReplayControlsShown());

    tapNode(scene_->getReplayControls()->getChildByTag(BattleScene::kFastForwardTag));
    EXPECT_EQ(engine::Director::sharedDirector()->getTimeScale(), 1.0f);
    EXPECT_FALSE(scene_->areReplayControlsShown());
    expectRoundsEnd();

    // What the cut replay had scheduled changes nothing more.
    ASSERT_TRUE(until([&] { return commandPhaseReady(scene_); }));
    frames(600);
    expectRoundsEnd();
    EXPECT_TRUE(commandPhaseReady(scene_));
    snapshot("battle-replay-command-phase-after-fast-forward");
}

}  // namespace
}  // namespace battletest
