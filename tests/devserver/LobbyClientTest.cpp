// The lobby as the game's client sees it: ServerLib on the harness's manual
// clock for the player and the second-player connection for Rival, both
// against the development server with the sample world in this process, one
// server pass per frame.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "OtherPlayer.h"
#include "ServerLibTestSupport.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"

namespace devservertest {
namespace {

using servertest::Recorder;

// A limit in frames, not in real time: 3600 frames of 1/60 s are one minute on the harness clock.
constexpr int kMaxFrames = 60 * 60;

class LobbyClientTest : public ::testing::Test {
protected:
    // Brings the parts up in the order they need each other: the port is known only once the
    // server has started, and the address for server type 2 is replaced before that type is
    // selected. Registering and logging in then run through the same recorder as the tests.
    void SetUp() override {
        java_.defineCipher();
        devserver::GameServerOptions options;
        options.db = ":memory:";
        options.world = DEVSERVER_WORLD_DIR;
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        server_ = std::make_unique<devserver::DevServer>(service_.operations(), devserver::DevServerOptions{});
        ASSERT_TRUE(server_->start());
        lib_ = ServerLib::createOverPeer();
        ASSERT_TRUE(lib_->replaceServerAddress(2, "127.0.0.1:" + std::to_string(server_->port())));
        SettingsManager::sharedInstance()->setServerType(2);
        recorder_ = new Recorder();

        lib_->callRegisterOperationWithCommanderName("Marshal", "player@example.com", "secret", recorder_,
                                                     recorder_->callback());
        ASSERT_EQ(answer(), 1);
        lib_->callLoginOperation("player@example.com", "secret", recorder_, recorder_->callback());
        ASSERT_EQ(answer(), 1);
        // Rival's waits run the fixture's whole frame, so the server answers and the player's
        // connection stays serviced meanwhile.
        rival_ = std::make_unique<OtherPlayer>(server_->port(), [this] { frame(); });
        ASSERT_TRUE(rival_->logIn("rival@example.com", "rivalpass"));
    }

    // Both clients go before the server stops, and the recorder is released after the library that
    // was handed it. The null checks count because googletest runs this even when SetUp ended
    // early on a failed assertion.
    void TearDown() override {
        rival_.reset();
        lib_.reset();
        if (server_) server_->stop();
        if (recorder_) recorder_->release();
        SettingsManager::purgeSharedInstance();
    }

    void frame() {
        harness_.clock().advance(1.0 / 60);
        lib_->update();
        server_->poll();
    }
    // The return code of the next answer to the player, or 0 when none came.
    int answer() {
        // Waits for the number of deliveries to grow by one, so an earlier answer is not taken for
        // the new one: with two recorded, it waits for the third. Call it once after each request.
        const std::size_t want = recorder_->deliveries.size() + 1;
        for (int i = 0; i < kMaxFrames && recorder_->deliveries.size() < want; ++i) frame();
        return recorder_->deliveries.size() < want ? 0 : recorder_->deliveries.back().returnCode;
    }
    // Needs at least one delivery, and refers to the latest, so read what you need before the next
    // request is answered.
    const RT::Hashtable& lastParameters() { return recorder_->deliveries.back().parameters; }
    // The player's list entry with that request id, as the last list answer holds it.
    const RT::Hashtable* listEntry(int requestId) {
        const RT::Object* list = lastParameters().getValue(RT::KeyObject<RT::nByte>('f'));
        if (!list || list->getType() != RT::TypeCode::HASHTABLE) return nullptr;
        const RT::Hashtable& entries = *list->elements<RT::Hashtable>();
        for (unsigned i = 0; i < entries.size(); ++i) {
            const RT::Hashtable* e = entries[i].elements<RT::Hashtable>();
            // A request that became a match carries the match id under key 3 and its request id
            // under key 11; an entry without key 11 has the request id under key 3.
            if (e && (intOf(*e, 11) != 0 ? intOf(*e, 11) : intOf(*e, 3)) == requestId) return e;
        }
        return nullptr;
    }

    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<ServerLib> lib_;
    Recorder* recorder_ = nullptr;
    std::unique_ptr<OtherPlayer> rival_;
};

TEST_F(LobbyClientTest, ThePlayerChallengesRivalWhoAcceptsAndBothOpenTheMatch) {
    lib_->callMatchMakingRequest("Rival", 7, 0, recorder_, recorder_->callback());
    ASSERT_EQ(answer(), 1);
    const int request = rival_->requestIdOf("Marshal", 2);
    ASSERT_NE(request, 0);
    ASSERT_EQ(rival_->accept(request, 3), 1);

    lib_->callMatchMakingGameListRefresh(0, recorder_, recorder_->callback());
    ASSERT_EQ(answer(), 1);
    const RT::Hashtable* entry = listEntry(request);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(intOf(*entry, 1), 3);
    EXPECT_EQ(stringOf(*entry, 2), "Rival");
    const int matchId = intOf(*entry, 3);

    lib_->callMatchGet(matchId, recorder_, recorder_->callback());
    ASSERT_EQ(answer(), 1);
    const RT::Object* table = lastParameters().getValue(RT::KeyObject<RT::nByte>(103));
    ASSERT_TRUE(table && table->getType() == RT::TypeCode::HASHTABLE);
    // The opened match must agree with the list entry: the same id, and under key 10 the status 3
    // that the list holds under key 1.
    EXPECT_EQ(intOf(*table->elements<RT::Hashtable>(), 8), matchId);
    EXPECT_EQ(intOf(*table->elements<RT::Hashtable>(), 21), 1);
    EXPECT_EQ(intOf(*table->elements<RT::Hashtable>(), 10), 3);
}

TEST_F(LobbyClientTest, ARandomChallengeWaitsForRival) {
    lib_->callMatchMakingRequest("", 3, 0, recorder_, recorder_->callback());
    ASSERT_EQ(answer(), 1);
    lib_->callMatchMakingGameListRefresh(0, recorder_, recorder_->callback());
    ASSERT_EQ(answer(), 1);
    // The default of -1 keeps a missing count apart from a count of zero, which the test expects
    // further down.
    EXPECT_EQ(RT::readValue<int>(lastParameters(), RT::KeyObject<RT::nByte>('h'), -1), 1);

    ASSERT_EQ(rival_->challenge("", 7), 1);
    lib_->callMatchMakingGameListRefresh(0, recorder_, recorder_->callback());
    ASSERT_EQ(answer(), 1);
    EXPECT_EQ(RT::readValue<int>(lastParameters(), RT::KeyObject<RT::nByte>('h'), -1), 0);
    // Rival completed the pair, so its side has status 4 while the player, who waited, has 3. Both
    // sides share one request id, which is how the player's entry is found.
    const int request = rival_->requestIdOf("Marshal", 4);
    ASSERT_NE(request, 0);
    const RT::Hashtable* entry = listEntry(request);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(intOf(*entry, 1), 3);
}

}  // namespace
}  // namespace devservertest
