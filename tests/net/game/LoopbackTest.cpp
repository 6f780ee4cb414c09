// ServerLib over the realtime peer against the development server, both in
// this process on 127.0.0.1 and both on the harness's manual clock: every
// frame moves the clock by 1/60 s, runs the client's update and one server
// pass. Every loop is bounded in frames.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "ServerLibTestSupport.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"

namespace servertest {
namespace {

constexpr int kMaxFrames = 60 * 60;  // a minute of engine time

// Passes requests to the game's operations, and can rewrite the request id
// of one code's answers (an answer for a request the client does not know).
class RewritingHandler : public devserver::OperationHandler {
public:
    // Keeps a reference, so the wrapped handler has to outlive this one.
    explicit RewritingHandler(devserver::OperationHandler& inner) : inner_(inner) {}
    // No operation code equals -1, so answers pass unchanged until a test sets a code here.
    int rewriteCode = -1;

    bool handle(int peerId, RT::nByte code, const RT::Hashtable& parameters,
                devserver::OperationReply& reply) override {
        // A dropped request has no answer to rewrite, so the refusal is passed on as it is.
        if (!inner_.handle(peerId, code, parameters, reply)) return false;
        if (code == rewriteCode)
            devserver::putInt(reply.parameters, 90, devserver::intParameter(reply.parameters, 90) + 1000);
        return true;
    }

private:
    devserver::OperationHandler& inner_;
};

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        java_.defineCipher();
        devserver::GameServerOptions options;
        options.db = ":memory:";
        // The server has to log its requests, or the test that looks for secrets in the log would
        // have nothing to search.
        options.log = true;
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        handler_ = std::make_unique<RewritingHandler>(service_.operations());
        devserver::DevServerOptions transport;
        // Port 0 lets the system pick a free port. The real number is known after start(), which
        // is why the client's address is set later.
        transport.port = 0;
        server_ = std::make_unique<devserver::DevServer>(*handler_, transport);
        ASSERT_TRUE(server_->start());
        lib_ = ServerLib::createOverPeer();
        ASSERT_TRUE(lib_->replaceServerAddress(2, "127.0.0.1:" + std::to_string(server_->port())));
        // The address was replaced for server type 2, so that type must be selected for the client
        // to reach this server.
        settings().setServerType(2);
        recorder_ = new Recorder();
    }

    // Runs even when SetUp stopped half way, hence the null checks. The client goes first, while
    // the recorder it calls back still exists, and the purge at the end keeps the stored user id
    // and key from reaching the next test.
    void TearDown() override {
        lib_.reset();
        if (server_) server_->stop();
        if (recorder_) recorder_->release();
        SettingsManager::purgeSharedInstance();
    }

    // The client runs before the server, so a request can be sent and handled within one frame,
    // but its answer is read in the next frame at the earliest. The tests that count operations
    // frame by frame depend on this order.
    void frame(double seconds = 1.0 / 60) {
        harness_.clock().advance(seconds);
        lib_->update();
        server_->poll();
    }

    // Frames until done() holds; false when the bounds ran out first.
    bool until(const std::function<bool()>& done, int maxFrames = kMaxFrames, double step = 1.0 / 60) {
        // The bound counts frames and not seconds: 200 frames with a step of 0.25 cover 50 seconds
        // of engine time.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            frame(step);
        }
        // Checks once more because the last frame may have met the condition.
        return done();
    }
    // Counts deliveries since the list was last cleared, so a test that waits twice passes the
    // running total.
    bool delivered(std::size_t n) {
        return until([&] { return recorder_->deliveries.size() >= n; });
    }

    // Clears the list at the end, so a test's own answers start at index 0.
    void registerAndLogIn() {
        lib_->callRegisterOperationWithCommanderName("", "player@example.com", "secret", recorder_,
                                                     recorder_->callback());
        ASSERT_TRUE(delivered(1));
        ASSERT_EQ(recorder_->deliveries[0].returnCode, 1);
        lib_->callLoginOperation("player@example.com", "secret", recorder_, recorder_->callback());
        ASSERT_TRUE(delivered(2));
        ASSERT_EQ(recorder_->deliveries[1].returnCode, 1);
        recorder_->deliveries.clear();
    }

    SettingsManager& settings() { return *SettingsManager::sharedInstance(); }
    ServerLib& lib() { return *lib_; }
    Recorder& recorder() { return *recorder_; }
    devserver::DevServer& server() { return *server_; }
    devserver::GameService& service() { return service_; }
    RewritingHandler& handler() { return *handler_; }
    engine::testing::Harness& harness() { return harness_; }

private:
    // Members are destroyed in reverse order, so the server goes before the handler it refers to,
    // and the handler before the service whose operations it wraps.
    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    devserver::GameService service_;
    std::unique_ptr<RewritingHandler> handler_;
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<ServerLib> lib_;
    Recorder* recorder_ = nullptr;
};

TEST_F(LoopbackTest, RegisterLogInAndUseTheSession) {
    registerAndLogIn();
    const std::string userId = settings().ZKNUserId();
    EXPECT_FALSE(userId.empty());
    EXPECT_EQ(settings().ZKNSessionKey().size(), 48u);
    EXPECT_TRUE(lib().isZKNLoggedIn());

    lib().callTutorialSetNationCommanderNameAndTutorialState(0, "Marshal", &recorder(), recorder().callback());
    lib().callMatchGet(5, &recorder(), recorder().callback());  // nothing to say yet: 1 and the id
    ASSERT_TRUE(delivered(2));
    EXPECT_EQ(recorder().deliveries[0].returnCode, 1);
    // The answer carries no name, so the change is read from the server's own account store.
    EXPECT_EQ(service().accounts().commanderName(userId), "Marshal");
    EXPECT_EQ(recorder().deliveries[1].returnCode, 1);
    EXPECT_TRUE(recorder().deliveries[1].hadParameters);
    EXPECT_EQ(intParam(recorder().deliveries[1].parameters, 90), recorder().deliveries[1].requestId);

    // Neither side's log shows a secret.
    EXPECT_TRUE(harness().logContains("operation 5 request"));
    // The log is known to hold the login request at this point, so a missing secret does not come
    // from an empty log.
    for (const std::string& secret : {std::string("secret"), settings().ZKNSessionKey()})
        EXPECT_FALSE(harness().logContains(secret)) << secret;
}

TEST_F(LoopbackTest, WrongSessionKeyIsRefusedAndClearsTheSession) {
    registerAndLogIn();
    // Changes the client's copy alone. The user id stays valid, so the refusal is due to the key.
    settings().setZKNSessionKey("not-the-key");
    lib().callRetrieveStat(&recorder(), recorder().callback());
    ASSERT_TRUE(delivered(1));
    EXPECT_EQ(recorder().deliveries[0].returnCode, -100);
    EXPECT_EQ(recorder().deliveries[0].storedSessionKey, "");
    EXPECT_EQ(recorder().deliveries[0].storedUserId, "");
    EXPECT_FALSE(lib().isZKNLoggedIn());
}

TEST_F(LoopbackTest, WrongPasswordAndPasswordChange) {
    registerAndLogIn();
    lib().callChangePassword("secret", "better", &recorder(), recorder().callback());
    ASSERT_TRUE(delivered(1));
    EXPECT_EQ(recorder().deliveries[0].returnCode, 1);
    lib().callLoginOperation("player@example.com", "secret", &recorder(), recorder().callback());
    lib().callRetrievePassword("player@example.com", &recorder(), recorder().callback());
    ASSERT_TRUE(delivered(3));
    EXPECT_EQ(recorder().deliveries[1].returnCode, -1);
    EXPECT_EQ(recorder().deliveries[2].returnCode, 1);
    EXPECT_TRUE(lib().isZKNLoggedIn());  // a failed login keeps the session it had
}

TEST_F(LoopbackTest, OneRequestLeavesPerFrame) {
    registerAndLogIn();
    // Registration and login are already counted, so the checks compare with this baseline instead
    // of fixed numbers.
    const int before = server().stats().operations;
    lib().callMatchGet(1, &recorder(), recorder().callback());
    lib().callMatchGet(2, &recorder(), recorder().callback());
    lib().callMatchGet(3, &recorder(), recorder().callback());
    // Stops in the frame in which the first request arrives, so the single frames after it can be
    // matched with one request apiece.
    ASSERT_TRUE(until([&] { return server().stats().operations > before; }));
    EXPECT_EQ(server().stats().operations, before + 1);
    frame();
    EXPECT_EQ(server().stats().operations, before + 2);
    frame();
    EXPECT_EQ(server().stats().operations, before + 3);
    ASSERT_TRUE(delivered(3));
    // Ids rise by one per call, so the first and third differ by 2.
    EXPECT_EQ(recorder().deliveries[0].requestId + 2, recorder().deliveries[2].requestId);
}

TEST_F(LoopbackTest, PatchRequestHoldsTheQueueUntilItsAnswer) {
    registerAndLogIn();
    const int before = server().stats().operations;
    lib().callPatchBrigadeRanks(&recorder(), recorder().callback());
    lib().callRetrieveStat(&recorder(), recorder().callback());
    ASSERT_TRUE(until([&] { return server().stats().operations > before; }));
    // Without the hold the stat request would leave in this frame; the
    // patch answer only arrives in it, after the sending step.
    frame();
    EXPECT_EQ(server().stats().operations, before + 1);
    EXPECT_EQ(recorder().deliveries.size(), 1u);
    ASSERT_TRUE(delivered(2));
    EXPECT_EQ(recorder().deliveries[0].operationCode, 27);
    EXPECT_EQ(recorder().deliveries[1].operationCode, 14);
    EXPECT_EQ(recorder().deliveries[1].returnCode, 1);
}

TEST_F(LoopbackTest, ATimeOutLiftsThePatchHold) {
    registerAndLogIn();
    service().operations().drop(40);
    const int before = server().stats().operations;
    lib().callPatchBrigadeList(&recorder(), recorder().callback());
    // Lets ten seconds pass (40 frames of 0.25 s) before the second request is made, so the patch
    // request runs out well ahead of it.
    until([] { return false; }, 40, 0.25);  // ten seconds
    lib().callRetrieveStat(&recorder(), recorder().callback());
    ASSERT_TRUE(until([&] { return !recorder().deliveries.empty(); }, 400, 0.25));
    EXPECT_EQ(recorder().deliveries[0].operationCode, 40);
    EXPECT_EQ(recorder().deliveries[0].returnCode, -101);
    // A dropped request still counts as an operation, so the one counted here is the patch
    // request.
    EXPECT_EQ(server().stats().operations, before + 1);  // the stat request waited all along
    ASSERT_TRUE(delivered(2));
    EXPECT_EQ(recorder().deliveries[1].operationCode, 14);
    EXPECT_EQ(recorder().deliveries[1].returnCode, 1);
}

TEST_F(LoopbackTest, DroppedRequestTimesOutAfterThirtySeconds) {
    registerAndLogIn();
    service().operations().drop(50);
    const double start = harness().clock().wallSeconds();
    lib().callMatchGet(9, &recorder(), recorder().callback());
    ASSERT_TRUE(until([&] { return !recorder().deliveries.empty(); }, 200, 0.25));
    const double waited = harness().clock().wallSeconds() - start;
    EXPECT_EQ(recorder().deliveries[0].returnCode, -101);
    EXPECT_FALSE(recorder().deliveries[0].hadParameters);
    // Time moves in steps of 0.25 s, so the time-out is noticed on a frame boundary and not at
    // exactly 30 s; the window leaves room for that. Thirty seconds take about 120 of the 200
    // frames allowed.
    EXPECT_GE(waited, 29.0);
    EXPECT_LE(waited, 30.5);
    EXPECT_EQ(lib().getPendingCount(), 0);
}

TEST_F(LoopbackTest, DisconnectsWhenIdleAndReconnectsForTheNextRequest) {
    registerAndLogIn();
    ASSERT_TRUE(until([&] { return server().sessionCount() == 0; }, 120));
    // Read after the idle disconnect, so the next request has to open exactly one more session.
    const int opened = server().stats().sessionsOpened;
    lib().callMatchGet(1, &recorder(), recorder().callback());
    ASSERT_TRUE(delivered(1));
    EXPECT_EQ(recorder().deliveries[0].returnCode, 1);
    EXPECT_EQ(server().stats().sessionsOpened, opened + 1);
    EXPECT_TRUE(until([&] { return server().sessionCount() == 0; }, 120));
}

TEST_F(LoopbackTest, AnswerForAnUnknownRequestIdIsIgnored) {
    registerAndLogIn();
    handler().rewriteCode = 59;
    lib().callMatchGetStatus(3, &recorder(), recorder().callback());
    // Reading this after the call is fine, because the server handles requests in poll(), which
    // runs as part of a frame.
    const int before = server().stats().operations;
    ASSERT_TRUE(until([&] { return server().stats().operations > before; }));
    // Half a second of frames gives the rewritten answer time to arrive and be ignored.
    until([] { return false; }, 30);
    EXPECT_TRUE(recorder().deliveries.empty());
    EXPECT_EQ(lib().getPendingCount(), 1);
    EXPECT_EQ(lib().getLastReturnCode(), 1);  // from the login, untouched since

    // The ignored answer did not settle the request, so it ends with a time-out like one that was
    // not answered at all.
    ASSERT_TRUE(until([&] { return !recorder().deliveries.empty(); }, 200, 0.25));
    EXPECT_EQ(recorder().deliveries[0].returnCode, -101);
}

}  // namespace
}  // namespace servertest
