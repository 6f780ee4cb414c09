// The development server's division update (32), rename (31) and purchase
// (63), in-process on loopback with the sample world: their refusals and what
// the stat reply shows after them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "OtherPlayer.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "engine/Platform.h"
#include "net/game/OperationTable.h"
#include "net/realtime/JString.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace {

using devservertest::OtherPlayer;

const RT::Hashtable* tableAt(const RT::Hashtable& t, int key) {
    const RT::Object* v = t.getValue(RT::KeyObject<int>(key));
    return v && v->getType() == RT::TypeCode::HASHTABLE && v->getDimensions() == 0 ? v->elements<RT::Hashtable>()
                                                                                   : nullptr;
}
// The type is checked before the value is read, so only a single int counts. An absent key or
// another type gives -999.
int intAt(const RT::Hashtable& t, int key) {
    const RT::Object* v = t.getValue(RT::KeyObject<int>(key));
    return v && v->getType() == RT::TypeCode::INTEGER && v->getDimensions() == 0 ? *v->elements<int>() : -999;
}

class DivisionOperationsTest : public ::testing::Test {
protected:
    // The manual clock goes in before the service and the server exist, so both run on it from
    // their first moment.
    void SetUp() override {
        engine::platform::setClock(&clock_);
        devserver::GameServerOptions options;
        options.db = ":memory:";
        options.world = DEVSERVER_WORLD_DIR;
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        ASSERT_EQ(service_.accounts().registerWithEmail("marshal@example.com", "secret", "Marshal"), 1);
        server_ = std::make_unique<devserver::DevServer>(service_.operations(), devserver::DevServerOptions{});
        ASSERT_TRUE(server_->start());
        // The client calls this while it waits. It moves the time on by 5 ms and polls the server,
        // which shares this thread; without it no answer could arrive and no timeout would pass.
        player_ = std::make_unique<OtherPlayer>(server_->port(), [this] {
            clock_.advance(0.005);
            server_->pollFor(1);
        });
        ASSERT_TRUE(player_->logIn("marshal@example.com", "secret"));
    }
    // The player goes first because its callback uses the server and the clock. The server may be
    // null, since googletest calls TearDown even after a fatal failure in SetUp.
    void TearDown() override {
        player_.reset();
        if (server_) server_->stop();
        engine::platform::setClock(nullptr);
    }
    // Sends the division as 103 and a table from slot to brigade as 102. No answer gives -999,
    // which keeps a lost reply apart from the refusal code -1.
    int update(int division, const std::map<int, int>& slots) {
        RT::Hashtable table;
        for (const auto& [slot, id] : slots) table.put(RT::KeyObject<int>(slot), RT::ValueObject<int>(id));
        RT::Hashtable p;
        p.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<int>(division));
        p.put(RT::KeyObject<RT::nByte>(102), RT::ValueObject<RT::Hashtable>(table));
        const auto answer = player_->call(static_cast<RT::nByte>(OpCode::DivisionUpdateBrigades), p);
        return answer ? answer->returnCode : -999;
    }
    // Uses the same two parameters as update, but 102 is the name as a string here.
    int rename(int division, const std::string& name) {
        RT::Hashtable p;
        p.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<int>(division));
        p.put(RT::KeyObject<RT::nByte>(102), RT::ValueObject<RT::JString>(RT::JString(name)));
        const auto answer = player_->call(static_cast<RT::nByte>(OpCode::DivisionSetName), p);
        return answer ? answer->returnCode : -999;
    }
    // The code and the reply's parameters.
    std::pair<int, RT::Hashtable> buy(int number, int silver, int lodestones) {
        // The client states the prices it believes in, silver as 103 and lodestones as 105, and
        // the server compares them with its own before it sells.
        RT::Hashtable p;
        p.put(RT::KeyObject<RT::nByte>(102), RT::ValueObject<int>(number));
        p.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<int>(silver));
        p.put(RT::KeyObject<RT::nByte>(105), RT::ValueObject<int>(lodestones));
        p.put(RT::KeyObject<RT::nByte>(106), RT::ValueObject<int>(0));
        const auto answer = player_->call(static_cast<RT::nByte>(OpCode::DivisionUnlock), p);
        if (!answer) return {-999, {}};
        return {answer->returnCode, answer->parameters};
    }
    RT::Hashtable stats() {
        const auto answer = player_->call(OpCode::RetrieveStat, RT::Hashtable());
        const RT::Object* v = answer ? answer->parameters.getValue(RT::KeyObject<RT::nByte>('f')) : nullptr;
        if (!v || v->getType() != RT::TypeCode::HASHTABLE) return {};
        // Returns a copy, because the answer that holds the table ends with this function.
        return *v->elements<RT::Hashtable>();
    }
    std::string nameOf(int division) {
        // The copy has to stay in a local variable, as the pointers taken below lead into it. The
        // path is table 13, then the division, then key 1 for its name.
        const RT::Hashtable s = stats();
        const RT::Hashtable* divisions = tableAt(s, 13);
        const RT::Hashtable* d = divisions ? tableAt(*divisions, division) : nullptr;
        const RT::Object* v = d ? d->getValue(RT::KeyObject<int>(1)) : nullptr;
        if (!v || v->getType() != RT::TypeCode::STRING) return "(none)";
        return v->elements<RT::JString>()->UTF8Representation().cstr();
    }
    // The brigade in that slot of the division as the stat reply shows it; -1 none.
    int slotOf(int division, int slot) {
        // The path goes through table 13, the division, its slots under key 2 and the brigade
        // under key 1. An empty slot gives 0, so it differs from a missing one.
        const RT::Hashtable s = stats();
        const RT::Hashtable* divisions = tableAt(s, 13);
        const RT::Hashtable* d = divisions ? tableAt(*divisions, division) : nullptr;
        const RT::Hashtable* slots = d ? tableAt(*d, 2) : nullptr;
        const RT::Hashtable* row = slots ? tableAt(*slots, slot) : nullptr;
        return row ? intAt(*row, 1) : -1;
    }

    engine::platform::ManualClock clock_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<OtherPlayer> player_;
};

TEST_F(DivisionOperationsTest, RefusalsLeaveTheDivisionAlone) {
    struct Case {
        int division;
        std::map<int, int> slots;
        const char* why;
    };
    // Each case breaks one condition. Brigade 203 is the one that the next test places in division
    // 15 with success, so the refusals with it come from the division or the slot.
    const Case cases[] = {
        {99, {{1, 203}}, "not held"},
        {9, {{1, 203}}, "on a contract"},
        {12, {{1, 203}}, "in a match"},
        {15, {{1, 999}}, "brigade not held"},
        {15, {{1, 204}}, "brigade of a division on a contract"},
        {15, {{5, 203}}, "no such slot"},
    };
    for (const Case& c : cases) EXPECT_EQ(update(c.division, c.slots), -1) << c.why;
    // Two of the refused updates aimed at slot 1 of division 15, and it must still be empty.
    EXPECT_EQ(slotOf(15, 1), 0);
}

TEST_F(DivisionOperationsTest, StoredSlotsShowInTheStats) {
    // A brigade id fills a slot, 0 empties it and -1 leaves it as it is, so slot 3 keeps brigade
    // 206.
    ASSERT_EQ(update(15, {{1, 203}, {2, 0}, {3, -1}, {4, -1}}), 1);
    EXPECT_EQ(slotOf(15, 1), 203);
    EXPECT_EQ(slotOf(15, 2), 0);
    EXPECT_EQ(slotOf(15, 3), 206);  // left as it was
    // This table names slot 1 alone, and the 0 takes out the brigade stored a moment ago.
    ASSERT_EQ(update(15, {{1, 0}}), 1);
    EXPECT_EQ(slotOf(15, 1), 0);
}

TEST_F(DivisionOperationsTest, RenameChecksLengthAndTheBlockList) {
    struct Case {
        int division;
        std::string name;
        int code;
    };
    // Lengths of 0 and 51 are refused with -1 and 50 is accepted. Blocked words give -2, whatever
    // their case and also inside a longer word or name.
    const Case cases[] = {
        {3, "", -1},
        {3, std::string(51, 'a'), -1},
        {99, "Nowhere", -1},
        {3, "The KNAVES", -2},
        {3, "Scoundrel's Own", -2},
        {3, std::string(50, 'b'), 1},
        // 50 characters of two bytes each
        {7,
         [] {
             // Fifty of these characters take 100 bytes and must still be accepted, which shows
             // that the limit counts characters and not bytes.
             std::string s;
             for (int i = 0; i < 50; ++i) s += "\xc3\xa9";
             return s;
         }(),
         1},
    };
    for (const Case& c : cases) EXPECT_EQ(rename(c.division, c.name), c.code) << c.name;
    // The accepted name is the last one sent for division 3. Division 9 was not renamed and keeps
    // the name from the sample world.
    EXPECT_EQ(nameOf(3), std::string(50, 'b'));
    EXPECT_EQ(nameOf(9), "Border Guard");
}

TEST_F(DivisionOperationsTest, PurchaseChecksPricesThenFundsThenAddsADivision) {
    // The catalog's price for division 6 is not the server's: -4 with its table.
    auto [code, reply] = buy(6, 500, 0);
    ASSERT_EQ(code, -4);
    const RT::Object* h = reply.getValue(RT::KeyObject<RT::nByte>('h'));
    ASSERT_TRUE(h && h->getType() == RT::TypeCode::HASHTABLE);
    const RT::Hashtable* six = nullptr;
    const RT::Hashtable& prices = *h->elements<RT::Hashtable>();
    // The rows are searched by the division number under key 1, so the test does not depend on
    // their order in the reply.
    for (unsigned i = 0; i < prices.size(); ++i) {
        const RT::Hashtable* entry =
            prices[i].getType() == RT::TypeCode::HASHTABLE ? prices[i].elements<RT::Hashtable>() : nullptr;
        if (entry && intAt(*entry, 1) == 6) six = entry;
    }
    ASSERT_NE(six, nullptr);
    // The server wants 800 silver and 20 lodestones where the client offered 500 and none. The
    // purchase below repeats the request with these numbers.
    EXPECT_EQ(intAt(*six, 2), 800);
    EXPECT_EQ(intAt(*six, 3), 20);
    // The same request for division 7 is refused with -1 here and with -2 at the end. Only after
    // division 6 is bought does it get as far as the check of the funds.
    EXPECT_EQ(buy(7, 1500, 0).first, -1);  // not the next division
    ASSERT_EQ(buy(6, 800, 20).first, 1);
    const RT::Hashtable after = stats();
    // The sample player's 1200 silver less 800 leaves 400, and 45 lodestones less 20 leave 25. The
    // earlier refusals must have cost nothing.
    EXPECT_EQ(intAt(after, 10), 400);
    EXPECT_EQ(intAt(after, 9), 25);
    ASSERT_NE(tableAt(after, 13), nullptr);
    EXPECT_EQ(tableAt(after, 13)->size(), 6u);
    // The new division gets the id 16, which differs from its number 6 in the shop. Its first slot
    // exists and is empty.
    EXPECT_EQ(slotOf(16, 1), 0);
    // Division 7 costs 1500 silver: 1100 missing.
    auto [silverCode, silverReply] = buy(7, 1500, 0);
    EXPECT_EQ(silverCode, -2);
    // Key 'k' carries the missing silver: 1500 less the 400 left over from the purchase.
    EXPECT_EQ(RT::ValueObject<int>(silverReply.getValue(RT::KeyObject<RT::nByte>('k'))).getDataCopy(), 1100);
}

}  // namespace
