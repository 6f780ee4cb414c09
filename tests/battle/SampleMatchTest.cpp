// The development server's sample match: its file format, the client's
// reading of match 77, and the battle's conversation with the server on
// loopback (both in this process, on the harness's manual clock).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "BattleTestSupport.h"
#include "app/SettingsManager.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/model/BattleTable.h"
#include "battle/model/CommandID.h"
#include "battle/model/MatchReplies.h"
#include "battle/model/MatchTable.h"
#include "battle/model/OrdersTable.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "devserver/ops/MatchOperations.h"
#include "devserver/world/WorldMatches.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"

namespace battletest {
namespace {

using Tiles = std::vector<std::pair<int, int>>;

TEST(WorldMatchFile, FaultsNameTheirLine) {
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"table\nend\n", "line 1: the match line comes first"},
        {"match 5\nmatch 6\n", "line 2: a second match line"},
        {"match 5\ntable\nx 1 q 3\nend\n", "line 3: unknown type"},
        {"match 5\ntable\nx 1 i 3\ny 1 i 4\nend\n", "line 4: key 1 appears twice"},
        {"match 5\ntable\ng 4 grid 2 3\n1 2 3\n1 2\nend\n", "line 5: a grid row holds 3 ints"},
        {"match 5\ntable\ng 4 grid 0 3\nend\n", "line 3: a grid gives its x and y sizes"},
        {"match 5\ntable\nt 6 h\nx 1 i 2\n", "the file ends before an end"},
        {"match 5\nturn\n", "line 2: a turn gives its return code"},
        {"match 5\ntable\nb 1 o yes\nend\n", "line 3: a bool is"},
        {"match 5\ntable\nl 1 list 1 x\nend\n", "line 3: a list is ints"},
        {"match 5\ntable\nm 1 me 4\nend\n", "line 3: me takes no value"},
        {"match 5\nstray\n", "line 2: expected match, table, turn, deploy or reward"},
    };
    // Each case parses into a fresh Match, so nothing a failed parse left behind reaches the next
    // one. The fault is searched for within the message, which may hold more text around it.
    for (const auto& c : cases) {
        WorldMatches::Match m;
        std::string error;
        EXPECT_FALSE(WorldMatches::parse(c.text, m, &error)) << c.text;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }

    // The text mixes in what the parser must pass over: a comment, indentation and a blank line.
    // After C++ has read the literal, the string value still holds a doubled backslash and a
    // backslash followed by n, which the parser turns into one backslash and a line break.
    WorldMatches::Match m;
    std::string error;
    ASSERT_TRUE(WorldMatches::parse("# a match\nmatch 5\ntable\n  name 1 s A \\\\ b\\n  \n  who 2 me\n  l 3 list 4 -5\n"
                                    "  g 4 grid 2 2\n  1 2\n  3 4\n  t 5 h\n    f 1 f 0.5\n  end\nend\nturn 2\nend\n",
                                    m, &error))
        << error;
    // The me entry gets its value here and not in the parser, so one parsed match can be built for
    // different players.
    const RT::Hashtable t = WorldMatches::build(m.table, 42);
    EXPECT_EQ(BattleTable::stringAt(t, 1), "A \\ b\n");
    EXPECT_EQ(BattleTable::intAt(t, 2), 42);
    EXPECT_EQ(BattleTable::intListAt(t, 3), (std::vector<int>{4, -5}));
    // A row of the file holds the cells of one x. The second row, 3 4, is therefore x = 1, and (1,
    // 0) reads 3; with the axes swapped it would read 2.
    MapArray grid(2, 2);
    ASSERT_TRUE(BattleTable::copyIntGridAt(t, 4, grid));
    EXPECT_EQ(grid.get(1, 0), 3);  // x first
    EXPECT_FLOAT_EQ(BattleTable::floatAt(BattleTable::tableAt(t, 5), 1), 0.5f);
    ASSERT_EQ(m.turns.size(), 1u);
    EXPECT_EQ(m.turns[0].returnCode, 2);
}

// The sample match as the client reads it.
class SampleMatch : public BoardTest {
protected:
    // The player id is used twice: build puts it where the file says me, and read compares the
    // factions with it to find the local player. EXPECT is used because ASSERT cannot leave a
    // function that returns a value. A missing match therefore goes on with an empty table instead
    // of a null pointer.
    static MatchTable readMatch77(int playerId) {
        WorldMatches world;
        std::string error;
        EXPECT_TRUE(world.load(std::string(BATTLE_WORLD_DIR) + "/matches", &error)) << error;
        const WorldMatches::Match* m = world.match(77);
        EXPECT_NE(m, nullptr);
        return MatchTable::read(m ? WorldMatches::build(m->table, playerId) : RT::Hashtable(), playerId);
    }
};

// Where unit 1 of match 77 can go from (2, 5): the hill at (3, 5) and the
// impassable (2, 4) close two ways.
const Tiles kUnitOneRange = {{2, 5}, {1, 5}, {2, 6}, {1, 4}, {0, 5}, {1, 6}, {2, 7}, {3, 6}};

// The tiles come back in the order the pathfinder lists its nodes, and callers compare them with
// kUnitOneRange as vectors, so a change in search order fails the tests even when the same tiles
// are reached. An unknown formation gives an empty list.
Tiles movementRange(BattleBoard& board, int formationID) {
    Formation* f = board.getFormationWithID(formationID);
    if (!f) return {};
    MapArray zoc = board.makeMap();
    f->getZOCMap(&zoc);
    Tiles out;
    for (const auto& n : Pathfinder::getMovementNodes(f, f->getModifiedMovement(), false, false, false, &zoc))
        out.emplace_back(n->x, n->y);
    return out;
}

TEST_F(SampleMatch, Match77) {
    // Player 42 is the caller's choice and not an id from the world file. The same file gives
    // another id in the loopback tests, where the player signs in.
    const MatchTable m = readMatch77(42);
    EXPECT_EQ(m.mapName, "TestMap");
    EXPECT_EQ(std::pair(m.mapWidth, m.mapHeight), std::pair(8, 8));
    EXPECT_EQ(m.roundNumber, 2);
    EXPECT_EQ(m.matchId, 77);
    EXPECT_EQ(m.matchStatus, 3);
    EXPECT_EQ(m.matchType, 1);
    EXPECT_TRUE(m.secondBrigadeDeployed);
    EXPECT_FALSE(m.isRewardPending());
    ASSERT_EQ(m.factions.size(), 2u);
    EXPECT_EQ(m.factions[0].playerId, 42);
    EXPECT_TRUE(m.factions[0].isLocalPlayer);
    EXPECT_EQ(m.factions[1].playerId, 9001);
    EXPECT_FALSE(m.factions[1].isLocalPlayer);
    EXPECT_TRUE(m.roundLog.commands.empty());
    ASSERT_EQ(m.currentRoundState.formations.size(), 2u);
    // Movement 4 and range 1 are pinned here because the expected tiles below rest on the unit's
    // movement; a changed world file then fails at its cause.
    for (const RoundStateFormation& f : m.currentRoundState.formations) {
        ASSERT_EQ(f.units.size(), 1u);
        EXPECT_EQ(f.units[0].movement, 4);
        EXPECT_EQ(f.units[0].range, 1);
    }
    EXPECT_EQ(m.heightMap.get(3, 5), 2);
    EXPECT_EQ(m.terrainMap.get(2, 4), 10);

    board().loadMap(m);
    board().setRoundNum(m.roundNumber);
    board().reloadRoundData(m.currentRoundState);
    EXPECT_EQ(movementRange(board(), 1), kUnitOneRange);
    EXPECT_EQ(board().getUnitWithGameID(1)->getAbilities().size(), 1u);
    EXPECT_NE(board().getUnitWithGameID(2)->getBuff(Buff::kZoneOfControlBuffId), nullptr);
}

// The replay match's log as the client parses it, and the round's end it
// leads to.
TEST_F(SampleMatch, Match84ReplaysEveryKindOfStep) {
    WorldMatches world;
    std::string error;
    ASSERT_TRUE(world.load(std::string(BATTLE_WORLD_DIR) + "/matches", &error)) << error;
    ASSERT_NE(world.match(84), nullptr);
    const MatchTable m = MatchTable::read(WorldMatches::build(world.match(84)->table, 42), 42);
    EXPECT_FALSE(m.factions[0].latestRoundSeen);

    using K = std::vector<int>;
    // A row gives the formation, the command and the types of its steps in order. The steps may be
    // empty, as for damage over time, which does its work without any.
    const struct {
        int formation, command;
        K steps;
    } expected[] = {
        {1, CommandIDAdvance, {0, 17, 1, 1, 3, 7, 17, 8, 9, 10, 11, 18, 12}},
        {4, CommandIDWheel, {4}},
        {3, CommandIDUseAbility, {19}},
        {4, CommandIDDamageOverTime, {}},
        {4, CommandIDBuffExpiry, {18}},
    };
    const auto& commands = m.roundLog.commands;
    ASSERT_EQ(commands.size(), std::size(expected));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].formationID, expected[i].formation) << i;
        EXPECT_EQ(commands[i].command, expected[i].command) << i;
        K kinds;
        for (const auto& s : commands[i].subCommands) kinds.push_back(s.type);
        EXPECT_EQ(kinds, expected[i].steps) << i;
    }
    // Step 7 is the one of type 8 in the first row. Its numbers return in the round's end: unit 1
    // takes 6 and stands at 34, and unit 2, which takes 40, is gone.
    const CombatPair& pair = commands[0].subCommands[7].combatPair;
    EXPECT_EQ(std::pair(pair.attackerGameId, pair.defenderGameId), std::pair(1, 2));
    EXPECT_EQ(pair.abilityName, "AblCharge");
    EXPECT_EQ(pair.abilitySide, CombatPair::kSideAttacker);
    EXPECT_EQ(std::pair(pair.damageToDefender, pair.damageToAttacker), std::pair(40, 6));
    EXPECT_TRUE(commands[0].subCommands[1].hasBuff);
    EXPECT_EQ(commands[0].subCommands[1].buff.buffId, 21);
    EXPECT_EQ(commands[1].subCommands[0].x, -1);
    EXPECT_EQ(commands[2].abilityName, "AblBombard");
    // The ability's result is kept as a raw table. Its 8 and 4 match what units 4 and 6 lose by
    // the round's end.
    EXPECT_EQ(BattleTable::intAt(commands[2].subCommands[0].abilityResult, 4), 8);
    EXPECT_EQ(BattleTable::intAt(commands[2].subCommands[0].abilityResult, 6), 4);
    // Damage over time carries its amount in x. With the 8 from the ability, unit 4 ends at 40 - 8
    // - 3 = 29.
    EXPECT_EQ(commands[3].x, 3);
    EXPECT_EQ(commands[4].subCommands[0].buffID, 23);

    // The previous state holds every unit, the deploying one in its area; the
    // current one is the round's end.
    board().loadMap(m);
    // Unit 5 waits with deployment index 1 in this state and has 0 in the current one. Buff 23
    // goes the same way: unit 4 has it here and has lost it after the expiry command.
    board().reloadRoundData(m.previousRoundState);
    ASSERT_NE(board().getUnitWithGameID(5), nullptr);
    EXPECT_EQ(board().getUnitWithGameID(5)->deploymentIndex, 1);
    ASSERT_NE(board().getUnitWithGameID(4), nullptr);
    EXPECT_NE(board().getUnitWithGameID(4)->getBuff(23), nullptr);
    EXPECT_FLOAT_EQ(board().getUnitWithGameID(4)->getHealth(), 40);
    board().reloadRoundData(m.currentRoundState);
    EXPECT_EQ(board().getUnitWithGameID(2), nullptr);
    Unit* one = board().getUnitWithGameID(1);
    Unit* four = board().getUnitWithGameID(4);
    // Both pointers are checked together before the lines below read through them.
    ASSERT_TRUE(one && four);
    EXPECT_EQ(std::pair(one->getX(), one->getY()), std::pair(2, 3));
    EXPECT_FLOAT_EQ(one->getHealth(), 40 - 6);
    EXPECT_FLOAT_EQ(four->getHealth(), 40 - 8 - 3);
    EXPECT_EQ(four->getFacing(), UnitFacingNorthWest);
    EXPECT_EQ(four->getBuff(23), nullptr);
    Unit* six = board().getUnitWithGameID(6);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->getFormation(), four->getFormation());
    EXPECT_EQ(std::pair(six->getX(), six->getY()), std::pair(5, 3));
    EXPECT_FLOAT_EQ(six->getHealth(), 40 - 4);
    EXPECT_EQ(board().getUnitWithGameID(5)->deploymentIndex, 0);
}

// Writes down every answer.
class Answers : public engine::Ref {
public:
    // The parameters are copied, so an answer can be read after its operation is gone. An
    // operation without parameters gives an empty table.
    struct Answer {
        int operationCode;
        int returnCode;
        RT::Hashtable parameters;
    };
    std::vector<Answer> answers;

    // The cast is unchecked, so this may be registered only for calls that hand back a
    // SentOperation.
    void onAnswer(engine::Ref* object) {
        auto* op = static_cast<SentOperation*>(object);
        answers.push_back({op->operationCode, op->returnCode, op->parameters ? *op->parameters : RT::Hashtable()});
    }
    engine::SEL_CallFuncO callback() const { return engine::callfuncO_selector(&Answers::onAnswer); }
};

// Client and server share one thread and move only when answer() steps them. A test therefore
// makes a call on lib(), waits with answer(), and can then look at the server's side through
// matches().
class SampleMatchLoopback : public BoardTest {
protected:
    // The order matters: the service must be open before the server takes its operations, and the
    // server must be started before its port is known to the client. The database lives in memory,
    // so each test can register the same address anew.
    void SetUp() override {
        java_.defineCipher();
        devserver::GameServerOptions options;
        options.db = ":memory:";
        options.world = BATTLE_WORLD_DIR;
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        ASSERT_NE(service_.matches(), nullptr);
        devserver::DevServerOptions transport;
        // Port 0 lets the system pick a free port, which is read back after the start. Test runs
        // side by side do not collide that way.
        transport.port = 0;
        server_ = std::make_unique<devserver::DevServer>(service_.operations(), transport);
        ASSERT_TRUE(server_->start());
        lib_ = ServerLib::createOverPeer();
        // The address is replaced for server type 2 and the settings then select type 2; the two
        // numbers must stay the same.
        ASSERT_TRUE(lib_->replaceServerAddress(2, "127.0.0.1:" + std::to_string(server_->port())));
        SettingsManager::sharedInstance()->setServerType(2);
        answers_ = new Answers();
    }
    // This also runs when an ASSERT ended SetUp early, hence the null checks. The client goes
    // before the object its calls report to is released, and the settings are purged so that the
    // server type does not reach the next test.
    void TearDown() override {
        lib_.reset();
        if (server_) server_->stop();
        if (answers_) answers_->release();
        SettingsManager::purgeSharedInstance();
    }

    // Frames of 1/60 s (the client's update and one server pass) until the
    // next answer; bounded in frames.
    const Answers::Answer& answer() {
        // The wait is for one answer more than there is now, so call this once after each request
        // and before any other frames are stepped. 3600 frames make one minute on the manual
        // clock.
        const std::size_t want = answers_->answers.size() + 1;
        for (int i = 0; i < 3600 && answers_->answers.size() < want; ++i) {
            harness().clock().advance(1.0 / 60);
            lib_->update();
            server_->poll();
        }
        // An entry with return code 0 is put in so that the reference below is valid even when
        // nothing ever arrived. No test here expects 0, so the caller's check fails as well.
        if (answers_->answers.size() < want) {
            ADD_FAILURE() << "no answer";
            answers_->answers.push_back({0, 0, {}});
        }
        // The reference points into a vector that grows with the next answer. Read what is needed
        // from it before calling answer() again.
        return answers_->answers.back();
    }

    // Registering does not sign in, so a login follows. The player id is worked out from the user
    // id in the settings by the server's own rule, which lets tests read replies as the player the
    // server means.
    int signIn() {
        lib_->callRegisterOperationWithCommanderName("", "general@example.com", "secret", answers_,
                                                     answers_->callback());
        EXPECT_EQ(answer().returnCode, 1);
        lib_->callLoginOperation("general@example.com", "secret", answers_, answers_->callback());
        EXPECT_EQ(answer().returnCode, 1);
        return devserver::MatchOperations::playerIdOf(SettingsManager::sharedInstance()->ZKNUserId());
    }

    ServerLib& lib() { return *lib_; }
    Answers* answers() { return answers_; }
    devserver::MatchOperations& matches() { return *service_.matches(); }

private:
    FakeJavaBackend java_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<ServerLib> lib_;
    Answers* answers_ = nullptr;
};

// The match goes through three states: round 2 is resolved at once and becomes round 3, the orders
// of round 3 are stored with status 4, and the opponent's play brings round 4 with status 3. The
// steps build on each other and cannot be reordered.
TEST_F(SampleMatchLoopback, ATurnOfMatch77) {
    const int me = signIn();
    ASSERT_GT(me, 0);

    // Unknown matches.
    lib().callMatchGet(78, answers(), answers()->callback());
    EXPECT_EQ(answer().returnCode, -2);
    lib().callMatchGetStatus(78, answers(), answers()->callback());
    EXPECT_EQ(answer().returnCode, -2);

    // The match, the board from its round state, unit 1's reach.
    lib().callMatchGet(77, answers(), answers()->callback());
    const Answers::Answer& got = answer();
    ASSERT_EQ(got.returnCode, 1);
    const MatchTable match = MatchTable::readReply(got.parameters, me);
    ASSERT_NE(match.getOwnerFaction(), nullptr);
    EXPECT_EQ(match.getOwnerFaction()->factionId, 1);
    board().loadMap(match);
    board().setRoundNum(match.roundNumber);
    board().reloadRoundData(match.currentRoundState);
    EXPECT_EQ(movementRange(board(), 1), kUnitOneRange);

    // A move to (2, 7), sent with make-turn; the answer resolves the round.
    Formation* mine = board().getFormationWithID(1);
    // On an ordered formation x and y are the target tile and not where its unit stands. Nothing
    // is sent unless the formation is also in the ordered list, from which buildOrders works.
    mine->action = FormationActionMove;
    mine->x = 2;
    mine->y = 7;
    board().getOrderedFormations().push_back(mine);
    const RT::Hashtable orders = OrdersTable::write(board().buildOrders());
    lib().callMatchMakeTurn(77, orders, board().getRoundNum(), answers(), answers()->callback());
    const Answers::Answer& turn = answer();
    // Code 2 means that the reply already holds the resolved round. Later in this test code 1
    // means that the orders were only stored.
    ASSERT_EQ(turn.returnCode, 2);
    ASSERT_EQ(matches().received().size(), 1u);
    EXPECT_EQ(matches().received()[0].round, 2);
    EXPECT_EQ(OrdersTable::read(matches().received()[0].orders),
              (std::vector<OrderEntry>{{1, CommandIDMove, 2, 7, -1, -1, ""}}));

    const TurnReply resolved = TurnReply::read(turn.parameters);
    EXPECT_EQ(resolved.matchStatus, 3);
    ASSERT_EQ(resolved.roundLog.commands.size(), 2u);
    const ReplayFormationCommand& move = resolved.roundLog.commands[0];
    EXPECT_EQ(move.formationID, 1);
    EXPECT_EQ(move.command, CommandIDMove);
    ASSERT_EQ(move.subCommands.size(), 3u);
    EXPECT_EQ(move.subCommands[0].type, ReplaySubCommandMoveStart);
    // The path leaves out the starting tile (2, 5) and lists the two entered, (2, 6) and (2, 7).
    // The single move step names just the last of them.
    EXPECT_EQ(move.subCommands[0].pathX, (std::vector<int>{2, 2}));
    EXPECT_EQ(move.subCommands[0].pathY, (std::vector<int>{6, 7}));
    EXPECT_EQ(move.subCommands[1].type, ReplaySubCommandMove);
    EXPECT_EQ(std::pair(move.subCommands[1].x, move.subCommands[1].y), std::pair(2, 7));
    EXPECT_EQ(move.subCommands[2].type, ReplaySubCommandMoveEnd);
    EXPECT_EQ(resolved.roundLog.commands[1].command, CommandIDStandGround);
    // The reply carries both ends of the round, so the board can be set to the state before the
    // replay and then to its result: y goes from 5 to 7.
    board().reloadRoundData(resolved.previousRoundState);
    EXPECT_EQ(board().getUnitWithGameID(1)->getY(), 5);
    board().reloadRoundData(resolved.currentRoundState);
    EXPECT_EQ(board().getUnitWithGameID(1)->getY(), 7);

    // Status and refresh show the match moved on.
    lib().callMatchGetStatus(77, answers(), answers()->callback());
    const Answers::Answer& status = answer();
    ASSERT_EQ(status.returnCode, 1);
    EXPECT_EQ(StatusReply::read(status.parameters).matchStatus, 3);
    lib().callMatchGetRefresh(77, answers(), answers()->callback());
    const Answers::Answer& refreshed = answer();
    ASSERT_EQ(refreshed.returnCode, 1);
    const MatchTable after = MatchTable::readReply(refreshed.parameters, me);
    EXPECT_EQ(after.roundNumber, 3);
    EXPECT_TRUE(after.pendingOrders.empty());
    EXPECT_EQ(after.roundLog.commands.size(), 2u);
    // The player has had this round in the turn's reply, so it counts as seen. After the
    // opponent's play below, the new round does not.
    EXPECT_TRUE(after.getOwnerFaction()->latestRoundSeen);
    ASSERT_EQ(after.currentRoundState.formations.size(), 2u);
    EXPECT_EQ(after.currentRoundState.formations[0].units[0].y, 7);
    EXPECT_EQ(after.previousRoundState.formations[0].units[0].y, 5);

    // The old round again: refused, nothing changes.
    lib().callMatchMakeTurn(77, orders, 2, answers(), answers()->callback());
    EXPECT_EQ(answer().returnCode, -4);
    // A refused turn is recorded too: the first one and this one make 2. The check on the round
    // shows in the return code and not in this list.
    EXPECT_EQ(matches().received().size(), 2u);
    // The next turn: stored, the opponent to play.
    lib().callMatchMakeTurn(77, orders, 3, answers(), answers()->callback());
    const Answers::Answer& stored = answer();
    EXPECT_EQ(stored.returnCode, 1);
    EXPECT_EQ(TurnReply::read(stored.parameters).matchStatus, 4);
    lib().callMatchGetRefresh(77, answers(), answers()->callback());
    const MatchTable waiting = MatchTable::readReply(answer().parameters, me);
    EXPECT_EQ(waiting.roundNumber, 3);
    EXPECT_EQ(waiting.matchStatus, 4);
    // The stored orders come back with the refresh until the round is resolved, here the one move.
    EXPECT_EQ(waiting.pendingOrders.size(), 1u);

    // The opponent plays: round 4, the player's turn, not yet seen.
    const std::string user = SettingsManager::sharedInstance()->ZKNUserId();
    // This works only while the match has status 4. The first call sets it back to 3, so the
    // second is refused.
    ASSERT_TRUE(matches().opponentPlays(user, 77));
    EXPECT_FALSE(matches().opponentPlays(user, 77)) << "only while the account waits";
    lib().callMatchGetRefresh(77, answers(), answers()->callback());
    const MatchTable played = MatchTable::readReply(answer().parameters, me);
    EXPECT_EQ(played.roundNumber, 4);
    EXPECT_EQ(played.matchStatus, 3);
    EXPECT_TRUE(played.pendingOrders.empty());
    EXPECT_FALSE(played.getOwnerFaction()->latestRoundSeen);
}

TEST_F(SampleMatchLoopback, TheSecondBrigadeIsDeployedOnce) {
    const int me = signIn();
    ASSERT_GT(me, 0);
    lib().callMatchDeployBrigade(78, 2, 2, answers(), answers()->callback());
    EXPECT_EQ(answer().returnCode, -2);
    lib().callMatchDeployBrigade(77, 2, 2, answers(), answers()->callback());
    EXPECT_EQ(answer().returnCode, -1) << "match 77 has its second brigade";

    lib().callMatchDeployBrigade(82, 2, 2, answers(), answers()->callback());
    const Answers::Answer& deployed = answer();
    ASSERT_EQ(deployed.returnCode, 1);
    EXPECT_EQ(TurnReply::read(deployed.parameters).matchStatus, 3);
    // Three calls have been made and two are recorded: the refused one for match 77 is at index 0
    // and the one for match 82 at index 1.
    ASSERT_EQ(matches().receivedDeploys().size(), 2u) << "an unknown match is not recorded";
    EXPECT_EQ(matches().receivedDeploys()[1].slotId, 2);
    EXPECT_EQ(matches().receivedDeploys()[1].areaId, 2);
    lib().callMatchGetRefresh(82, answers(), answers()->callback());
    const MatchTable after = MatchTable::readReply(answer().parameters, me);
    EXPECT_TRUE(after.secondBrigadeDeployed);
    EXPECT_EQ(after.roundNumber, 1) << "the round stays";
    EXPECT_TRUE(after.getOwnerFaction()->latestRoundSeen);

    // The same call that succeeded above is refused now because the first one set the match's
    // deployed flag.
    lib().callMatchDeployBrigade(82, 2, 2, answers(), answers()->callback());
    EXPECT_EQ(answer().returnCode, -1) << "once a match";
}

}  // namespace
}  // namespace battletest
