// The dialogue bar over the battle: one line per tap, taps during a fade
// ignored, the speaker's label kept or cross-faded, the follow-up once at the
// end, the battle speed held at normal while it shows.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BattleScreenTestSupport.h"
#include "app/SettingsManager.h"
#include "battle/BattleSceneDialogueLayer.h"
#include "engine/Containers.h"
#include "engine/Director.h"

namespace battletest {
namespace {

// Builds the form the layer takes its lines in: an array of dictionaries with the keys "Name" and
// "Text", in speaking order. An empty list gives an empty array, which is a different input from a
// null one.
engine::Array* lines(const std::vector<std::pair<std::string, std::string>>& nameAndText) {
    engine::Array* list = engine::Array::create();
    for (const auto& [name, text] : nameAndText) {
        engine::Dictionary* line = engine::Dictionary::create();
        line->setObject(engine::String::create(name), "Name");
        line->setObject(engine::String::create(text), "Text");
        list->addObject(line);
    }
    return list;
}

// Puts the layer on the running scene, sends taps through the harness and lets the fades pass on
// its clock. The scene serves as the follow-up's target and counts the calls, so a test can tell
// none, one and a second one apart.
class BattleSceneDialogueLayerTest : public BattleScreenTest {
protected:
    // Target and selector are given together or both left null. The scene takes the layer as a
    // child, and the layer removes itself at its end, so the returned pointer is good only until
    // then.
    BattleSceneDialogueLayer* open(engine::Array* list, bool withFollowUp = true) {
        BattleSceneDialogueLayer* layer = BattleSceneDialogueLayer::create(
            &scene(), list, withFollowUp ? &scene() : nullptr,
            withFollowUp ? engine::callfunc_selector(&FixtureBattleScene::countFollowUp) : nullptr);
        EXPECT_TRUE(layer);
        if (layer) scene().addChild(layer, 30);
        return layer;
    }
    void tap() { harness().tap({500, 300}); }
    // Searches by tag instead of using the layer's pointer, which may be dangling once the layer
    // is gone. A test must set kLayerTag before it asks.
    bool shown() { return engine::testing::Harness::findByTag(&scene(), kLayerTag) != nullptr; }
    static constexpr int kLayerTag = 55501;
};

TEST_F(BattleSceneDialogueLayerTest, ThreeLinesTakeTwoTapsAndAThirdEndsIt) {
    BattleSceneDialogueLayer* layer = open(lines({{"Marcus", "One"}, {"Marcus", "Two"}, {"Brenna", "Three"}}));
    layer->setTag(kLayerTag);
    harness().advance(0.4);
    EXPECT_TRUE(layer->getBar()->isVisible());
    EXPECT_EQ(layer->getBar()->getOpacity(), 255);
    EXPECT_EQ(layer->getTextLabel()->getString(), "One");
    EXPECT_EQ(layer->getNameLabel()->getString(), "Marcus");
    engine::LabelTTF* firstName = layer->getNameLabel();
    // The change of speaker removes this label from the bar. The extra reference keeps it alive
    // for the comparison and the parent check, and is given back after them.
    firstName->retain();

    tap();
    // The new text is there at the tap itself; the fade follows, and the tap below falls into it.
    EXPECT_EQ(layer->getTextLabel()->getString(), "Two");
    tap();  // during the cross-fade: ignored
    // Counted from 0, so 1 is "Two". A tap that got through would have made it 2.
    EXPECT_EQ(layer->getLineIndex(), 1);
    harness().advance(0.4);
    EXPECT_EQ(layer->getNameLabel(), firstName);  // the same speaker keeps his label
    EXPECT_EQ(layer->getTextLabel()->getOpacity(), 255);

    tap();
    EXPECT_EQ(layer->getTextLabel()->getString(), "Three");
    EXPECT_NE(layer->getNameLabel(), firstName);
    EXPECT_EQ(layer->getNameLabel()->getString(), "Brenna");
    harness().advance(0.4);
    EXPECT_EQ(firstName->getParent(), nullptr);  // the old name faded out and went
    firstName->release();

    // No line is left, so this tap starts the closing fade. The layer is still there, the
    // follow-up waits at 0.25 seconds and has come by 0.35.
    tap();
    EXPECT_TRUE(shown());
    harness().advance(0.25);
    EXPECT_EQ(scene().followUps, 0);
    harness().advance(0.1);
    EXPECT_EQ(scene().followUps, 1);
    EXPECT_FALSE(shown());
    // Another second shows that the follow-up is not called again.
    harness().advance(1);
    EXPECT_EQ(scene().followUps, 1);
}

TEST_F(BattleSceneDialogueLayerTest, NoLinesEndAtOnceWithOrWithoutAFollowUp) {
    // An empty array and a null one must end alike, and a missing follow-up must not keep the
    // layer open.
    const struct {
        bool emptyArray;
        bool followUp;
        int calls;
    } cases[] = {{true, true, 1}, {false, true, 1}, {true, false, 0}};
    for (const auto& c : cases) {
        // The scene is shared by the rows, so its count starts again for each.
        scene().followUps = 0;
        BattleSceneDialogueLayer* layer = open(c.emptyArray ? lines({}) : nullptr, c.followUp);
        layer->setTag(kLayerTag);
        harness().advance(0.5);
        EXPECT_EQ(scene().followUps, c.calls);
        EXPECT_FALSE(shown());
    }
}

TEST_F(BattleSceneDialogueLayerTest, TheBattlePhaseRunsAtNormalSpeedWhileItShows) {
    SettingsManager::sharedInstance()->SetBattleSpeed(2);
    scene().board().setBattleScenePhase(BattleScenePhaseBattle);
    // Applies the speed of 2 now, so that the 1 read after opening comes from the layer.
    scene().setGameTimeScaleWithSetting(2);
    open(lines({{"Marcus", "One"}}));
    EXPECT_FLOAT_EQ(engine::Director::sharedDirector()->getTimeScale(), 1);
    harness().advance(0.4);
    tap();
    harness().advance(0.4);
    EXPECT_EQ(scene().followUps, 1);
    // The closing layer brings the chosen speed back because the phase is still the battle.
    EXPECT_FLOAT_EQ(engine::Director::sharedDirector()->getTimeScale(), 2);

    // Out of the battle phase the speed stays normal.
    scene().board().setBattleScenePhase(BattleScenePhaseCommand);
    // Opens with the time scale still at 2 from the first part. The 1 at the end shows that
    // closing did not bring 2 back in the command phase.
    open(lines({{"Marcus", "One"}}));
    harness().advance(0.4);
    tap();
    harness().advance(0.4);
    EXPECT_EQ(scene().followUps, 2);
    EXPECT_FLOAT_EQ(engine::Director::sharedDirector()->getTimeScale(), 1);
}

}  // namespace
}  // namespace battletest
