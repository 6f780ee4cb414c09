// The campaign's contracts on the sample world, handler by handler: the
// contracts reply without the world's own keys, the start's answers by
// contract, what a settled contract pays into the stats, and the reset.
#include <gtest/gtest.h>

#include <string>

#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "devserver/ops/MatchOperations.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace devservertest {
namespace {

using devserver::ContractOperations;

// A missing key, a value of another type and an array of tables all come back as null, so a test
// needs one check before it dereferences. The pointer is borrowed: keep the reply it came from
// alive while using it.
const RT::Hashtable* tableAt(const RT::Hashtable& t, const RT::Object& key) {
    const RT::Object* v = t.getValue(key);
    return v && v->getType() == RT::TypeCode::HASHTABLE && v->getDimensions() == 0 ? v->elements<RT::Hashtable>()
                                                                                   : nullptr;
}
// The default of -999 stands for a value that could not be read. The tests expect no such number,
// so a missing key fails the comparison instead of passing as zero.
int intAt(const RT::Hashtable& t, int key) { return RT::readValue<int>(t, RT::KeyObject<int>(key), -999); }
// The reply's own parameters are looked up by byte keys, the tables nested in them by int keys.
// Use this one for the outer level and intAt inside.
int byteInt(const RT::Hashtable& t, char key) {
    return RT::readValue<int>(t, RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)), -999);
}

class ContractOperationsTest : public ::testing::Test {
protected:
    // The database lives in memory and googletest builds a new fixture for each test, so what one
    // test spends or settles is gone in the next. A fatal failure here skips the test body, which
    // is why contracts() is checked before the tests dereference it.
    void SetUp() override {
        devserver::GameServerOptions options;
        options.db = ":memory:";
        options.world = DEVSERVER_WORLD_DIR;
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        ASSERT_NE(service_.contracts(), nullptr);
    }
    // Runs the handler directly, with no socket or session between. The return code starts at 1,
    // so a handler that leaves it alone counts as successful. A missing handler is reported with
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    devserver::OperationReply call(int code, const RT::Hashtable& parameters = {}) {
        devserver::OperationReply reply;
        reply.returnCode = 1;
        const devserver::GameOperations::Handler handler = service_.operations().handler(code);
        EXPECT_TRUE(handler) << code;
        if (handler)
            handler(devserver::GameOperations::Request{0, static_cast<RT::nByte>(code), parameters, kUser}, reply);
        return reply;
    }
    // Parameter 103 names the contract and 102 what is sent on it. That is a division for a
    // battle, but for a minor contract the tests also pass a brigade there.
    devserver::OperationReply start(int contract, int division = 1) {
        RT::Hashtable p;
        devserver::putInt(p, 103, contract);
        devserver::putInt(p, 102, division);
        devserver::putInt(p, 112, 0);
        return call(OpCode::StartContract, p);
    }
    // The reply's table 'f' holds the contracts by id. Null means that either the list or the row
    // is absent.
    const RT::Hashtable* contractRow(const devserver::OperationReply& reply, int id) {
        const RT::Hashtable* list = tableAt(reply.parameters, RT::KeyObject<RT::nByte>('f'));
        return list ? tableAt(*list, RT::KeyObject<int>(id)) : nullptr;
    }
    // Asks for a new stat reply each time, so the result includes what earlier calls in the same
    // test changed.
    int stat(int key) {
        const devserver::OperationReply reply = call(OpCode::RetrieveStat);
        const RT::Hashtable* stats = tableAt(reply.parameters, RT::KeyObject<RT::nByte>('f'));
        return stats ? intAt(*stats, key) : -999;
    }

    // Calls made through the helper act for this one player, so funds and contract states carry
    // over from call to call within a test.
    static constexpr const char* kUser = "41";
    devserver::GameService service_;
};

TEST_F(ContractOperationsTest, TheContractsReplyCarriesNoneOfTheWorldsOwnKeys) {
    const devserver::OperationReply reply = call(OpCode::GetContracts);
    ASSERT_EQ(reply.returnCode, 1);
    for (const int id : {107, 108, 109, 110, 111, 112, 116, 117, 118, 119, 122}) {
        const RT::Hashtable* row = contractRow(reply, id);
        ASSERT_NE(row, nullptr) << id;
        // Eleven contracts times the ten keys 40 to 49 make 110 checks. The message names the
        // contract and the key that slipped through.
        for (int key = 40; key < 50; ++key) EXPECT_FALSE(row->contains(RT::KeyObject<int>(key))) << id << " " << key;
    }
    // Key 22 is the contract's match, as the battle test below also reads it. Contract 110 has
    // match 77 without having been started here.
    EXPECT_EQ(intAt(*contractRow(reply, 110), 22), 77);
}

TEST_F(ContractOperationsTest, StartAnswersByContract) {
    struct Case {
        int contract;
        short code;
    };
    // These starts are refused one after another on the same service, so a refusal that changed
    // the player's funds or contracts could upset the cases after it.
    for (const Case& c : {Case{119, ContractOperations::kOnCooldown}, Case{112, ContractOperations::kNotStartable},
                          Case{110, ContractOperations::kNotStartable}, Case{999, ContractOperations::kNotStartable},
                          Case{111, ContractOperations::kNotEnoughSilver}}) {
        EXPECT_EQ(start(c.contract).returnCode, c.code) << c.contract;
    }
    // Key 'q' tells how much silver is missing. The contract costs 5000 and the player has 1200,
    // which leaves 3800.
    EXPECT_EQ(byteInt(start(111).parameters, 'q'), 5000 - 1200);
}

TEST_F(ContractOperationsTest, TheBrigadePickedForASettledMinorContractEarnsItsExperience) {
    // 108 and 109 are minor contracts; 999 names no brigade of the player's.
    const struct {
        // The earner is the brigade the reply should credit: 203 is credited itself, while the
        // unknown 999 falls back to kRewardBrigade.
        int contract, picked, earner;
    } cases[] = {{108, 203, 203}, {109, 999, ContractOperations::kRewardBrigade}};
    for (const auto& c : cases) {
        const devserver::OperationReply settled = start(c.contract, c.picked);
        ASSERT_EQ(settled.returnCode, 1) << c.contract;
        EXPECT_EQ(byteInt(settled.parameters, 'n'), c.earner) << c.contract;
        const RT::Hashtable* rewards = tableAt(settled.parameters, RT::KeyObject<RT::nByte>('h'));
        ASSERT_NE(rewards, nullptr);
        const RT::Hashtable* brigade = tableAt(*rewards, RT::KeyObject<int>(4));
        ASSERT_NE(brigade, nullptr);
        // The brigade is named twice, under 'n' and as key 3 of reward entry 4, and both must
        // agree.
        EXPECT_EQ(intAt(*brigade, 3), c.earner) << c.contract;
        // The record of the start keeps the pick as it was sent, so 999 stays 999 although another
        // brigade earned the experience.
        EXPECT_EQ(service_.contracts()->starts().back().division, c.picked) << c.contract;
    }
}

TEST_F(ContractOperationsTest, ASettledContractPaysIntoTheStatsAndABattleGetsANewMatch) {
    // The division defaults to 1 here, and the reward below still goes to kRewardBrigade.
    const devserver::OperationReply settled = start(108);
    ASSERT_EQ(settled.returnCode, 1);
    EXPECT_TRUE(RT::readValue<bool>(settled.parameters, RT::KeyObject<RT::nByte>('l'), false));
    const RT::Hashtable* rewards = tableAt(settled.parameters, RT::KeyObject<RT::nByte>('h'));
    ASSERT_NE(rewards, nullptr);
    EXPECT_EQ(rewards->size(), 4u);
    EXPECT_EQ(byteInt(settled.parameters, 'n'), ContractOperations::kRewardBrigade);
    // Stat 10 is the silver: 1200 at the start and a net loss of 50 gives 1150. Stat 9, the
    // lodestones, goes from 45 to 47.
    EXPECT_EQ(stat(10), 1200 - 50);
    EXPECT_EQ(stat(9), 45 + 2);
    EXPECT_EQ(service_.contracts()->stateOf(kUser, 108), ContractOperations::kStateDone);
    // A contract that is done cannot be started again until a reset.
    EXPECT_EQ(start(108).returnCode, ContractOperations::kNotStartable);

    const devserver::OperationReply battle = start(117, 7);
    ASSERT_EQ(battle.returnCode, 1);
    const int match = byteInt(battle.parameters, 'o');
    EXPECT_EQ(match, 1001);  // the first id of the matches the server makes
    EXPECT_NE(service_.matches()->matchTable(kUser, match), nullptr);
    RT::Hashtable get;
    devserver::putInt(get, 102, match);
    // The match is read once from the service and once through the client's own operation, so both
    // ways must know the new id.
    const devserver::OperationReply fetched = call(OpCode::MatchGet, get);
    ASSERT_EQ(fetched.returnCode, 1);
    const RT::Hashtable* fetchedTable = tableAt(fetched.parameters, RT::KeyObject<RT::nByte>(103));
    ASSERT_NE(fetchedTable, nullptr);
    EXPECT_EQ(intAt(*fetchedTable, 21), ContractOperations::kSkirmishMatch);
    // The contract's row now points at the match just made, which is how a client finds its way
    // from one to the other.
    EXPECT_EQ(intAt(*contractRow(call(OpCode::GetContracts), 117), 22), match);

    // Parameter 106 set to 1 turns the plain contracts request into a reset. Both rows must then
    // show 1 under key 15: 108, which was done, and 117, whose battle was still open.
    RT::Hashtable reset;
    devserver::putInt(reset, 106, 1);
    const devserver::OperationReply after = call(OpCode::GetContracts, reset);
    EXPECT_EQ(intAt(*contractRow(after, 108), 15), 1);
    EXPECT_EQ(intAt(*contractRow(after, 117), 15), 1);
    EXPECT_EQ(service_.contracts()->resetsOf(kUser), 1);
}

TEST_F(ContractOperationsTest, ABattleContractIsDoneOnceItsMatchRewardIsCollected) {
    const devserver::OperationReply battle = start(117, 7);
    ASSERT_EQ(battle.returnCode, 1);
    RT::Hashtable collect;
    // The reward is collected by match id, taken from the start's reply, and not by contract id.
    // The service has to find contract 117 from the match.
    devserver::putInt(collect, 102, byteInt(battle.parameters, 'o'));
    EXPECT_EQ(service_.contracts()->stateOf(kUser, 117), ContractOperations::kStateInProgress);
    EXPECT_EQ(call(OpCode::MatchCollectReward, collect).returnCode, 1);
    EXPECT_EQ(service_.contracts()->stateOf(kUser, 117), ContractOperations::kStateDone);
    // Once only; an unknown match is not found.
    EXPECT_EQ(call(OpCode::MatchCollectReward, collect).returnCode, devserver::MatchOperations::kNothingToCollect);
    RT::Hashtable unknown;
    devserver::putInt(unknown, 102, 4999);
    EXPECT_EQ(call(OpCode::MatchCollectReward, unknown).returnCode, devserver::MatchOperations::kMatchNotFound);
}

TEST_F(ContractOperationsTest, TheTutorialContractMovesState300On) {
    // The state is set directly in the store, because only a player at 300 shows the step to 400
    // that starting contract 109 brings.
    service_.players()->setTutorialState(kUser, 300);
    ASSERT_EQ(start(109).returnCode, 1);
    EXPECT_EQ(service_.players()->tutorialStateOf(kUser), 400);
    RT::Hashtable state;
    // The operation may also move the state backwards, here from 400 to 0.
    devserver::putInt(state, 102, 0);
    call(OpCode::TutorialSetState, state);
    EXPECT_EQ(service_.players()->tutorialStateOf(kUser), 0);
    // A completed campaign reaches the client as stat 11 with the value 1.
    service_.contracts()->setCampaignCompleted(kUser);
    EXPECT_EQ(stat(11), 1);
}

}  // namespace
}  // namespace devservertest
