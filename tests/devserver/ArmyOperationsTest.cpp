// The development server's brigade and advisor purchases, in-process on
// loopback with the sample world: each answer of operations 82, 73, 24 and
// 93, and what the account's stat reply shows after them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "OtherPlayer.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "engine/Platform.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace {

using devservertest::OtherPlayer;

// Null unless the value under this int key is a single hashtable, not an array. The pointer leads
// into t's own value, so t has to outlive it.
const RT::Hashtable* tableAt(const RT::Hashtable& t, int key) {
    const RT::Object* v = t.getValue(RT::KeyObject<int>(key));
    return v && v->getType() == RT::TypeCode::HASHTABLE && v->getDimensions() == 0 ? v->elements<RT::Hashtable>()
                                                                                   : nullptr;
}
// -999 stands for a missing key or another type, so a malformed reply fails the caller's
// comparison instead of being read as a number.
int intAt(const RT::Hashtable& t, int key) {
    const RT::Object* v = t.getValue(RT::KeyObject<int>(key));
    return v && v->getType() == RT::TypeCode::INTEGER && v->getDimensions() == 0 ? *v->elements<int>() : -999;
}
// An answer's parameters are keyed by byte while the stat tables are keyed by int, hence a second
// reader with the same -999 fallback.
int byteKeyedInt(const RT::Hashtable& t, RT::nByte key) {
    const RT::Object* v = t.getValue(RT::KeyObject<RT::nByte>(key));
    return v && v->getType() == RT::TypeCode::INTEGER ? *v->elements<int>() : -999;
}

class ArmyOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::platform::setClock(&clock_);
        devserver::GameServerOptions options;
        options.db = ":memory:";
        options.world = DEVSERVER_WORLD_DIR;
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        ASSERT_NE(service_.army(), nullptr);
        ASSERT_EQ(service_.accounts().registerWithEmail("quarter@example.com", "secret", "Quarter"), 1);
        // The test moves the clock by a day.
        devserver::DevServerOptions transport;
        // Two days is 172,800,000 ms, more than the 25 hours the test jumps in one step, so the
        // idle timeout does not drop the connection before the last call.
        transport.idleTimeoutMs = 2 * 86'400'000;
        server_ = std::make_unique<devserver::DevServer>(service_.operations(), transport);
        ASSERT_TRUE(server_->start());
        // The manual clock stands still by itself. While the player waits, this callback moves it
        // on 5 ms and lets the server work, so both ends run on this one thread.
        player_ = std::make_unique<OtherPlayer>(server_->port(), [this] {
            clock_.advance(0.005);
            server_->pollFor(1);
        });
        ASSERT_TRUE(player_->logIn("quarter@example.com", "secret"));
    }
    void TearDown() override {
        // The player goes first because its callback uses the server and the clock.
        player_.reset();
        // gtest runs TearDown even when an assertion ended SetUp early, so the server may not
        // exist yet.
        if (server_) server_->stop();
        engine::platform::setClock(nullptr);
    }
    std::optional<OtherPlayer::Answer> send(int code, int id) {
        RT::Hashtable p;
        p.put(RT::KeyObject<RT::nByte>(102), RT::ValueObject<int>(id));
        p.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<int>(0));
        return player_->call(static_cast<RT::nByte>(code), p);
    }
    // Returns a copy, since the answer holding the table ends with this call. A failed call gives
    // an empty table, whose fields then read as -999.
    RT::Hashtable stats() {
        const auto answer = player_->call(OpCode::RetrieveStat, RT::Hashtable());
        const RT::Object* v = answer ? answer->parameters.getValue(RT::KeyObject<RT::nByte>('f')) : nullptr;
        return v && v->getType() == RT::TypeCode::HASHTABLE ? *v->elements<RT::Hashtable>() : RT::Hashtable();
    }

    engine::platform::ManualClock clock_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<OtherPlayer> player_;
};

// The rows run in order against one account, and what one row buys or spends decides later
// answers. Silver goes 1200, 955 after the 245, then 655 after the 300. Lodestones go from 45 to
// 25.
TEST_F(ArmyOperationsTest, AnswersAndTheStatsAfterThem) {
    const struct {
        int code, id, answer;
        RT::nByte missingKey;  // 0: none asked for
        int missing;
    } rows[] = {
        {OpCode::RemoveCooldownBrigade, 201, -2, 0, 0},  // not resting
        {OpCode::RemoveCooldownBrigade, 999, -1, 0, 0},  // not the player's
        {OpCode::RemoveCooldownBrigade, 203, 1, 0, 0},   // 245 silver for 3,700 s
        {OpCode::RemoveCooldownBrigade, 203, -2, 0, 0},  // rested now
        {OpCode::RespecBrigade, 203, -3, 'h', 25},       // the world's scripted refusal
        {OpCode::RespecBrigade, 201, -3, 'h', 15},       // the last rank's 60 against 45
        {OpCode::RespecBrigade, 205, -2, 0, 0},          // its division is in a match
        {OpCode::RespecBrigade, 202, -4, 0, 0},          // first rank
        {OpCode::PurchaseBrigadeShop, 42, -3, 0, 0},     // no such template
        {OpCode::PurchaseBrigadeShop, 3, -5, 0, 0},      // 80 lodestones
        {OpCode::PurchaseBrigadeShop, 1, -4, 1, 2000 - 955},
        {OpCode::PurchaseBrigadeShop, 2, 1, 0, 0},  // 20 lodestones
        {OpCode::AdvisorPurchase, 1, -4, 1, 2500 - 955},
        {OpCode::AdvisorPurchase, 2, 1, 0, 0},   // 300 silver
        {OpCode::AdvisorPurchase, 2, -2, 0, 0},  // still hired
        {OpCode::AdvisorPurchase, 9, -1, 0, 0},
    };
    for (const auto& row : rows) {
        const auto answer = send(row.code, row.id);
        ASSERT_TRUE(answer) << row.code << " " << row.id;
        EXPECT_EQ(answer->returnCode, row.answer) << row.code << " " << row.id;
        // A key of 0 skips the check. Otherwise the answer must name the shortfall: shop item 1
        // costs 2000 against 955 silver, so 1045 is missing.
        if (row.missingKey) {
            EXPECT_EQ(byteKeyedInt(answer->parameters, row.missingKey), row.missing) << row.code;
        }
    }
    const RT::Hashtable s = stats();
    // 655 silver and, below, 25 lodestones: the refused rows have cost nothing.
    EXPECT_EQ(intAt(s, 10), 1200 - 245 - 300);
    EXPECT_EQ(intAt(s, 9), 45 - 20);
    const RT::Hashtable* brigades = tableAt(s, 12);
    ASSERT_NE(brigades, nullptr);
    ASSERT_NE(tableAt(*brigades, 203), nullptr);
    EXPECT_EQ(intAt(*tableAt(*brigades, 203), 5), 0);
    // The bought brigade is listed under the first id the server gives to new ones, and its field
    // 1 holds the 2 sent as the item's id.
    ASSERT_NE(tableAt(*brigades, devserver::ArmyOperations::kFirstNewBrigade), nullptr);
    EXPECT_EQ(intAt(*tableAt(*brigades, devserver::ArmyOperations::kFirstNewBrigade), 1), 2);
    // A day later the advisor's hire has run out.
    clock_.advance(25 * 3600.0);
    // While the hire ran, the same request was answered -2. The 655 silver left covers the price
    // of 300 again.
    EXPECT_EQ(send(OpCode::AdvisorPurchase, 2)->returnCode, 1);
}

}  // namespace
