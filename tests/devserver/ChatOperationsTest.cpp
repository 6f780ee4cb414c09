// The development server's match chat (52, 53, 62) and resignation (51),
// in-process on loopback with the sample world and two accounts.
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
#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace {

using devservertest::OtherPlayer;

RT::Hashtable params(int matchId, std::optional<int> held = {}, RT::nByte heldKey = 104) {
    RT::Hashtable p;
    p.put(RT::KeyObject<RT::nByte>(102), RT::ValueObject<int>(matchId));
    if (held) p.put(RT::KeyObject<RT::nByte>(heldKey), RT::ValueObject<int>(*held));
    return p;
}
int intParam(const RT::Hashtable& p, RT::nByte key) {
    return RT::readValue<int>(p, RT::KeyObject<RT::nByte>(key), -999);
}

class ChatOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::platform::setClock(&clock_);
        devserver::GameServerOptions options;
        options.db = ":memory:";
        options.world = DEVSERVER_WORLD_DIR;
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        ASSERT_EQ(service_.accounts().registerWithEmail("marshal@example.com", "secret", "Marshal"), 1);
        ASSERT_EQ(service_.accounts().registerWithEmail("warden@example.com", "secret", "Warden"), 1);
        server_ = std::make_unique<devserver::DevServer>(service_.operations(), devserver::DevServerOptions{});
        ASSERT_TRUE(server_->start());
        const auto pump = [this] {
            clock_.advance(0.005);
            server_->pollFor(1);
        };
        writer_ = std::make_unique<OtherPlayer>(server_->port(), pump);
        reader_ = std::make_unique<OtherPlayer>(server_->port(), pump);
        ASSERT_TRUE(writer_->logIn("marshal@example.com", "secret"));
        ASSERT_TRUE(reader_->logIn("warden@example.com", "secret"));
    }
    void TearDown() override {
        writer_.reset();
        reader_.reset();
        if (server_) server_->stop();
        engine::platform::setClock(nullptr);
    }
    static int code(const std::optional<OtherPlayer::Answer>& a) { return a ? a->returnCode : -999; }
    std::optional<OtherPlayer::Answer> say(OtherPlayer& who, int matchId, const std::string& text) {
        RT::Hashtable p = params(matchId);
        p.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::JString>(RT::JString(text)));
        return who.call(static_cast<RT::nByte>(OpCode::MatchChat), p);
    }
    std::optional<OtherPlayer::Answer> get(OtherPlayer& who, int matchId, int held) {
        return who.call(static_cast<RT::nByte>(OpCode::MatchChatGet), params(matchId, held));
    }

    engine::platform::ManualClock clock_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<OtherPlayer> writer_;
    std::unique_ptr<OtherPlayer> reader_;
};

TEST_F(ChatOperationsTest, AnUnknownMatchIsAnsweredNotFound) {
    EXPECT_EQ(code(say(*writer_, 4040, "hello")), -2);
    EXPECT_EQ(code(get(*writer_, 4040, 0)), -2);
    EXPECT_EQ(code(writer_->call(static_cast<RT::nByte>(OpCode::MatchChatRead), params(4040, 0, 103))), -2);
    EXPECT_EQ(code(writer_->call(static_cast<RT::nByte>(OpCode::MatchResign), params(4040))), -2);
}

TEST_F(ChatOperationsTest, AMessageReachesTheOtherCopyUnreadUntilMarkedRead) {
    ASSERT_EQ(code(get(*reader_, 77, 0)), 1);  // both accounts hold match 77
    ASSERT_EQ(code(say(*writer_, 77, "Good hunting")), 1);
    clock_.advance(5);

    const auto fetched = get(*reader_, 77, 1);  // the file's message 1 is held
    ASSERT_EQ(code(fetched), 1);
    EXPECT_EQ(intParam(fetched->parameters, 105), 1);
    const RT::Object* list = fetched->parameters.getValue(RT::KeyObject<RT::nByte>(103));
    ASSERT_NE(list, nullptr);
    const RT::Hashtable& messages = *list->elements<RT::Hashtable>();
    ASSERT_EQ(messages.size(), 1u);
    const RT::Hashtable message = RT::readValue<RT::Hashtable>(messages, RT::KeyObject<int>(2));
    const RT::JString text = RT::readValue<RT::JString>(message, RT::KeyObject<int>(3));
    EXPECT_EQ(RT::toUTF8(text.cstr(), text.length()), "Good hunting");
    EXPECT_GE(RT::readValue<int>(message, RT::KeyObject<int>(4), -1), 5);
    EXPECT_EQ(intParam(get(*writer_, 77, 2)->parameters, 105), 0);  // not unread for its writer

    ASSERT_EQ(code(reader_->call(static_cast<RT::nByte>(OpCode::MatchChatRead), params(77, 2, 103))), 1);
    EXPECT_EQ(intParam(get(*reader_, 77, 2)->parameters, 105), 0);

    const auto resigned = reader_->call(static_cast<RT::nByte>(OpCode::MatchResign), params(77));
    ASSERT_EQ(code(resigned), 1);
    EXPECT_EQ(intParam(resigned->parameters, 103), 0);
    const auto status = reader_->call(static_cast<RT::nByte>(OpCode::MatchGetStatus), params(77));
    ASSERT_EQ(code(status), 1);
    const RT::Hashtable table = RT::readValue<RT::Hashtable>(status->parameters, RT::KeyObject<RT::nByte>(103));
    EXPECT_EQ(RT::readValue<int>(table, RT::KeyObject<int>(1), -1), 7);
}

}  // namespace
