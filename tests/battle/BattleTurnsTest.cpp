// The turn cycle, the round splash, the server's answers and the brigade
// picker on a battle opened from match 77's table, over a scripted server.
#include <gtest/gtest.h>

#include <algorithm>

#include "BattleSceneTestSupport.h"
#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/BrigadeSelectionLayer.h"
#include "battle/model/BattleTable.h"
#include "battle/model/CommandID.h"
#include "battle/model/OrdersTable.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "frontend/LoginExistingAccountScene.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "profile/Brigade.h"
#include "profile/Division.h"
#include "profile/PlayerProfile.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"

namespace battletest {
namespace {

// Receiver for the splash's callback. It derives from engine::Ref so that a method of it can be
// passed through callfunc_selector, and it counts the calls, which lets a test tell no call, one
// call and a repeated call apart. The test that creates it with new also releases it.
class Probe : public engine::Ref {
public:
    int calls = 0;
    void hit() { ++calls; }
};

class BattleTurns : public ScriptedBattleTest {
protected:
    // Three conditions, since the phase value alone does not say that the player can act: the
    // camera must accept input and the HUD buttons must be shown too. It says nothing about the
    // round splash, so a test that counts splash nodes has to wait for those separately.
    static bool ready(BattleScene* scene) {
        return scene->getBattleScenePhase() == BattleScenePhaseCommand && !scene->camera().inputLocked &&
               scene->areHUDButtonsShown();
    }

    // Match 77 pushed over the lobby, through its replay of round 1 into
    // the command phase of round 2.
    BattleScene* openMatch(const RT::Hashtable& table = worldMatchTable(77)) {
        // A null battle goes back to the caller, so tests assert on the result before they use it.
        // A battle that does not become ready in time is reported by the EXPECT but still
        // returned.
        BattleScene* battle = pushBattle(table);
        if (battle) {
            EXPECT_TRUE(until([&] { return battle->hasLoadedOnce() && ready(battle); }));
        }
        return battle;
    }

    // A server answer handed to a callback as ServerLib would.
    struct Answer {
        short code;
        RT::Hashtable parameters;
        SentOperation* op;
        explicit Answer(short returnCode, RT::Hashtable p = {}) : code(returnCode), parameters(std::move(p)) {
            op = new SentOperation(7, 48, nullptr, nullptr);
            op->returnCode = code;
            op->parameters = &parameters;
        }
        ~Answer() {
            // The pointer is cleared before the release because the table is a member of this
            // object and not the operation's to keep. After this, an operation that something else
            // still retains holds no pointer to a table that is about to go.
            op->parameters = nullptr;
            op->release();
        }
    };
    // A turn reply under 105, with or without its round tables.
    static RT::Hashtable turnReply(int status, int unread, bool withStates) {
        // The round tables are borrowed from the match's own table: its entries 9 and 12 become
        // entries 2 and 3 of the reply, and entry 4 is an empty table. Without states, keys 2 to 4
        // are absent rather than empty, and that absence is what makes a resolved answer
        // incomplete.
        const RT::Hashtable match = worldMatchTable(77);
        RT::Hashtable reply;
        BattleTable::putInt(reply, 1, status);
        if (withStates) {
            BattleTable::putTable(reply, 2, BattleTable::tableAt(match, 9));
            BattleTable::putTable(reply, 3, BattleTable::tableAt(match, 12));
            BattleTable::putTable(reply, 4, RT::Hashtable());
        }
        BattleTable::putInt(reply, 5, unread);
        BattleTable::putInt(reply, 6, 600);
        RT::Hashtable parameters;
        // The callbacks get the reply nested one level down, under a byte key, so the outer table
        // holds this single entry.
        parameters.put(RT::KeyObject<RT::nByte>(105), RT::ValueObject<RT::Hashtable>(reply));
        return parameters;
    }

    // The splash's nodes: what the battle layer holds at the splash's z besides the waiting label.
    static std::size_t splashNodes(BattleScene* scene) {
        // The splash's nodes are recognised by their z order alone. The waiting label and the
        // ability panel are left out by pointer because they may sit at the same z; another
        // lasting node placed there would have to be left out too, or the count would not come
        // back to 0 between splashes.
        return static_cast<std::size_t>(
            std::count_if(scene->getChildren().begin(), scene->getChildren().end(), [&](engine::Node* n) {
                return n->getZOrder() == BattleScene::kSplashZ && n != scene->getStatusLabel() &&
                       n != scene->getAbilityPanel();
            }));
    }
    // Expected texts are looked up by table and key when the test runs, so a change of wording in
    // the strings does not break the comparisons.
    static std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }
};

TEST_F(BattleTurns, TheBattleSpeedSetsTheTimeScaleAndAValueOutOfRangeLeavesIt) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    engine::Director* director = engine::Director::sharedDirector();
    // The order of the rows matters. Settings 5 and -1 are out of range and expect 3.0 because
    // setting 4, just before them, left the scale there. Moved to the front, they would have to
    // expect whatever scale was set before the loop.
    const std::pair<int, float> cases[] = {{0, 1.0f}, {1, 1.5f}, {2, 2.0f}, {3, 2.5f},
                                           {4, 3.0f}, {5, 3.0f}, {-1, 3.0f}};
    for (const auto& [setting, scale] : cases) {
        scene->setGameTimeScaleWithSetting(setting);
        EXPECT_EQ(director->getTimeScale(), scale) << setting;
    }

    // Speed 4: the replay runs at 3.0, the command phase after it at 1.0.
    SettingsManager::sharedInstance()->SetBattleSpeed(4);
    // Setting 0 puts the scale back to 1.0 first, so the 3.0 checked after endTurn can only come
    // from endTurn applying the stored speed and not from the last row of the table above.
    scene->setGameTimeScaleWithSetting(0);
    // From round 0 the replay starts without a splash and ends in round 1, which is the sign below
    // that the command phase has begun and the scale must be back at 1.0.
    scene->board().setRoundNum(0);
    scene->endTurn();
    EXPECT_EQ(director->getTimeScale(), 3.0f);
    EXPECT_TRUE(until([&] { return scene->getRoundNum() == 1; }));
    EXPECT_EQ(director->getTimeScale(), 1.0f);
}

TEST_F(BattleTurns, OnlyRoundsFromOneOnAreAnnouncedWithTheBattleMusic) {
    // Rounds 0 and -1 take the path without a splash and round 2 the path with one. The replay
    // adds one to the round in all three cases, ending in rounds 1, 0 and 3.
    const struct {
        int round;
        bool splash;
    } cases[] = {{0, false}, {-1, false}, {2, true}};
    for (const auto& c : cases) {
        BattleScene* scene = openMatch();
        ASSERT_NE(scene, nullptr);
        // The areas are shown so that there are markers to check: a splash hides them, while a
        // round without a splash leaves them visible.
        scene->showDeploymentAreas();
        // The splash of the command phase can still be on screen when the scene is ready. It has
        // to be gone first, or its nodes would be counted as the battle splash after endTurn and
        // the cases without one would fail.
        ASSERT_TRUE(until([&] { return splashNodes(scene) == 0; })) << "the command splash has gone";
        scene->board().setRoundNum(c.round);
        scene->endTurn();
        EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseBattle);
        EXPECT_EQ(splashNodes(scene) > 0, c.splash) << c.round;
        EXPECT_EQ(MusicManager::sharedInstance()->getCurrentBackgroundMusic(),
                  c.splash ? "BRFD_BGM_Battle_Short.mp3" : "BRFD_BGM_Voskans.mp3")
            << c.round;
        for (const DeploymentArea& area : scene->board().getDeploymentAreas())
            if (area.marker) {
                EXPECT_EQ(area.marker->isVisible(), !c.splash) << c.round;
            }
        // Before round 1 the clean-up is done before the replay starts.
        EXPECT_FALSE(scene->areHUDButtonsShown());
        EXPECT_TRUE(scene->board().getOrderedFormations().empty());
        ASSERT_TRUE(until([&] { return ready(scene); })) << c.round;
        EXPECT_EQ(scene->getRoundNum(), c.round + 1);
        // The battle is popped so that the next row opens a new one over the same scene below. The
        // frames after it give the director time to carry out the change.
        engine::Director::sharedDirector()->popScene();
        frames(2);
    }
}

TEST_F(BattleTurns, TheEndOfTheMatchShowsItsTextForTheFiveEndStatuses) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    // The label's own text is kept so that it can be put back before each row. The two rows
    // without an end text are then compared with it, which shows that the check left the label
    // alone.
    const std::string waiting = scene->getStatusLabel()->getString();
    const struct {
        int status;
        const char* text;  // null: nothing happens
    } cases[] = {
        {5, "You defeated Hale"},
        {6, "You were defeated by Hale"},
        {7, "You surrendered to Hale"},
        {8, "Hale surrendered"},
        {13, "A draw"},
        {3, nullptr},
        {4, nullptr},
    };
    for (const auto& c : cases) {
        // Label, visibility and Submit are reset to the opposite of what an end status gives.
        // Without this, status 3 would still show the result left by status 13, the row before it.
        scene->getStatusLabel()->setString(waiting);
        scene->setStatusLabelVisible(false);
        scene->setSubmitEnabled(true);
        scene->setMatchStatus(c.status);
        scene->checkEndGameStatus();
        EXPECT_EQ(scene->getStatusLabel()->getString(), c.text ? c.text : waiting) << c.status;
        EXPECT_EQ(scene->isStatusLabelVisible(), c.text != nullptr) << c.status;
        EXPECT_EQ(scene->isSubmitEnabled(), c.text == nullptr) << c.status;
    }

    // A computer side: "the enemy".
    scene->board().getFactionWithID(2)->playerId = -1;
    // Status 5 named the opponent in the first row of the table. With the other faction's player
    // id at -1 the same status has to put "the enemy" in place of the name.
    scene->setMatchStatus(5);
    scene->checkEndGameStatus();
    EXPECT_EQ(scene->getStatusLabel()->getString(), "You defeated the enemy");

    // The draw's text is never a format, whatever it holds.
    auto* multiplayer =
        dynamic_cast<engine::Dictionary*>(Localization::getCurrentLocaleDict()->objectForKey("Multiplayer"));
    ASSERT_NE(multiplayer, nullptr);
    // The text holds conversion marks on purpose. Passed through a formatting call it would read
    // arguments that were not given, so it has to reach the label character for character.
    multiplayer->setObject(engine::String::create("100% %s %d even"), "MS_DRAW");
    scene->setMatchStatus(13);
    scene->checkEndGameStatus();
    EXPECT_EQ(scene->getStatusLabel()->getString(), "100% %s %d even");
    // The draw text was changed in the shared dictionary, so that is dropped here; otherwise a
    // later test in the same process could read the altered text.
    Localization::purge();
}

TEST_F(BattleTurns, TheSplashCallsBackAfterTwoAndAHalfSecondsAndNeverForAnotherPhase) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    auto* probe = new Probe();
    // Round 7 differs from the scene's own round 2, so the label found below must come from the
    // number passed in. The clock then stands at 1.3 s, at 1.5 s with the slide over, at 2.47 s
    // with the label gone but no callback yet, and at 2.52 s with one call.
    scene->showRoundSplash(BattleScenePhaseCommand, 7, probe, engine::callfunc_selector(&Probe::hit));
    harness().advance(1.3);
    // The round slides in from 1.25 s to 1.45 s.
    engine::LabelTTF* round = nullptr;
    for (engine::Node* n : scene->getChildren())
        if (auto* label = dynamic_cast<engine::LabelTTF*>(n); label && label->getString() == "Round 7") round = label;
    ASSERT_NE(round, nullptr);
    // The splash takes the label off the scene before the test has finished with it. The extra
    // reference keeps the object alive so that its missing parent can be read, and it is given
    // back below.
    round->retain();
    harness().advance(0.2);
    EXPECT_NEAR(round->getPositionX(), 1024 / 2 + 8 * scene->getUIScale(), 0.5);
    harness().advance(0.97);
    EXPECT_EQ(probe->calls, 0);
    EXPECT_EQ(round->getParent(), nullptr) << "gone by 2.45 s";
    harness().advance(0.05);
    EXPECT_EQ(probe->calls, 1);
    round->release();

    // A phase that is neither command nor battle must not call back at all. Five seconds is twice
    // the length of a splash, so a late call would show as a second hit.
    scene->showRoundSplash(2, 7, probe, engine::callfunc_selector(&Probe::hit));
    harness().advance(5);
    EXPECT_EQ(probe->calls, 1);
    probe->release();
}

TEST_F(BattleTurns, ARestartReplaysTheLastRoundOnceAndNotDuringAReplay) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getRoundNum(), 2);
    // The restart lowers the round from 2 to 1 and starts the replay, whose end raises it to 2
    // again. The second call comes while that replay runs and has to be ignored: lowering once
    // more would give round 0, and the replay would then end in round 1.
    scene->restartRoundData(0);
    EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseBattle);
    EXPECT_EQ(scene->getRoundNum(), 1);
    scene->restartRoundData(0);
    EXPECT_EQ(scene->getRoundNum(), 1) << "a replay runs already";
    ASSERT_TRUE(until([&] { return ready(scene); }));
    EXPECT_EQ(scene->getRoundNum(), 2) << "the server's round again";
}

TEST_F(BattleTurns, SubmitSendsThePreCommandsThenTheOrderedFormationsAndNothingDuringAReplay) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    Formation* mine = scene->getFormationWithID(1);
    ASSERT_NE(mine, nullptr);
    // One formation gets two pre-commands and a move, which gives three order entries for the same
    // id. The flip has no values and leaves its fields at -1. The break carries the new ids -2 and
    // -3 in the two fields where the move carries its tile, 2 and 6. The list is compared in
    // order, so pre-commands must come before the ordered formations.
    FormationPreCommand flip;
    flip.formationID = 1;
    flip.type = FormationPreCommand::kFlip;
    FormationPreCommand split;
    split.formationID = 1;
    split.type = FormationPreCommand::kBreak;
    split.firstNewFormationID = -2;
    split.secondNewFormationID = -3;
    scene->board().getPreCommands() = {flip, split};
    mine->action = FormationActionMove;
    mine->x = 2;
    mine->y = 6;
    scene->board().getOrderedFormations().push_back(mine);

    scene->submitTurn(nullptr);
    EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(scene));
    // The busy layer is up as soon as the call returns, but the request is looked for only after a
    // few frames have let the connection work through its queue.
    frames(3);
    ASSERT_EQ(server_.sentCount(static_cast<unsigned char>(OpCode::MatchMakeTurn)), 1u);
    const RT::OperationRequest& sent = server_.sent().back();
    EXPECT_EQ(RT::readValue<int>(sent.getParameters(), RT::KeyObject<RT::nByte>(103), 0), 77);
    EXPECT_EQ(RT::readValue<int>(sent.getParameters(), RT::KeyObject<RT::nByte>(104), 0), 2);
    const RT::Object* orders = sent.getParameterForCode(102);
    ASSERT_NE(orders, nullptr);
    const RT::Hashtable* table = BattleTable::asTable(orders);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(OrdersTable::read(*table), (std::vector<OrderEntry>{{1, CommandIDFlip, -1, -1, -1, -1, ""},
                                                                  {1, CommandIDBreak, -2, -3, -1, -1, ""},
                                                                  {1, CommandIDMove, 2, 6, -1, -1, ""}}));
    // The test gives no answer to the turn it sent, so it takes the busy layer down itself before
    // going on.
    KVGlobals::removeBusyLayerFromFirstSceneParent(scene);

    // During the replay Submit must send nothing. The count covers the whole test, so it stays at
    // the 1 from the first submit.
    scene->endTurn();
    scene->submitTurn(nullptr);
    frames(3);
    EXPECT_EQ(server_.sentCount(static_cast<unsigned char>(OpCode::MatchMakeTurn)), 1u);
}

TEST_F(BattleTurns, AStoredTurnFetchesTheChatOnlyWhenTheUnreadCountChanged) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    // Runs a few frames so that a queued request can go out, then gives the total since the start
    // of the test. The expected values therefore add up: 0 after the first answer, 1 after the
    // second.
    const auto chatGets = [&] {
        frames(3);
        return server_.sentCount(static_cast<unsigned char>(OpCode::MatchChatGet));
    };
    // Both values start as the opposite of the expected result, one pending order and a round not
    // yet seen. Otherwise the checks that the answer clears the orders and sets the flag could
    // pass without it doing either.
    scene->turns().pendingOrders = {OrderEntry{}};
    scene->getOwnerFaction()->latestRoundSeen = false;
    {
        // Return code 1 with status 4 is a stored turn: the player now waits. The unread count
        // repeats what the scene already has, so no chat is fetched. The second answer adds 2 to
        // that count, whatever it is, and brings one fetch.
        Answer stored(1, turnReply(4, scene->getUnreadMessages(), false));
        scene->onMatchMakeTurn(stored.op);
    }
    EXPECT_EQ(chatGets(), 0u);
    EXPECT_EQ(scene->getMatchStatus(), 4);
    EXPECT_FALSE(scene->isSubmitEnabled());
    EXPECT_TRUE(scene->isStatusLabelVisible());
    EXPECT_TRUE(scene->turns().pendingOrders.empty());
    EXPECT_TRUE(scene->getOwnerFaction()->latestRoundSeen);
    EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseCommand);
    {
        Answer stored(1, turnReply(4, scene->getUnreadMessages() + 2, false));
        scene->onMatchMakeTurn(stored.op);
    }
    EXPECT_EQ(chatGets(), 1u);
}

TEST_F(BattleTurns, AResolvedAnswerWithoutItsRoundStatesAsksForARefresh) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    const std::size_t units = scene->getUnitArray().size();
    {
        // Code 2 says that the round is resolved, but the reply has no states to replay from. The
        // scene has to ask for a refresh and keep its phase and units as they are, not clear the
        // board for tables that did not come.
        Answer resolved(2, turnReply(3, 0, false));
        scene->onMatchMakeTurn(resolved.op);
    }
    frames(3);
    EXPECT_EQ(server_.sentCount(static_cast<unsigned char>(OpCode::MatchGetRefresh)), 1u);
    EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseCommand);
    EXPECT_EQ(scene->getUnitArray().size(), units);

    // With them: the round's start, then the replay.
    {
        // The same answer with its tables goes straight into the battle phase. The states are
        // taken from the match already open, so the unit count stays equal, which also shows that
        // the old units were replaced and not added to.
        Answer resolved(2, turnReply(3, 0, true));
        scene->onMatchMakeTurn(resolved.op);
    }
    EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseBattle);
    EXPECT_EQ(scene->getUnitArray().size(), units);
}

TEST_F(BattleTurns, TheFailureCodesStayLeaveOrReturnToLogin) {
    // What the message box's button leads to: the battle stays on top, the battle is left, or the
    // login scene comes up.
    enum Outcome { Stay, Leave, Login };
    const struct {
        short code;
        const char* table;
        const char* key;
        Outcome outcome;
    } cases[] = {
        {-101, nullptr, nullptr, Stay},
        {-100, "Menus", "TokenInvalid", Login},
        {-5, "BattleScene", "ErrorMakeTurnGameEnded", Leave},
        {-4, "BattleScene", "ErrorMakeTurnInvalidMove", Leave},
        {-3, "Multiplayer", "ErrorMatchNotOwned", Leave},
        {-2, "Multiplayer", "ErrorMatchNotFound", Leave},
        {-9, "BattleScene", "ErrorMakeTurnError", Leave},
    };
    for (const auto& c : cases) {
        BattleScene* scene = openMatch();
        ASSERT_NE(scene, nullptr);
        // Kept to compare with the scene running afterwards. It is not used through the pointer,
        // since the battle may be gone by then.
        engine::Scene* battle = harness().runningScene();
        {
            Answer failed(c.code);
            scene->onMatchMakeTurn(failed.op);
        }
        MessageBox* box = messageBox();
        ASSERT_NE(box, nullptr) << c.code;
        // The row without a key checks that a box appears and what its button does, but not its
        // text.
        if (c.key) {
            EXPECT_EQ(boxText(box), text(c.table, c.key)) << c.code;
        }
        // The busy layer stays up behind the box until the player answers it. Where the battle
        // stays, the button has to remove the layer as well, or the scene would remain blocked.
        EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(scene)) << c.code;
        box->getButton1()->activate();
        frames(3);
        engine::Scene* running = harness().runningScene();
        switch (c.outcome) {
            case Stay:
                EXPECT_EQ(running, battle) << c.code;
                EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(scene)) << c.code;
                // Here the battle is still on top, so the test pops it itself. In the Leave rows
                // the button has already done that, and a second pop would take away the scene
                // underneath.
                engine::Director::sharedDirector()->popScene();
                break;
            case Leave: EXPECT_NE(running, battle) << c.code; break;
            case Login:
                ASSERT_NE(running, nullptr);
                EXPECT_NE(dynamic_cast<LoginExistingAccountScene*>(
                              running->getChildByTag(LoginExistingAccountScene::kLayerTag)),
                          nullptr);
                // An empty scene takes the login scene's place, so the next row pushes its battle
                // over something neutral.
                harness().runScene(engine::Scene::create());
                break;
        }
        frames(2);
    }
}

TEST_F(BattleTurns, DeployingLowersTheRoundSoTheReplayBringsItBack) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    // Cleared first so that the flag can be seen to come from the answer. The round goes from 2
    // down to 1 and the replay counts it up to 2 again; without the lowering, a deployment would
    // end in round 3 although no turn was played.
    scene->board().secondBrigadeDeployed = false;
    {
        Answer deployed(1, turnReply(3, 0, true));
        scene->onMatchDeployBrigade(deployed.op);
    }
    EXPECT_TRUE(scene->getHasDeployedSecondBrigade());
    EXPECT_EQ(scene->getRoundNum(), 1);
    EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseBattle);
    ASSERT_TRUE(until([&] { return ready(scene); }));
    EXPECT_EQ(scene->getRoundNum(), 2);
    EXPECT_TRUE(scene->isSubmitVisible());
}

TEST_F(BattleTurns, AStatusAnswerRefreshesOnlyForANewStatusAndARefreshKeepsTheSeenFlagForTheSameRound) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    // Like the chat count, this is a running total: 0 after the unchanged status, 1 after the new
    // one.
    const auto refreshes = [&] {
        frames(3);
        return server_.sentCount(static_cast<unsigned char>(OpCode::MatchGetRefresh));
    };
    // A status answer has a table with just the status, under the same byte key that holds the
    // whole match table in a refresh answer.
    auto statusAnswer = [](int status) {
        RT::Hashtable table;
        BattleTable::putInt(table, 1, status);
        RT::Hashtable parameters;
        parameters.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::Hashtable>(table));
        return parameters;
    };
    // Put up by hand because the callback is called without a request before it. An unchanged
    // status has nothing else to do than take this layer away.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(scene, "", true);
    {
        Answer same(1, statusAnswer(scene->getMatchStatus()));
        scene->onMatchGetStatus(same.op);
    }
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(scene));
    EXPECT_EQ(refreshes(), 0u);
    {
        Answer other(1, statusAnswer(4));
        scene->onMatchGetStatus(other.op);
    }
    EXPECT_EQ(refreshes(), 1u);

    // The same round, the opponent to play: the seen flag stays and the
    // command phase comes back with Submit disabled.
    RT::Hashtable match = worldMatchTable(77);
    // Entry 10 of the match table is the match status. With 4 the opponent is still to play, so a
    // refresh of the same round has nothing new to replay.
    BattleTable::putInt(match, 10, 4);
    RT::Hashtable parameters;
    parameters.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::Hashtable>(match));
    // Set by hand so that a flag kept by the refresh can be told from one that was reset.
    scene->getOwnerFaction()->latestRoundSeen = true;
    {
        Answer refreshed(1, parameters);
        scene->onMatchGetRefresh(refreshed.op);
    }
    EXPECT_TRUE(scene->getOwnerFaction()->latestRoundSeen);
    EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseCommand);
    EXPECT_FALSE(scene->isSubmitEnabled());
    EXPECT_EQ(scene->getMatchStatus(), 4);

    // The player's turn: the round is replayed again.
    BattleTable::putInt(match, 10, 3);
    parameters.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::Hashtable>(match));
    {
        Answer refreshed(1, parameters);
        scene->onMatchGetRefresh(refreshed.op);
    }
    EXPECT_FALSE(scene->getOwnerFaction()->latestRoundSeen);
    EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseBattle);
}

TEST_F(BattleTurns, TheRangeToggleFlipsOnlyWithASelectedUnit) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    // The rows of buttons are on the battle layer, not the scene.
    for (engine::Node* row : {scene->getTopRow(), scene->getBottomRow()}) {
        EXPECT_EQ(row->getParent(), scene);
        EXPECT_EQ(row->getZOrder(), BattleScene::kHUDZ);
    }
    // The flag starts as true and must stay so, since no unit is selected and there is no range to
    // switch.
    scene->toggleMovementBtnTapped(nullptr);
    EXPECT_TRUE(scene->hud().rangeDisplayMovement) << "nothing without a selected unit";

    scene->setSelectedUnit(scene->getUnitWithGameID(2));
    scene->toggleMovementBtnTapped(nullptr);
    EXPECT_FALSE(scene->hud().rangeDisplayMovement);
    // At least one of the two attack kinds must have markers. Which one depends on where the
    // targets stand, so the test accepts either, while movement markers must be gone.
    EXPECT_FALSE(scene->getGroundMarkers(GroundMarkerTypeAttackOutOfRange).empty() &&
                 scene->getGroundMarkers(GroundMarkerTypeAttackInRange).empty());
    EXPECT_TRUE(scene->getGroundMarkers(GroundMarkerTypeMovement).empty());
    scene->toggleMovementBtnTapped(nullptr);
    EXPECT_TRUE(scene->hud().rangeDisplayMovement);
    EXPECT_FALSE(scene->getGroundMarkers(GroundMarkerTypeMovement).empty());
    // Switches to the attack range once more so that the reset has something to undo; from the
    // movement range the last check would pass even if the reset did nothing.
    scene->toggleMovementBtnTapped(nullptr);
    scene->resetRangeToggle();
    EXPECT_TRUE(scene->hud().rangeDisplayMovement);
}

TEST_F(BattleTurns, ReplayAsksFirstOnlyWhenOrdersWereGiven) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    // The formation being in the ordered list is enough to bring the prompt; no action is set on
    // it. Answering No must leave both the phase and this one order in place.
    scene->board().getOrderedFormations().push_back(scene->getFormationWithID(1));
    scene->replayBtnTapped(nullptr);
    ASSERT_NE(messageBox(), nullptr);
    EXPECT_EQ(boxText(messageBox()), text("BattleScene", "ReplayPrompt"));
    messageBox()->getButton1()->activate();
    frames(1);
    EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseCommand);
    EXPECT_EQ(scene->board().getOrderedFormations().size(), 1u);

    // Without orders the round replays at once.
    scene->board().getOrderedFormations().clear();
    scene->replayBtnTapped(nullptr);
    // No box may appear here. The list was emptied by hand, so the replay has no orders to throw
    // away and begins within the call.
    EXPECT_EQ(messageBox(), nullptr);
    EXPECT_EQ(scene->getBattleScenePhase(), BattleScenePhaseBattle);
    ASSERT_TRUE(until([&] { return ready(scene); }));
    EXPECT_EQ(scene->getRoundNum(), 2);
}

// --- the second-brigade picker ---

class BrigadePicker : public BattleTurns {
protected:
    // The player holds brigades 301 and 302, and division 5 has 301 in slot 2. That slot is the
    // one that can be deployed. Slot 3 has no entry and slot 4 names 999, which is not among the
    // brigades, so the two ways of having nothing to deploy are both covered.
    void SetUp() override {
        PlayerProfile& profile = PlayerProfile::sharedProfile();
        Brigade a;
        a.progressId = 301;
        a.name = "Ironhides";
        Brigade b;
        b.progressId = 302;
        b.name = "Ashguard";
        profile.brigades = {a, b};
        Division d;
        d.id = 5;
        // Slot 3 empty, slot 4 a brigade the player does not hold.
        d.slots = {{1, 300}, {2, 301}, {4, 999}};
        profile.divisions = {d};
    }
    BrigadeSelectionLayer* openPicker(BattleScene* scene) {
        // The division has to be set before the layer is created, because the picker takes its
        // slots from it while it is being built. The layer then goes on the running scene and not
        // on the battle layer, above it at the picker's own z.
        scene->board().deployedDivisionID = 5;
        BrigadeSelectionLayer* layer = BrigadeSelectionLayer::create(scene, 2);
        harness().runningScene()->addChild(layer, BattleScene::kBrigadePickerZ);
        return layer;
    }
};

TEST_F(BrigadePicker, EmptyOrUnheldSlotsShowRowsWithoutButtons) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    BrigadeSelectionLayer* layer = openPicker(scene);
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(layer->getDeployButton(2), nullptr);
    EXPECT_NE(layer->getInfoButton(2), nullptr);
    for (int slot : {3, 4}) {
        EXPECT_EQ(layer->getDeployButton(slot), nullptr) << slot;
        EXPECT_EQ(layer->getInfoButton(slot), nullptr) << slot;
    }
    // Three rows on the frame, one per slot from 2 to 4.
    int rows = 0;
    // Rows have no accessor, so they are told from the frame's other children by their scale of
    // 0.7. A change of that scale in the picker has to be made here too.
    for (engine::Node* child : layer->getFrame()->getChildren())
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child); sprite && sprite->getScale() == 0.7f) ++rows;
    EXPECT_EQ(rows, 3);
    frames(1);
    snapshot("battle-brigade-picker");

    // No division at all: the rows, no buttons.
    scene->board().deployedDivisionID = 77;
    // Division 77 is not in the profile, so no slot can be filled. The layer must still be
    // created, with no button in slots 2 to 4, and it is not added to a scene.
    BrigadeSelectionLayer* none = BrigadeSelectionLayer::create(scene, 2);
    ASSERT_NE(none, nullptr);
    for (int slot = 2; slot <= 4; ++slot) EXPECT_EQ(none->getDeployButton(slot), nullptr);
}

TEST_F(BrigadePicker, TheBackKeyClosesItAndNoKeepsTheSlot) {
    BattleScene* scene = openMatch();
    ASSERT_NE(scene, nullptr);
    BrigadeSelectionLayer* layer = openPicker(scene);
    // The back key takes the layer off its parent, which could free it. The extra reference lets
    // the test read the parent afterwards and is released at the end.
    layer->retain();
    // The tap handler is called directly with the button as its sender. The slot is stored before
    // the question is answered, so it is still 2 after No.
    layer->deployBtnTapped(layer->getDeployButton(2));
    EXPECT_EQ(layer->getDeploymentSlotID(), 2);
    ASSERT_NE(messageBox(), nullptr);
    EXPECT_EQ(boxText(messageBox()), "Deploy Ironhides here?");
    messageBox()->getButton1()->activate();
    frames(1);
    EXPECT_NE(layer->getParent(), nullptr);
    EXPECT_EQ(layer->getDeploymentSlotID(), 2);

    // The preview hides the rows; its close button brings them back.
    layer->infoBtnTapped(layer->getInfoButton(2));
    ASSERT_NE(layer->getPreview(), nullptr);
    EXPECT_FALSE(layer->getDeployButton(2)->isVisible());
    layer->removePreview(nullptr);
    EXPECT_EQ(layer->getPreview(), nullptr);
    EXPECT_TRUE(layer->getDeployButton(2)->isVisible());

    EXPECT_TRUE(harness().backKey());
    frames(1);
    EXPECT_EQ(layer->getParent(), nullptr);
    // Counted over the whole test: neither the refused prompt, nor the preview, nor closing by the
    // back key may send a deployment.
    EXPECT_EQ(server_.sentCount(static_cast<unsigned char>(OpCode::MatchDeployBrigade)), 0u);
    layer->release();
}

}  // namespace
}  // namespace battletest
