// The map's trigger and action classes made from their templates: the keys
// and their defaults, the conditions, the actions' delays, the pan's
// corrections, the follow-up's timing and the deploy action's unit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BattleScreenTestSupport.h"
#include "battle/BattleSceneDialogueLayer.h"
#include "battle/Trigger.h"
#include "battle/TriggerAction.h"
#include "battle/TriggerActionDeployBrigade.h"
#include "battle/TriggerActionDialogue.h"
#include "battle/TriggerActionPanCameraToXY.h"
#include "battle/TriggerFamily.h"
#include "battle/TriggerTypeRoundElapsed.h"
#include "engine/Containers.h"

namespace battletest {
namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Every value goes in as a string, numbers too, so a test that passes "1.5" also covers the
// trigger code's own reading of text into numbers.
engine::Dictionary* dict(const Keys& keys) {
    engine::Dictionary* d = engine::Dictionary::create();
    for (const auto& [k, v] : keys) d->setObject(engine::String::create(v), k);
    return d;
}

// The actions sit as an array under "TriggerActions" beside the trigger's own keys. Their order
// here is the order in which getActions() gives them back, and the tests index by it.
engine::Dictionary* triggerTemplate(const Keys& keys, const std::vector<engine::Dictionary*>& actions) {
    engine::Dictionary* d = dict(keys);
    engine::Array* list = engine::Array::create();
    for (engine::Dictionary* a : actions) list->addObject(a);
    d->setObject(list, "TriggerActions");
    return d;
}

class TriggerClassesTest : public BattleScreenTest {
protected:
    // gtest builds a new fixture for each test, so the registration is done before any test body
    // calls make(). It also means registerAll() runs repeatedly in one process and has to stand
    // that.
    TriggerClassesTest() { TriggerFamily::registerAll(); }

    // The caller owns the new trigger, so the raw pointer goes straight into a unique_ptr. An
    // unknown class name gives an empty pointer, which the first test checks.
    std::unique_ptr<Trigger> make(const std::string& name, engine::Dictionary* t) {
        return std::unique_ptr<Trigger>(Trigger::newTriggerWithTemplate(name, t));
    }
    // The scene is passed both as the battle to run on and as the home of the counting selector,
    // so followUps() can read the result from it afterwards.
    void runCounted(Trigger& trigger) {
        trigger.runWithFollowUp(&scene(), engine::callfunc_selector(&FixtureBattleScene::countFollowUp));
    }
    int followUps() { return scene().followUps; }
};

TEST_F(TriggerClassesTest, TemplatesMakeTheirClassesWithTheirKeysAndDefaults) {
    // Four action templates go in and three actions must come out. The unknown one stands second,
    // so the dialogue moves up from template index 1 + 1 to action index 1, and the deploy action
    // from 3 to 2.
    auto trigger =
        make("TriggerTypeRoundElapsed", triggerTemplate({{"TriggerDuration", "-1"}, {"triggerAtEndOfRound", "3"}},
                                                        {dict({{"TriggerActionType", "TriggerActionPanCameraToXY"},
                                                               {"TriggerDelay", "1.5"},
                                                               {"panToX", "4"},
                                                               {"panToY", "6"}}),
                                                         dict({{"TriggerActionType", "NoSuchAction"}}),
                                                         dict({{"TriggerActionType", "TriggerActionDialogue"}}),
                                                         dict({{"TriggerActionType", "TriggerActionDeployBrigade"},
                                                               {"factionID", "2"},
                                                               {"deploymentIndex", "50001"}})}));
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->getType(), Trigger::TriggerTypeRoundElapsed);
    // A duration of -1 is kept as given and not raised to 0.
    EXPECT_FLOAT_EQ(trigger->getDuration(), -1);
    EXPECT_EQ(static_cast<TriggerTypeRoundElapsed*>(trigger.get())->getTriggerAtEndOfRound(), 3);
    ASSERT_EQ(trigger->getActions().size(), 3u);  // the unknown action adds nothing

    // dynamic_cast proves the class that the type name led to, where a static_cast would accept a
    // wrong one.
    auto* pan = dynamic_cast<TriggerActionPanCameraToXY*>(trigger->getActions()[0]);
    ASSERT_TRUE(pan);
    EXPECT_FLOAT_EQ(pan->getDelay(), 1.5f);
    EXPECT_EQ(pan->getPanToX(), 4);
    EXPECT_EQ(pan->getPanToY(), 6);
    auto* dialogue = dynamic_cast<TriggerActionDialogue*>(trigger->getActions()[1]);
    ASSERT_TRUE(dialogue);
    // This template names nothing but its type, so the key falls back to the empty string and the
    // delay to 0.
    EXPECT_EQ(dialogue->getDialogueKey(), "");
    EXPECT_FLOAT_EQ(dialogue->getDelay(), 0);
    auto* deploy = dynamic_cast<TriggerActionDeployBrigade*>(trigger->getActions()[2]);
    ASSERT_TRUE(deploy);
    EXPECT_EQ(deploy->getFactionID(), 2);
    EXPECT_EQ(deploy->getDeploymentIndex(), 50001);

    // An empty template is enough to make a trigger: with no "TriggerActions" entry and no
    // duration it still comes out, with duration 0.
    EXPECT_FLOAT_EQ(make("TriggerTypeMissionWin", dict({}))->getDuration(), 0);
    EXPECT_EQ(make("TriggerTypeMissionWin", dict({}))->getType(), Trigger::TriggerTypeMissionWin);
    EXPECT_FALSE(make("TriggerTypeNoSuch", dict({})));
}

TEST_F(TriggerClassesTest, ConditionsFollowTheRoundAndTheMatchStatus) {
    auto roundThree = make("TriggerTypeRoundElapsed", dict({{"triggerAtEndOfRound", "3"}}));
    auto won = make("TriggerTypeMissionWin", dict({}));
    // The rows vary round and status separately. Round 3 holds with status 1, 5 and 6, but rounds
    // 2 and 4 do not, so the round must be equal and not merely reached. The win holds for status
    // 5 alone, whatever the round; 6 does not count.
    const struct {
        int round, status;
        bool roundHolds, wonHolds;
    } cases[] = {
        {2, 1, false, false}, {3, 1, true, false}, {4, 5, false, true}, {3, 5, true, true}, {3, 6, true, false}};
    for (const auto& c : cases) {
        // Both triggers are reused over all rows, so each check has to read the scene afresh and
        // keep nothing from the row before.
        scene().board().setRoundNum(c.round);
        scene().setMatchStatus(c.status);
        EXPECT_EQ(roundThree->checkTriggerConditions(&scene()), c.roundHolds) << c.round;
        EXPECT_EQ(won->checkTriggerConditions(&scene()), c.wonHolds) << c.status;
    }
}

TEST_F(TriggerClassesTest, PansStartAfterTheirDelaysWithTheirDurationAndZoomMended) {
    // The first action carries a pan duration of 0 and no zoom or delay, the values that need
    // mending. The second is complete: it starts at 1 s and runs 4 s, to 5 s, well past the
    // trigger's own 2.5 s.
    auto trigger =
        make("TriggerTypeRoundElapsed",
             triggerTemplate({{"TriggerDuration", "2.5"}}, {dict({{"TriggerActionType", "TriggerActionPanCameraToXY"},
                                                                  {"panToX", "2"},
                                                                  {"panToY", "2"},
                                                                  {"panDuration", "0"}}),
                                                            dict({{"TriggerActionType", "TriggerActionPanCameraToXY"},
                                                                  {"TriggerDelay", "1"},
                                                                  {"panToX", "5"},
                                                                  {"panToY", "5"},
                                                                  {"zoomToScale", "0.5"},
                                                                  {"panDuration", "4"}})}));
    ASSERT_TRUE(trigger);
    auto* first = static_cast<TriggerActionPanCameraToXY*>(trigger->getActions()[0]);
    auto* second = static_cast<TriggerActionPanCameraToXY*>(trigger->getActions()[1]);
    runCounted(*trigger);
    // The steps below add up to 0.05, 0.95, 1.15, 2.45, 2.55 and 7.55 s, each pair set close
    // around a moment that matters: 1 s for the second pan and 2.5 s for the follow-up.
    harness().advance(0.05);
    // The first pans at once, in 0.01 s and to zoom 1; the second waits a second.
    EXPECT_FLOAT_EQ(first->getPanDuration(), 0.01f);
    EXPECT_FLOAT_EQ(first->getZoom(), 1);
    EXPECT_FLOAT_EQ(scene().getTerrainNode()->getScale(), 1);
    // A zoom that is given stays as it is; only the missing one becomes 1.
    EXPECT_FLOAT_EQ(second->getZoom(), 0.5f);
    harness().advance(0.9);
    // At 0.95 s the second pan is still waiting, so the terrain keeps the first pan's scale.
    EXPECT_FLOAT_EQ(scene().getTerrainNode()->getScale(), 1);
    harness().advance(0.2);
    EXPECT_LT(scene().getTerrainNode()->getScale(), 1);  // the second pan runs
    // The follow-up comes after the trigger's duration, the long pan still running.
    harness().advance(1.3);
    // At 2.45 s the duration of 2.5 s is not yet over.
    EXPECT_EQ(followUps(), 0);
    harness().advance(0.1);
    EXPECT_EQ(followUps(), 1);
    // Runs to 7.55 s, past the end of the second pan at 5 s, to show that the end of a pan brings
    // no further follow-up and that the zoom arrives at 0.5.
    harness().advance(5);
    EXPECT_EQ(followUps(), 1);
    EXPECT_FLOAT_EQ(scene().getTerrainNode()->getScale(), 0.5f);
}

TEST_F(TriggerClassesTest, ADialogueCallsTheFollowUpOnceWhateverTheDuration) {
    // No lines under the key: the dialogue ends at once and calls the follow-up.
    for (const char* duration : {"-1", "0", "0.5"}) {
        SCOPED_TRACE(duration);
        // The scene outlives the loop's triggers, so its count has to start again for each
        // duration.
        scene().followUps = 0;
        // Two dialogues that both end at once would give two calls if each made its own. With
        // "0.5" the timer could add another.
        auto trigger =
            make("TriggerTypeRoundElapsed",
                 triggerTemplate({{"TriggerDuration", duration}},
                                 {dict({{"TriggerActionType", "TriggerActionDialogue"}, {"dialogueKey", "none"}}),
                                  dict({{"TriggerActionType", "TriggerActionDialogue"}, {"dialogueKey", "none"}})}));
        runCounted(*trigger);
        // The call must not come from inside the run itself, only once time moves on.
        EXPECT_EQ(followUps(), 0);
        // Two seconds outlast the longest duration of 0.5, so a late second call would show in the
        // count.
        harness().advance(2);
        EXPECT_EQ(followUps(), 1);
    }
}

TEST_F(TriggerClassesTest, TheDeployActionTakesTheFirstUnitOfTheFactionAndArea) {
    BattleUnit* a = makeUnit(kInfantry, 1, 1, 1);
    BattleUnit* b = makeUnit(kInfantry, 2, 3, 3);
    BattleUnit* c = makeUnit(kInfantry, 2, 5, 5);
    // Each wrong pick differs from the right one in a single value: a and c share area 2 but not
    // the faction, b and c share the faction but not the area. A search that looked at only one of
    // the two keys would fail.
    a->deploymentIndex = 2;
    b->deploymentIndex = 1;
    c->deploymentIndex = 2;
    auto find = [this](const char* faction, const char* area) {
        auto trigger = make("TriggerTypeMissionWin",
                            triggerTemplate({}, {dict({{"TriggerActionType", "TriggerActionDeployBrigade"},
                                                       {"factionID", faction},
                                                       {"deploymentIndex", area}})}));
        // The trigger and its action end with this lambda, so only the found unit's pointer is
        // handed out. The units were made by the fixture and do not depend on the trigger.
        return static_cast<TriggerActionDeployBrigade*>(trigger->getActions()[0])->findUnit(&scene());
    };
    EXPECT_EQ(find("2", "2"), c);
    EXPECT_EQ(find("1", "2"), a);
    EXPECT_EQ(find("2", "1"), b);
    // Faction 1 has a unit and area 1 has a unit, but no unit has both, so the result is null.
    EXPECT_EQ(find("1", "1"), nullptr);
}

}  // namespace
}  // namespace battletest
