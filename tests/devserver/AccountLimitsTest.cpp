// The development server keeps accounts apart, in-process on loopback with a
// manual clock: a user id has one spelling, and wrong passwords, at login or
// at a password change, hold back further guesses for a growing while.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OtherPlayer.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "devserver/ops/LoginThrottle.h"
#include "engine/Platform.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace {

using devservertest::OtherPlayer;
using Throttle = devserver::LoginThrottle;

RT::Hashtable texts(std::initializer_list<std::pair<int, std::string>> entries) {
    RT::Hashtable t;
    for (const auto& [key, value] : entries)
        t.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)), RT::ValueObject<RT::JString>(RT::JString(value)));
    return t;
}

class AccountLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::platform::setClock(&clock_);
        engine::platform::setLogSink(
            [this](engine::platform::LogLevel, std::string_view, std::string_view text) { log_.emplace_back(text); });
        devserver::GameServerOptions options;
        options.db = ":memory:";
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        ASSERT_EQ(service_.accounts().registerWithEmail("pilot@example.com", "right-pass", "Pilot"), 1);
        ASSERT_EQ(service_.accounts().registerWithEmail("other@example.com", "other-pass", "Other"), 1);
        server_ = std::make_unique<devserver::DevServer>(service_.operations(), devserver::DevServerOptions{});
        ASSERT_TRUE(server_->start());
        service_.operations().setAddressOf([this](int peerId) { return server_->peerAddress(peerId); });
        // The clock moves only when the test says: a back-off lasts exactly as long as it is stepped.
        client_ = std::make_unique<OtherPlayer>(server_->port(), [this] { server_->pollFor(1); });
    }
    void TearDown() override {
        client_.reset();
        if (server_) server_->stop();
        engine::platform::setLogSink({});
        engine::platform::setClock(nullptr);
    }
    int login(const std::string& email, const std::string& password) {
        const auto a = client_->call(OpCode::LoginOperation, texts({{100, email}, {101, password}}));
        return a ? a->returnCode : -999;
    }
    int changePassword(const std::string& userId, const std::string& current, const std::string& replacement) {
        const auto a =
            client_->call(OpCode::ChangePassword, texts({{101, userId}, {102, current}, {103, replacement}}));
        return a ? a->returnCode : -999;
    }
    int heldBackLines(const std::string& about) const {
        int n = 0;
        for (const std::string& line : log_)
            if (line.find("held back") != std::string::npos && line.find(about) != std::string::npos) ++n;
        return n;
    }
    bool logHas(const std::string& text) const {
        for (const std::string& line : log_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::string pilotId() { return std::to_string(service_.accounts().userIdOfEmail("pilot@example.com")); }

    engine::platform::ManualClock clock_;
    std::vector<std::string> log_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<OtherPlayer> client_;
};

TEST_F(AccountLimitsTest, AUserIdHasOneSpelling) {
    ASSERT_TRUE(client_->logIn("pilot@example.com", "right-pass"));
    const std::string id = client_->userId();
    ASSERT_EQ(id, pilotId());
    const auto stat = [&] {
        const auto a = client_->call(OpCode::RetrieveStat);
        return a ? a->returnCode : -999;
    };
    for (const std::string& spelling : {"0" + id, "00" + id, "+" + id, " " + id, id + " ", id + ".0"}) {
        SCOPED_TRACE("\"" + spelling + "\"");
        client_->spellUserIdAs(spelling);
        EXPECT_EQ(stat(), -100);
        EXPECT_EQ(changePassword(spelling, "right-pass", "new-pass"), -1);
    }
    client_->spellUserIdAs(id);
    EXPECT_EQ(stat(), 1);
    EXPECT_EQ(login("pilot@example.com", "right-pass"), 1);  // the password is unchanged
    EXPECT_EQ(devserver::AccountStore::parseUserId("2147483647"), 2147483647);
    EXPECT_EQ(devserver::AccountStore::parseUserId("2147483648"), 0);
    EXPECT_EQ(devserver::AccountStore::parseUserId("0"), 0);
}

TEST_F(AccountLimitsTest, WrongLoginsHoldBackTheAccountForAGrowingWhile) {
    // A few wrong ones cost nothing: the right password goes straight through.
    for (int i = 1; i < Throttle::kFreeAccountFailures; ++i) EXPECT_EQ(login("pilot@example.com", "guess"), -1);
    EXPECT_EQ(login("pilot@example.com", "right-pass"), 1);
    EXPECT_EQ(heldBackLines("account"), 0);

    // Then one more: held back a second, the right password answered as a failure meanwhile.
    for (int i = 0; i < Throttle::kFreeAccountFailures; ++i) EXPECT_EQ(login("PILOT@example.com", "guess"), -1);
    EXPECT_EQ(login("pilot@example.com", "right-pass"), -1);
    EXPECT_EQ(login("pilot@example.com", "guess"), -1);
    EXPECT_EQ(heldBackLines("account " + pilotId()), 1);     // once, not per refused attempt
    EXPECT_EQ(login("other@example.com", "other-pass"), 1);  // another account is not held back
    clock_.advance(Throttle::kFirstBackOffSeconds - 0.25);
    EXPECT_EQ(login("pilot@example.com", "right-pass"), -1);
    clock_.advance(0.25);
    // A wrong one after the back-off doubles it.
    EXPECT_EQ(login("pilot@example.com", "guess"), -1);
    EXPECT_EQ(heldBackLines("account " + pilotId()), 2);
    clock_.advance(2 * Throttle::kFirstBackOffSeconds - 0.25);
    EXPECT_EQ(login("pilot@example.com", "right-pass"), -1);
    clock_.advance(0.25);
    EXPECT_EQ(login("pilot@example.com", "right-pass"), 1);
    // The success cleared the count.
    EXPECT_EQ(login("pilot@example.com", "guess"), -1);
    EXPECT_EQ(login("pilot@example.com", "right-pass"), 1);
    EXPECT_FALSE(logHas("guess"));
    EXPECT_FALSE(logHas("right-pass"));
}

TEST_F(AccountLimitsTest, APasswordChangeIsAGuessCountedWithTheLogins) {
    const std::string id = pilotId();
    for (int i = 1; i < Throttle::kFreeAccountFailures; ++i) EXPECT_EQ(login("pilot@example.com", "guess"), -1);
    EXPECT_EQ(changePassword(id, "guess", "new-pass"), -1);
    EXPECT_EQ(changePassword(id, "right-pass", "new-pass"), -1);  // held back
    EXPECT_EQ(changePassword(id, "right-pass", ""), -1);          // not even the new password is looked at
    clock_.advance(Throttle::kFirstBackOffSeconds);
    // A refused new password tried no guess and cleared nothing.
    EXPECT_EQ(changePassword(id, "right-pass", ""), -8);
    EXPECT_EQ(changePassword(id, "right-pass", "new-pass"), 1);
    EXPECT_EQ(login("pilot@example.com", "new-pass"), 1);
}

TEST_F(AccountLimitsTest, GuessesAcrossAccountsHoldBackTheAddress) {
    for (int i = 0; i < Throttle::kFreeAddressFailures; ++i)
        EXPECT_EQ(login("nobody" + std::to_string(i) + "@example.com", "guess"), -1);
    EXPECT_EQ(heldBackLines("address 127.0.0.1"), 1);
    EXPECT_EQ(login("pilot@example.com", "right-pass"), -1);
    clock_.advance(Throttle::kFirstBackOffSeconds);
    EXPECT_EQ(login("pilot@example.com", "right-pass"), 1);
    // A quiet spell forgets the address's count.
    clock_.advance(Throttle::kForgetAfterSeconds + 1);
    EXPECT_EQ(login("nobody@example.com", "guess"), -1);
    EXPECT_EQ(login("pilot@example.com", "right-pass"), 1);
}

}  // namespace
