// The self-updating time labels: their texts, their tick rates and how they
// end, on the harness's manual wall clock.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "WidgetTestSupport.h"
#include "engine/Scheduler.h"
#include "profile/PlayerProfile.h"
#include "ui/BrigadeCooldownLabel.h"
#include "ui/ChatTimeLabel.h"
#include "ui/DivisionCooldownChecker.h"
#include "ui/ForfeitTimeLabel.h"
#include "ui/KVGlobals.h"
#include "ui/LastUpdatedLabel.h"
#include "ui/MatchCountdownLabel.h"

namespace {

using engine::Color3B;
using engine::schedule_selector;

// The colour a countdown label has while nothing is urgent or finished.
constexpr Color3B kBrown{80, 40, 0};

// The battle as the countdown sees it: a remaining time received now.
class FakeBattle : public MatchCountdownLabel::Battle {
public:
    // The time left at any moment is remaining minus the seconds since receivedAt, so a past
    // receivedAt makes a battle that has already used up part of its time.
    FakeBattle(int remaining, int receivedAt) : remaining_(remaining), receivedAt_(receivedAt) {}
    int getTimeRemaining() const override { return remaining_; }
    int getTimeRemainUpdateTime() const override { return receivedAt_; }
    void onMatchTimerRunOut() override { ++runOuts; }
    int runOuts = 0;

private:
    int remaining_;
    int receivedAt_;
};

class TimeLabelTest : public widgettest::WidgetTest {
protected:
    // Reads the time through a label's own clock function, so that the reference times set here
    // and the ages the labels compute agree.
    long now() const { return ChatTimeLabel::now(); }

    // Returns the label with its own type, so that a helper can create it, add it to the scene and
    // set its fields in one go.
    template <class Label>
    Label* onStage(Label* label) {
        scene()->addChild(label);
        return label;
    }
    // The interval the scheduler holds for the label's tick, if it ticks.
    template <class Label>
    std::optional<float> interval(Label* label) {
        // An empty result means that the tick is not scheduled, which is how the tests recognise a
        // label that has stopped.
        return harness().director().getScheduler()->getInterval(schedule_selector(&Label::tick), label);
    }
    // Frames until a little over the time has passed (whole seconds start
    // exactly on the clock's second).
    void pass(double seconds) { harness().advance(seconds + 0.1); }
    // Moves the wall clock on to the next whole second, so that the frames of
    // one tick stay within it.
    void toWholeSecond() {
        engine::platform::ManualClock& clock = harness().clock();
        // Adding 1 after the floor moves the clock on even when it already stands on a whole
        // second.
        clock.setWallSeconds(std::floor(clock.wallSeconds()) + 1);
    }

    // The reference time, the seconds left and the mode have to be set before startUpdates,
    // because that call already writes the first text.
    ForfeitTimeLabel* forfeit(int left, int mode) {
        ForfeitTimeLabel* label = onStage(ForfeitTimeLabel::create("", "nextel.ttf", 8));
        label->referenceTime = now();
        label->secondsLeftAtReference = left;
        label->mode = mode;
        label->startUpdates();
        return label;
    }
    // The same order as in forfeit: both fields come first, since the text is there as soon as
    // startUpdates returns.
    LastUpdatedLabel* lastUpdated(int age) {
        LastUpdatedLabel* label = onStage(LastUpdatedLabel::create("", "nextel.ttf", 9));
        label->referenceTime = now();
        label->ageAtReference = age;
        label->startUpdates();
        return label;
    }
};

TEST_F(TimeLabelTest, EveryCreatorGivesALabelOfItsKind) {
    ChatTimeLabel* plain = ChatTimeLabel::create("x", "nextel.ttf", 10);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getHorizontalAlignment(), engine::kTextAlignmentCenter);
    EXPECT_EQ(plain->getVerticalAlignment(), engine::kVerticalTextAlignmentTop);
    // Without a box the dimensions stay empty.
    EXPECT_EQ(plain->getDimensions(), engine::Size());

    LastUpdatedLabel* boxed = LastUpdatedLabel::labelWithString(
        "x", "nextel.ttf", 10, {100, 40}, engine::kTextAlignmentLeft, engine::kVerticalTextAlignmentBottom);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->getDimensions(), engine::Size(100, 40));
    EXPECT_EQ(boxed->getVerticalAlignment(), engine::kVerticalTextAlignmentBottom);

    EXPECT_NE(ForfeitTimeLabel::node(), nullptr);
    EXPECT_NE(MatchCountdownLabel::create("", "nextel.ttf", 10, {50, 0}, engine::kTextAlignmentRight), nullptr);
    // An interval of -1 stands for a label that is not ticking, here because it was not started.
    // The tests below expect the same value after an end or a stop.
    EXPECT_EQ(ForfeitTimeLabel::create()->getTickInterval(), -1);
    EXPECT_EQ(MatchCountdownLabel::create()->getTickInterval(), -1);
    EXPECT_EQ(LastUpdatedLabel::create()->getTickInterval(), -1);
}

TEST_F(TimeLabelTest, ChatAgeReadsMomentsAgoThenTheAgeThenTheSendingTime) {
    struct Case {
        int age;
        std::string text;
    } cases[] = {
        {0, "Moments ago"},
        {59, "Moments ago"},
        {60, "1 minute ago"},
        {3599, "59 minutes ago"},
        {3600, KVGlobals::getFormattedTimeString(now() - 3600)},
    };
    for (const Case& c : cases) {
        ChatTimeLabel* label = ChatTimeLabel::create("", "nextel.ttf", 10);
        // Splits the age into 5 seconds since the reference and the rest at the reference, so the
        // label has to add both. For age 60 that is 55 + 5.
        label->referenceTime = now() - 5;
        label->ageAtReference = c.age - 5;
        EXPECT_EQ(label->updateText(), c.age);
        EXPECT_EQ(label->getString(), c.text) << c.age;
    }
}

TEST_F(TimeLabelTest, ChatAgeTicksEveryTenSecondsUntilAnHourOld) {
    ChatTimeLabel* label = onStage(ChatTimeLabel::create("", "nextel.ttf", 10));
    label->referenceTime = now();
    // The first tick finds an age of 3585 + 10 = 3595, still 59 minutes. The second finds 3605,
    // past the hour, where the text becomes the fixed sending time and needs no more ticks.
    label->ageAtReference = 3585;
    label->updateText();
    label->startUpdates();
    EXPECT_EQ(interval(label), 10.0f);

    pass(10);
    EXPECT_EQ(label->getString(), "59 minutes ago");
    EXPECT_TRUE(label->isScheduled(schedule_selector(&ChatTimeLabel::tick)));
    pass(10);
    EXPECT_EQ(label->getString(), KVGlobals::getFormattedTimeString(now() - 3605));
    EXPECT_FALSE(label->isScheduled(schedule_selector(&ChatTimeLabel::tick)));
}

TEST_F(TimeLabelTest, ForfeitureTicksFasterAsItRunsOutAndTurnsRedInTheLastHour) {
    // The pace changes at 3660 and at 70 seconds left, and both limits belong to the faster side.
    // The colour has a limit of its own: 3600 is still brown and 3599 is red.
    struct Case {
        int left;
        float interval;
        Color3B colour;
    } cases[] = {
        {3661, 60, kBrown},
        {3660, 10, kBrown},
        {3600, 10, kBrown},
        {3599, 10, engine::colors::red},
        {71, 10, engine::colors::red},
        {70, 0.05f, engine::colors::red},
    };
    for (const Case& c : cases) {
        toWholeSecond();
        ForfeitTimeLabel* label = forfeit(c.left, ForfeitTimeLabel::kModeForfeiture);
        // Labels start at the fast pace, and the first tick then chooses the interval that fits
        // the time left.
        EXPECT_EQ(interval(label), 0.05f);
        harness().step(4);  // one tick
        EXPECT_EQ(interval(label), c.interval) << c.left;
        EXPECT_EQ(label->getTickInterval(), c.interval) << c.left;
        EXPECT_EQ(label->getColor(), c.colour) << c.left;
        EXPECT_EQ(label->getString(), "Forfeits in " + KVGlobals::getDurationString(c.left));
        // Takes the label off the stage, so that the next case runs with just its own label
        // ticking.
        label->removeFromParent();
    }
}

TEST_F(TimeLabelTest, ForfeitureChangesPaceWhenItCrossesTheLimits) {
    ForfeitTimeLabel* label = forfeit(3661, ForfeitTimeLabel::kModeForfeiture);
    harness().step(4);
    ASSERT_EQ(interval(label), 60.0f);
    // The next tick comes after a full minute and finds 3661 - 60 = 3601 seconds left, which is
    // below the limit of 3660.
    pass(60);
    EXPECT_EQ(interval(label), 10.0f);
    EXPECT_EQ(label->getString(), "Forfeits in 1 hour");
}

TEST_F(TimeLabelTest, ForfeitureStopsAtZero) {
    ForfeitTimeLabel* label = forfeit(2, ForfeitTimeLabel::kModeForfeiture);
    pass(2);
    // At zero the label unschedules itself, and its interval goes back to -1.
    EXPECT_FALSE(interval(label).has_value());
    EXPECT_EQ(label->getTickInterval(), -1);
    EXPECT_EQ(label->getString(), "Forfeits in 0 seconds");
    EXPECT_EQ(label->updateText(), 0);  // never below 0
}

TEST_F(TimeLabelTest, RetractionTurnsGreenWhenTheCountdownEnds) {
    ForfeitTimeLabel* label = forfeit(1, ForfeitTimeLabel::kModeRetraction);
    EXPECT_EQ(label->getString(), "Retracts in 1 second");
    // One second before the end the colour is still brown. The red of the last hour belongs to the
    // forfeiture mode.
    EXPECT_EQ(label->getColor(), kBrown);
    pass(1);
    EXPECT_EQ(label->getString(), "Retracts in 0 seconds");
    EXPECT_EQ(label->getColor(), engine::colors::green);
    EXPECT_FALSE(interval(label).has_value());
}

TEST_F(TimeLabelTest, LastUpdatedTicksMoreSlowlyAsTheMatchAges) {
    // The limits 60, 3600 and 86400 still belong to the faster pace, and one second more slows the
    // label down. A negative age gets a pace of its own, one second.
    struct Case {
        int age;
        float interval;
    } cases[] = {
        {-5, 1},  // a clock set back
        {0, 0.05f}, {60, 0.05f}, {61, 10}, {3600, 10}, {3601, 60}, {86400, 60}, {86401, 3600},
    };
    for (const Case& c : cases) {
        toWholeSecond();
        LastUpdatedLabel* label = lastUpdated(c.age);
        harness().step(4);
        EXPECT_EQ(interval(label), c.interval) << c.age;
        label->removeFromParent();
    }
}

TEST_F(TimeLabelTest, LastUpdatedShowsTheAgeAndNeverStops) {
    LastUpdatedLabel* label = lastUpdated(118);
    EXPECT_EQ(label->getString(), "Updated 1 minute ago");
    // After ten seconds the age is 128, which reads as 2 minutes.
    pass(10);  // the ten-second pace of an age above a minute
    EXPECT_EQ(label->getString(), "Updated 2 minutes ago");
    // The jump comes while the label is still on its ten-second pace, so the following pass gives
    // it a tick. That tick finds an age of a little over 90000 seconds, more than a day, and slows
    // down to hourly.
    harness().clock().advance(90000);
    pass(10);
    EXPECT_EQ(label->getString(), "Updated 1 day ago");
    EXPECT_EQ(interval(label), 3600.0f);
}

class MatchCountdownTest : public TimeLabelTest {
protected:
    // The label keeps the address of the battle and calls it when the time runs out, so the battle
    // has to live as long as the label ticks.
    MatchCountdownLabel* countdown(FakeBattle& battle) {
        MatchCountdownLabel* label = onStage(MatchCountdownLabel::create("", "nextel.ttf", 10));
        label->startCooldownUpdatesForBattle(&battle);
        return label;
    }
};

TEST_F(MatchCountdownTest, TicksEveryMinuteFrom86460SecondsAndFasterBelow) {
    // From 86460 seconds up the label ticks once a minute, from 3600 once a second, and below that
    // at 0.05. The text shows two units, days and hours, hours and minutes or minutes and seconds,
    // and under a minute the seconds alone: 86399 gives 23h 59m.
    struct Case {
        int left;
        float interval;
        const char* text;
    } cases[] = {
        {90000, 60, "Turn ends in\n1d 1h"},     {86460, 60, "Turn ends in\n1d 0h"},  {86459, 1, "Turn ends in\n1d 0h"},
        {86400, 1, "Turn ends in\n1d 0h"},      {86399, 1, "Turn ends in\n23h 59m"}, {3600, 1, "Turn ends in\n1h 0m"},
        {3599, 0.05f, "Turn ends in\n59m 59s"}, {60, 0.05f, "Turn ends in\n1m 0s"},  {59, 0.05f, "Turn ends in\n59s"},
    };
    for (const Case& c : cases) {
        toWholeSecond();
        // Ten extra seconds received ten seconds ago leave exactly c.left, so a label that ignored
        // the time of receipt would fail.
        FakeBattle battle(c.left + 10, static_cast<int>(now()) - 10);
        MatchCountdownLabel* label = countdown(battle);
        EXPECT_EQ(label->getColor(), kBrown);
        EXPECT_EQ(interval(label), 0.05f);
        harness().step(4);
        EXPECT_EQ(interval(label), c.interval) << c.left;
        EXPECT_EQ(label->getString(), c.text) << c.left;
        // The battle ends with this pass of the loop, so the label has to leave the scene before
        // that.
        label->removeFromParent();
    }
}

TEST_F(MatchCountdownTest, SlowsAtTheMinuteLimitAsTheTimeRunsOn) {
    FakeBattle battle(86461, static_cast<int>(now()));
    MatchCountdownLabel* label = countdown(battle);
    harness().step(4);
    ASSERT_EQ(interval(label), 60.0f);
    // A minute later 86401 seconds are left, below the limit of 86460, so the label goes from one
    // tick a minute to one a second.
    pass(60);
    EXPECT_EQ(interval(label), 1.0f);
}

TEST_F(MatchCountdownTest, TellsTheBattleExactlyOnceWhenTheTimeRunsOut) {
    FakeBattle battle(2, static_cast<int>(now()));
    MatchCountdownLabel* label = countdown(battle);
    pass(1);
    EXPECT_EQ(battle.runOuts, 0);
    pass(1);
    EXPECT_EQ(battle.runOuts, 1);
    EXPECT_EQ(label->getString(), "Turn ends in\n0s");
    EXPECT_EQ(label->getColor(), engine::colors::red);
    EXPECT_FALSE(interval(label).has_value());
    EXPECT_EQ(label->getTickInterval(), -1);
    // Runs well past the end to show that no later tick reports the same turn again.
    pass(30);
    EXPECT_EQ(battle.runOuts, 1);
}

TEST_F(MatchCountdownTest, AnOverdueTurnRunsOutAtTheFirstTick) {
    // The 60 seconds were received an hour ago, which makes 60 - 3600 = -3540. The label has to
    // treat this as run out and return 0, not the negative number.
    FakeBattle battle(60, static_cast<int>(now()) - 3600);
    MatchCountdownLabel* label = countdown(battle);
    harness().step(4);
    EXPECT_EQ(battle.runOuts, 1);
    EXPECT_EQ(label->updateText(), 0);
}

TEST_F(MatchCountdownTest, AStoppedCountdownStaysStopped) {
    FakeBattle battle(3, static_cast<int>(now()));
    MatchCountdownLabel* label = countdown(battle);
    harness().step(4);
    label->stopCooldownUpdates();
    EXPECT_EQ(label->getTickInterval(), -1);
    // Refreshing the text by hand must not schedule the tick again. The ten seconds that follow
    // run past the 3 left, so a restarted countdown would have told the battle.
    label->updateText();
    pass(10);
    EXPECT_FALSE(interval(label).has_value());
    EXPECT_EQ(battle.runOuts, 0);

    label->startCooldownUpdatesForBattle(nullptr);  // nothing to count
    EXPECT_FALSE(interval(label).has_value());
    // Without a battle the result is -1, which keeps it apart from the 0 of a turn that has run
    // out.
    EXPECT_EQ(label->updateText(), -1);
}

class CooldownTest : public TimeLabelTest {
protected:
    // Fills the shared profile with brigade 7, resting for 2 seconds from now, and division 3,
    // whose slot refers to that brigade by its progress id. Ids such as 99 and 4 in the tests
    // below therefore find nothing.
    CooldownTest() {
        PlayerProfile& profile = PlayerProfile::sharedProfile();
        profile.setStatUpdateTime(static_cast<int>(now()));
        Brigade resting;
        resting.progressId = 7;
        resting.cooldown = 2;
        profile.brigades.push_back(resting);
        Division division;
        division.id = 3;
        division.slots = {{1, 7}};
        profile.divisions.push_back(division);
    }
};

TEST_F(CooldownTest, ABrigadeCooldownTakesItsPlateAwayWhenTheRestIsOver) {
    engine::Node* holder = engine::Node::create();
    engine::Node* overlay = engine::Node::create();
    engine::Node* plate = engine::Node::create();
    scene()->addChild(holder);
    // The overlay is a sibling of the plate, not an ancestor of the label, so the label has to
    // find it by its tag among the holder's children.
    holder->addChild(overlay, 0, BrigadeCooldownLabel::kOverlayTag);
    holder->addChild(plate);
    BrigadeCooldownLabel* label = BrigadeCooldownLabel::create("", "nextel.ttf", 10);
    label->brigadeProgressId = 7;
    plate->addChild(label);
    label->startCooldownUpdates();

    harness().step(4);
    EXPECT_EQ(label->getString(), "Ready in\n2s");
    pass(2);
    // At the end both the tagged overlay and the plate with the label on it have to be gone.
    EXPECT_EQ(holder->getChildrenCount(), 0u);

    BrigadeCooldownLabel* unknown = BrigadeCooldownLabel::create();
    unknown->brigadeProgressId = 99;
    // A brigade that is not in the profile gives -1 and no time at all.
    EXPECT_EQ(unknown->updateText(), -1);
}

TEST_F(CooldownTest, ABrigadeCooldownThatIsItsOwnOverlaysChildEndsSafely) {
    engine::Node* holder = engine::Node::create();
    engine::Node* overlay = engine::Node::create();
    scene()->addChild(holder);
    holder->addChild(overlay, 0, BrigadeCooldownLabel::kOverlayTag);
    BrigadeCooldownLabel* label = BrigadeCooldownLabel::create("", "nextel.ttf", 10);
    label->brigadeProgressId = 99;  // gone: ends at the first tick
    // The label's parent and the tagged overlay are one node here. Removing it takes the label off
    // the stage during its own tick, so the end must cope with finding the second removal already
    // done.
    overlay->addChild(label);
    label->startCooldownUpdates();
    harness().step(4);
    EXPECT_EQ(holder->getChildrenCount(), 0u);
}

TEST_F(CooldownTest, TheDivisionCheckerRemovesTheOverlayOnceNoBrigadeRests) {
    engine::Node* plate = engine::Node::create();
    scene()->addChild(plate);
    plate->addChild(engine::Node::create(), 0, DivisionCooldownChecker::kOverlayTag);
    DivisionCooldownChecker* checker = DivisionCooldownChecker::create(3);
    EXPECT_EQ(checker->getDivisionId(), 3);
    plate->addChild(checker);
    checker->startCooldownChecking();

    pass(1);
    // One second of rest remains, so the overlay and the checker are both still there. A second
    // later both have gone.
    EXPECT_EQ(plate->getChildrenCount(), 2u);
    pass(1);
    EXPECT_EQ(plate->getChildrenCount(), 0u);
}

TEST_F(CooldownTest, TheDivisionCheckerOfAVanishedDivisionOnlyRemovesItself) {
    engine::Node* plate = engine::Node::create();
    scene()->addChild(plate);
    plate->addChild(engine::Node::create(), 0, DivisionCooldownChecker::kOverlayTag);
    // The profile has no division 4, so the checker cannot tell whether a brigade rests. It leaves
    // at its first tick and the overlay stays.
    DivisionCooldownChecker* checker = DivisionCooldownChecker::create(4);
    plate->addChild(checker);
    checker->startCooldownChecking();
    harness().step(4);
    // Ends the test on a wrong count, since the next line reads the first child.
    ASSERT_EQ(plate->getChildrenCount(), 1u);
    EXPECT_EQ(plate->getChildren()[0]->getTag(), DivisionCooldownChecker::kOverlayTag);
}

}  // namespace
