// The scripted map played as a person would against the development server:
// the replay's end fires the map's round-elapsed trigger, the camera pans,
// the dialogue shows and three taps go through it, and then one command
// phase starts. Both sides in this process on the harness's manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "ServerMatchTestSupport.h"
#include "app/SettingsManager.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BattleSceneDialogueLayer.h"
#include "battle/BrigadeSelectionLayer.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "devserver/ops/MatchOperations.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "net/game/ServerLib.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"

namespace battletest {
namespace {

class ScriptEndToEnd : public ServerMatchTest {};

BattleSceneDialogueLayer* dialogueOf(BattleScene* scene) {
    for (engine::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<BattleSceneDialogueLayer*>(child)) return layer;
    return nullptr;
}

TEST_F(ScriptEndToEnd, TheRoundsEndPansShowsTheDialogueAndThenOneCommandPhase) {
    signIn();
    BattleScene* scene = openMatch(88);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getTriggers().size(), 1u);
    int commandPhases = 0;
    bool wasCommand = false;
    auto watch = [&] {
        const bool now = commandPhaseReady(scene);
        if (now && !wasCommand) ++commandPhases;
        wasCommand = now;
    };
    ASSERT_TRUE(until([&] {
        watch();
        return dialogueOf(scene) != nullptr;
    })) << harness().dump();
    EXPECT_EQ(commandPhases, 0);
    // The pan came first: the camera is at the trigger's zoom.
    EXPECT_FLOAT_EQ(scene->getTerrainNode()->getScale(), 0.8f);
    frames(30);
    BattleSceneDialogueLayer* dialogue = dialogueOf(scene);
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->getNameLabel()->getString(), "Scout");
    EXPECT_EQ(dialogue->getTextLabel()->getString(), "Riders on the ridge to the north-east, commander.");
    snapshot("battle-dialogue-bar");

    for (int tap = 0; tap < 3; ++tap) {
        harness().tap({512, 384});
        frames(30);
        watch();
        EXPECT_EQ(commandPhases, 0) << "no command phase while the dialogue shows";
    }
    ASSERT_TRUE(until([&] {
        watch();
        return commandPhaseReady(scene);
    }));
    EXPECT_EQ(dialogueOf(scene), nullptr);
    frames(300);
    watch();
    EXPECT_EQ(commandPhases, 1);
}

}  // namespace
}  // namespace battletest
