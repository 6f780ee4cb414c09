// The scripted game server installed into ServerLib's game instance, as the
// tests of the screens use it.
#include <gtest/gtest.h>

#include "ServerLibTestSupport.h"
#include "net/game/testing/ScriptedConnection.h"

namespace servertest {
namespace {

// Runs the real ServerLib instance against the scripted server. Time stands under the test's
// control: a frame passes when frames() is called, and seconds pass when the harness clock is
// advanced.
class ScriptedConnectionTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so the harness and the Java
    // backend already exist when the scripted connection is installed.
    ScriptedConnectionTest() : server_(ScriptedConnection::install()) {
        java_.defineCipher();
        recorder_ = new Recorder();
    }
    // The instance goes first, because its open records may still hold the recorder as their
    // target. After that the fixture gives up its own reference. Purging the settings keeps a
    // stored server type from reaching the next test.
    ~ScriptedConnectionTest() override {
        ServerLib::purgeInstance();
        recorder_->release();
        SettingsManager::purgeSharedInstance();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) ServerLib::getInstance()->update();
    }

    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    ScriptedConnection& server_;
    Recorder* recorder_ = nullptr;
};

TEST_F(ScriptedConnectionTest, AnswersACallFunctionOnALaterFrame) {
    RT::Hashtable match;
    match.put(key(103), stringValue("the match"));
    server_.answer(OpCode::MatchGet, 2, match);

    ServerLib::getInstance()->callMatchGet(31, recorder_, recorder_->callback());
    frames(1);  // connects
    EXPECT_TRUE(server_.sent().empty());
    frames(1);  // sends; the answer is not back within the same frame
    ASSERT_EQ(server_.sent().size(), 1u);
    // Key 102 carries the match id that was passed to the call function.
    EXPECT_EQ(intParam(server_.sent()[0].getParameters(), 102), 31);
    EXPECT_TRUE(recorder_->deliveries.empty());
    EXPECT_EQ(server_.waitingAnswers(), 1u);

    frames(1);
    ASSERT_EQ(recorder_->deliveries.size(), 1u);
    const Recorder::Delivery& d = recorder_->deliveries[0];
    EXPECT_EQ(d.operationCode, OpCode::MatchGet);
    EXPECT_EQ(d.requestId, 1);
    EXPECT_EQ(d.returnCode, 2);
    ASSERT_TRUE(d.hadParameters);
    EXPECT_EQ(stringParam(d.parameters, 103), "the match");
    EXPECT_EQ(ServerLib::getInstance()->getPendingCount(), 0);
}

TEST_F(ScriptedConnectionTest, RespondersDelaysAndUnscriptedCodes) {
    // With a delay of 3, frame 1 connects, frames 2 to 4 send one request each, and the answer to
    // the request of frame 2 arrives in frame 5.
    server_.setAnswerDelay(3);
    // Answers from the request: the chat messages held come back as the unread count.
    server_.answerWith(OpCode::MatchChatGet, [](const RT::OperationRequest& r) {
        RT::Hashtable reply;
        reply.put(key(103), intValue(intParam(r.getParameters(), 104) + 1));
        return std::optional<ScriptedConnection::Reply>({1, reply});
    });
    // Returning nullopt leaves the request unanswered. It counts as sent and stays open until it
    // times out, just like the resign request, which has no script.
    server_.answerWith(OpCode::MatchChat, [](const RT::OperationRequest&) { return std::nullopt; });

    ServerLib* lib = ServerLib::getInstance();
    lib->callMatchChatGet(31, 4, recorder_, recorder_->callback());
    lib->callMatchChat(31, "hello", recorder_, recorder_->callback());
    lib->callMatchResign(31, recorder_, recorder_->callback());  // no script
    frames(4);                                                   // connect, then one request a frame
    ASSERT_EQ(server_.sent().size(), 3u);
    EXPECT_TRUE(recorder_->deliveries.empty());
    frames(1);  // three frames after the first was sent
    ASSERT_EQ(recorder_->deliveries.size(), 1u);
    // The responder adds 1 to the 4 messages named in the request, which shows that it really saw
    // the request's parameters.
    EXPECT_EQ(intParam(recorder_->deliveries[0].parameters, 103), 5);

    // Both open requests are due now and end in the same frame.
    harness_.clock().advance(30);
    frames(1);
    ASSERT_EQ(recorder_->deliveries.size(), 3u);
    EXPECT_EQ(recorder_->deliveries[1].returnCode, ServerLib::kTimeoutReturnCode);
    EXPECT_EQ(recorder_->deliveries[2].returnCode, ServerLib::kTimeoutReturnCode);
    // A request that has timed out is not sent a second time.
    EXPECT_EQ(server_.sentCount(OpCode::MatchChat), 1u);
}

TEST_F(ScriptedConnectionTest, PurgingDropsTheInstanceItsRecordsAndItsAddresses) {
    ServerLib* lib = ServerLib::getInstance();
    // Read before the replacement, so that it can be compared with the address of the new instance
    // at the end.
    const std::string builtIn = lib->serverAddress(2);
    ASSERT_TRUE(lib->replaceServerAddress(2, "127.0.0.1:4000"));
    SettingsManager::sharedInstance()->setServerType(2);
    const unsigned before = recorder_->referenceCount();
    lib->callMatchGet(1, recorder_, recorder_->callback());
    // One frame connects but sends nothing yet, so the record is still open when the instance is
    // purged.
    frames(1);
    EXPECT_EQ(server_.lastAddress(), "127.0.0.1:4000");
    EXPECT_EQ(recorder_->referenceCount(), before + 1);

    ServerLib::purgeInstance();
    EXPECT_EQ(recorder_->referenceCount(), before);  // the record let its target go, uncalled
    EXPECT_TRUE(recorder_->deliveries.empty());
    // getInstance builds a new instance here; the replaced address belonged to the old one and is
    // gone with it.
    EXPECT_EQ(ServerLib::getInstance()->serverAddress(2), builtIn);
    EXPECT_EQ(ServerLib::getInstance()->getPendingCount(), 0);
}

}  // namespace
}  // namespace servertest
