// The walk over a map's triggers at the two check points of a round: the
// order, the wait for each trigger's call back, the follow-up and its delay,
// the battle-phase menu, and walks that overlap.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BattleScreenTestSupport.h"
#include "battle/Trigger.h"
#include "engine/Containers.h"

namespace battletest {
namespace {

std::vector<std::string> g_ran;

// Runs when its flag says so; its duration is how long it takes to call back.
class FakeTrigger : public Trigger {
public:
    FakeTrigger(const std::string& name, TriggerType type, float duration, bool holds)
        : Trigger(name, type, durationTemplate(duration)), holds_(holds) {}
    bool initTrigger(engine::Dictionary*) override { return true; }
    bool checkTriggerConditions(BattleScene*) override {
        if (holds_) g_ran.push_back(getName());
        return holds_;
    }

private:
    static engine::Dictionary* durationTemplate(float duration) {
        engine::Dictionary* d = engine::Dictionary::create();
        d->setObject(engine::String::create(std::to_string(duration)), "TriggerDuration");
        return d;
    }
    bool holds_;
};

class Follow : public engine::Ref {
public:
    int calls = 0;
    void done() { ++calls; }
};

class TriggerWalkTest : public BattleScreenTest {
protected:
    TriggerWalkTest() {
        g_ran.clear();
        follow_ = new Follow();
    }
    ~TriggerWalkTest() override { follow_->release(); }
    // The map file's order: the first added is the first of the file.
    void add(const std::string& name, Trigger::TriggerType type, float duration, bool holds = true) {
        scene().addTrigger(std::make_unique<FakeTrigger>(name, type, duration, holds));
    }
    void walk(Trigger::TriggerType type, float delay) {
        scene().checkTriggersType(type, follow_, engine::callfunc_selector(&Follow::done), delay);
    }
    Follow* follow_;
};

TEST_F(TriggerWalkTest, WithoutTriggersTheFollowUpComesAfterItsDelay) {
    walk(Trigger::TriggerTypeRoundElapsed, 0);
    EXPECT_EQ(follow_->calls, 1);
    walk(Trigger::TriggerTypeMissionWin, 0.5f);
    EXPECT_EQ(follow_->calls, 1);
    harness().advance(0.45);
    EXPECT_EQ(follow_->calls, 1);
    harness().advance(0.1);
    EXPECT_EQ(follow_->calls, 2);
}

TEST_F(TriggerWalkTest, TriggersRunFromTheBackOfTheListOneAfterAnother) {
    // Held in the list last to first: the walk meets them in file order.
    add("later", Trigger::TriggerTypeRoundElapsed, 1);
    add("other kind", Trigger::TriggerTypeMissionWin, 0);
    add("not now", Trigger::TriggerTypeRoundElapsed, 0, false);
    add("first", Trigger::TriggerTypeRoundElapsed, 1);
    scene().board().setBattleScenePhase(BattleScenePhaseBattle);
    scene().setReplayControlsVisible(true);
    walk(Trigger::TriggerTypeRoundElapsed, 0);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"first"}));
    EXPECT_FALSE(scene().areReplayControlsShown()) << "hidden while a trigger runs";
    harness().advance(0.9);
    EXPECT_EQ(g_ran.size(), 1u) << "the next waits for the call back";
    harness().advance(0.2);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"first", "later"}));
    EXPECT_EQ(follow_->calls, 0);
    harness().advance(1.1);
    EXPECT_EQ(follow_->calls, 1);
    EXPECT_TRUE(scene().areReplayControlsShown()) << "back in the battle phase";
    EXPECT_EQ(g_ran, (std::vector<std::string>{"first", "later"})) << "the other kind never runs";
}

TEST_F(TriggerWalkTest, TheCommandPhaseKeepsTheBattlePhaseMenuHidden) {
    add("win", Trigger::TriggerTypeMissionWin, 0);
    scene().board().setBattleScenePhase(BattleScenePhaseCommand);
    walk(Trigger::TriggerTypeMissionWin, 0.015f);
    harness().advance(0.05);
    EXPECT_EQ(follow_->calls, 1);
    EXPECT_FALSE(scene().areReplayControlsShown());
}

TEST_F(TriggerWalkTest, AFollowUpOfAnEarlierWalkIsIgnored) {
    add("slow", Trigger::TriggerTypeRoundElapsed, 1);
    walk(Trigger::TriggerTypeRoundElapsed, 0);
    const int first = scene().getTriggerWalkNumber();
    // A new walk while the slow trigger runs: its call back must not step it.
    walk(Trigger::TriggerTypeMissionWin, 2);
    EXPECT_GT(scene().getTriggerWalkNumber(), first);
    harness().advance(1.1);
    EXPECT_EQ(follow_->calls, 0);
    harness().advance(1.0);
    EXPECT_EQ(follow_->calls, 1) << "only the new walk's follow-up";
    // A walk whose delay is overtaken by another never calls back.
    walk(Trigger::TriggerTypeMissionWin, 1);
    walk(Trigger::TriggerTypeMissionWin, 0);
    EXPECT_EQ(follow_->calls, 2);
    harness().advance(1.5);
    EXPECT_EQ(follow_->calls, 2);
}

}  // namespace
}  // namespace battletest
