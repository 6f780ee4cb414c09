// The development server's division update (32), in-process on loopback with
// the sample world: its refusals and what the stat reply shows after it.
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
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace {

using devservertest::OtherPlayer;

const RT::Hashtable* tableAt(const RT::Hashtable& t, int key) {
    const RT::Object* v = t.getValue(RT::KeyObject<int>(key));
    return v && v->getType() == RT::TypeCode::HASHTABLE && v->getDimensions() == 0 ? v->elements<RT::Hashtable>()
                                                                                     : nullptr;
}
int intAt(const RT::Hashtable& t, int key) {
    const RT::Object* v = t.getValue(RT::KeyObject<int>(key));
    return v && v->getType() == RT::TypeCode::INTEGER && v->getDimensions() == 0 ? *v->elements<int>() : -999;
}

class DivisionOperationsTest : public ::testing::Test {
protected:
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
        player_ = std::make_unique<OtherPlayer>(server_->port(), [this] {
            clock_.advance(0.005);
            server_->pollFor(1);
        });
        ASSERT_TRUE(player_->logIn("marshal@example.com", "secret"));
    }
    void TearDown() override {
        player_.reset();
        if (server_) server_->stop();
        engine::platform::setClock(nullptr);
    }
    int update(int division, const std::map<int, int>& slots) {
        RT::Hashtable table;
        for (const auto& [slot, id] : slots) table.put(RT::KeyObject<int>(slot), RT::ValueObject<int>(id));
        RT::Hashtable p;
        p.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<int>(division));
        p.put(RT::KeyObject<RT::nByte>(102), RT::ValueObject<RT::Hashtable>(table));
        const auto answer = player_->call(static_cast<RT::nByte>(OpCode::DivisionUpdateBrigades), p);
        return answer ? answer->returnCode : -999;
    }
    // The brigade in that slot of the division as the stat reply shows it; -1 none.
    int slotOf(int division, int slot) {
        const auto answer = player_->call(OpCode::RetrieveStat, RT::Hashtable());
        const RT::Object* v = answer ? answer->parameters.getValue(RT::KeyObject<RT::nByte>('f')) : nullptr;
        if (!v || v->getType() != RT::TypeCode::HASHTABLE) return -1;
        const RT::Hashtable* divisions = tableAt(*v->elements<RT::Hashtable>(), 13);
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
    const Case cases[] = {
        {99, {{1, 203}}, "not held"},
        {9, {{1, 203}}, "on a contract"},
        {12, {{1, 203}}, "in a match"},
        {15, {{1, 999}}, "brigade not held"},
        {15, {{1, 204}}, "brigade of a division on a contract"},
        {15, {{5, 203}}, "no such slot"},
    };
    for (const Case& c : cases) EXPECT_EQ(update(c.division, c.slots), -1) << c.why;
    EXPECT_EQ(slotOf(15, 1), 0);
}

TEST_F(DivisionOperationsTest, StoredSlotsShowInTheStats) {
    ASSERT_EQ(update(15, {{1, 203}, {2, 0}, {3, -1}, {4, -1}}), 1);
    EXPECT_EQ(slotOf(15, 1), 203);
    EXPECT_EQ(slotOf(15, 2), 0);
    EXPECT_EQ(slotOf(15, 3), -1);  // left as it was: absent
    ASSERT_EQ(update(15, {{1, 0}}), 1);
    EXPECT_EQ(slotOf(15, 1), 0);
}

}  // namespace
