// Tutorial three, started directly on an ordinary round of a tutorial map:
// the player's units 5 and 6 (or only 5) and an enemy 4.
#include <gtest/gtest.h>

#include "BattleSceneTestSupport.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/Formation.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/TextureCache.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"

namespace battletest {
namespace {

// Each test goes through start(), which builds a match table by hand, opens the battle and calls
// setupTutorial3() once the HUD is up. From there next() taps through text, while orderMove() and
// give() carry out the action that a waiting step asks for. Results are read back from the scene's
// labels, its markers and tutorial().step.
class BattleTutorialThree : public ScriptedBattleTest {
protected:
    // Round 2 of the welcome map is an ordinary command phase.
    BattleScene* start(bool withUnitSix = true) {
        MatchBuilder m(14, 10, BattleScene::kWelcomeMap);
        m.faction(1, kMe, false).faction(2, 77, true);
        Table state;
        // Formations are keyed by 5, 4 and 6, and each holds a single unit with that same game ID,
        // so a lookup by game ID and a formation key name the same piece.
        state.h(5, formationTable({unitTable(5, 1, 1, 8, 4)})).h(4, formationTable({unitTable(4, 2, 2, 2, 8)}));
        if (withUnitSix) state.h(6, formationTable({unitTable(6, 1, 1, 12, 4)}));
        m.t.i(7, 2).h(9, state).h(12, state).i(10, 3).b(17, true);

        BattleScene* battle = pushBattle(m.t);
        // ASSERT macros cannot be used in a function that returns a value, so a failed push is
        // passed on as null and each test asserts on it.
        if (!battle) return nullptr;
        EXPECT_TRUE(until([&] { return battle->hasLoadedOnce() && battle->areHUDButtonsShown(); }));
        seconds(0.5f);
        battle->setupTutorial3();
        seconds(0.5f);
        return battle;
    }
    // A tap, then the text's fade.
    void next(int times = 1) {
        for (int i = 0; i < times; ++i) {
            tapAt({300, 300});
            seconds(0.4f);
        }
    }
    static std::string line(const char* key) { return Localization()("Tutorial3Dialog", key, nullptr); }
    static std::string shown(BattleScene* scene) { return scene->getTutorialTextLabel()->getString(); }
    static std::string speaker(BattleScene* scene) { return scene->getTutorialPlateNameLabel()->getString(); }
    static engine::Node* parentOf(BattleScene* scene, int marker) {
        return scene->getTutorialMarker(marker)->getParent();
    }
    static UnitBanner* bannerOf(BattleScene* scene, int gameID) {
        // The cast is used unchecked, so the unit must be on the map when this is called.
        return dynamic_cast<BattleUnit*>(scene->getUnitWithGameID(gameID))->getBanner();
    }
    // An order the radial menu would give, then the menu's close hook.
    static void give(BattleScene* scene, int gameID, FormationAction action) {
        // The action is written straight into the formation, so the hook on the next line is what
        // lets the tutorial look at it.
        scene->getUnitWithGameID(gameID)->getFormation()->action = action;
        scene->runTutorial_UNIT_MENU_CLOSE_MENU();
    }
};

TEST_F(BattleTutorialThree, IsPlayedThroughItsFourLessonsToTheWinText) {
    BattleScene* scene = start();
    ASSERT_NE(scene, nullptr);
    for (const char* portrait : {"Makkre_test.png", "Makkre_thinking.png", "Makkre_shock.png", "Tenguko.png"})
        EXPECT_NE(engine::TextureCache::sharedTextureCache()->textureForKey(portrait), nullptr) << portrait;
    EXPECT_EQ(shown(scene), line("Part1"));
    EXPECT_EQ(speaker(scene), line("Tenguko"));
    EXPECT_EQ(scene->getTutorialNamePosition(), BattleScene::TutorialNamePositionPlate);
    next();
    EXPECT_EQ(shown(scene), line("Part2"));
    EXPECT_EQ(speaker(scene), line("Makkre"));
    next(3);
    // Four taps lead from Part1 to Part5, where step 10 opens and waits for an order.
    EXPECT_EQ(scene->tutorial().step, 10);
    EXPECT_EQ(shown(scene), line("Part5"));
    // The marker hangs on the banner of unit 5, the unit to be moved; the second marker stays
    // hidden because the step teaches one unit.
    EXPECT_EQ(parentOf(scene, 0), bannerOf(scene, 5));
    EXPECT_FALSE(scene->getTutorialMarker(1)->isVisible());

    // Moving the unit the step does not teach leaves it waiting.
    orderMove(scene, 6, 11, 4);
    EXPECT_EQ(scene->tutorial().step, 10);
    orderMove(scene, 5, 9, 4);
    // A met step falls back to 0 while the following text is read.
    EXPECT_EQ(scene->tutorial().step, 0);
    seconds(0.4f);
    EXPECT_EQ(shown(scene), line("Part6"));

    // Unit 6 already moves: step 11 is met as soon as it opens.
    next(3);
    seconds(0.4f);
    EXPECT_EQ(shown(scene), line("Part10"));
    // Part10 plus five taps is Part15, which opens step 12.
    next(5);
    EXPECT_EQ(scene->tutorial().step, 12);
    give(scene, 5, FormationActionMove);
    // A move by unit 5 does not meet step 12; the ability order of unit 6 below does.
    EXPECT_EQ(scene->tutorial().step, 12);
    give(scene, 6, FormationActionUseAbility);
    seconds(0.4f);
    next(4);
    EXPECT_EQ(scene->tutorial().step, 13);
    give(scene, 5, FormationActionWheel);
    seconds(0.4f);
    EXPECT_EQ(shown(scene), line("Part21"));
    next(5);
    EXPECT_EQ(shown(scene), line("Part26"));
    next();
    EXPECT_EQ(shown(scene), Localization()("BattleTutorial", "TutorialBattle3WinText", nullptr));
    next();
    EXPECT_EQ(scene->getTutorialTapTarget(), nullptr);
    // The tap target is gone at once, but the bar may need more frames to hide, so this polls.
    EXPECT_TRUE(until([&] { return !scene->getTutorialBar()->isVisible(); }));
}

TEST_F(BattleTutorialThree, AMissingUnitSixGetsNoMarkerAndItsStepWaits) {
    BattleScene* scene = start(false);
    ASSERT_NE(scene, nullptr);
    next(4);
    ASSERT_EQ(scene->tutorial().step, 10);
    orderMove(scene, 5, 9, 4);
    seconds(0.4f);
    // Part6 plus three taps is Part9, the text that must still be showing at the end because
    // nothing meets step 11.
    next(3);
    EXPECT_EQ(scene->tutorial().step, 11);
    EXPECT_FALSE(scene->getTutorialMarker(0)->isVisible());
    EXPECT_FALSE(scene->getTutorialMarker(1)->isVisible());
    give(scene, 5, FormationActionMove);
    EXPECT_EQ(scene->tutorial().step, 11);
    EXPECT_EQ(shown(scene), line("Part9"));
}

}  // namespace
}  // namespace battletest
