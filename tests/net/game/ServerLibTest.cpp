/*
 * Drives ServerLib frame by frame against a fake connection and checks what is sent, what the
 * callback receives and when the connection opens and closes. A call function queues a request and
 * opens a record for it. A frame connects if there is work, sends at most one queued request and
 * then takes in the answers; overdue records end with return code -101. The tests put answers into
 * the fake, move the clock and read the recorder. Neither an answer nor a time-out has an effect
 * until another frame is run.
 */
#include <gtest/gtest.h>

#include <set>

#include "ServerLibTestSupport.h"

namespace servertest {
namespace {

// The request id travels as an ordinary parameter. An answer is matched to its record by this id,
// not by its operation code.
int sentId(const RT::OperationRequest& r) { return intParam(r.getParameters(), ServerLib::kKeyRequestId); }

TEST_F(ServerLibTest, RequestQueuedWhileDisconnectedLeavesOnceConnected) {
    settings().setServerType(2);
    lib().callMatchGet(7, &recorder(), recorder().callback());

    frames(1);  // connects, sends nothing
    EXPECT_EQ(fake().connects, 1);
    // The server type set above chose this address.
    EXPECT_EQ(fake().lastAddress, lib().serverAddress(2));
    EXPECT_EQ(fake().lastApplicationId, "VOSK_CLIENT_ANDROID");
    EXPECT_TRUE(fake().sent.empty());

    frames(1);
    ASSERT_EQ(fake().sent.size(), 1u);
    EXPECT_EQ(fake().sent[0].getOperationCode(), 50);
    // Sending takes the request out of the queue but leaves its record open: queued falls to 0
    // while pending stays 1 until an answer or a time-out.
    EXPECT_EQ(lib().queuedRequestCount(), 0u);
    EXPECT_EQ(lib().getPendingCount(), 1);
}

TEST_F(ServerLibTest, NoRequestLeavesBeforeTheInitAnswer) {
    lib().callMatchGet(7, &recorder(), recorder().callback());
    // Setting the state by hand skips the connect step. State 2 must be treated as a connection
    // under way: nothing is sent, and no second connect is started. State 3 is the one in which
    // requests may leave.
    fake().state = 2;  // connected, init not yet answered
    frames(3);
    EXPECT_TRUE(fake().sent.empty());
    EXPECT_EQ(fake().connects, 0);
    fake().state = 3;
    frames(1);
    EXPECT_EQ(fake().sent.size(), 1u);
}

TEST_F(ServerLibTest, ThreeQueuedRequestsLeaveInThreeFramesInOrder) {
    // Starts out connected, so the first frame below already sends instead of connecting.
    connectNow();
    lib().callMatchGet(1, &recorder(), recorder().callback());
    lib().callMatchResign(2, &recorder(), recorder().callback());
    lib().callMatchCollectReward(3, &recorder(), recorder().callback());
    for (unsigned frame = 1; frame <= 3; ++frame) {
        frames(1);
        // One request a frame, no more: after frame 2 two have left and the third is still queued.
        // The ASSERT also protects the indexed reads below.
        ASSERT_EQ(fake().sent.size(), frame);
    }
    EXPECT_EQ(fake().sent[0].getOperationCode(), 50);
    EXPECT_EQ(fake().sent[1].getOperationCode(), 51);
    EXPECT_EQ(fake().sent[2].getOperationCode(), 56);
    // Ids count up from 1 in the order of the calls, so the third call has id 3.
    EXPECT_EQ(sentId(fake().sent[0]), 1);
    EXPECT_EQ(sentId(fake().sent[2]), 3);
}

TEST_F(ServerLibTest, CredentialsAreReadAnewForEveryRequest) {
    connectNow();
    lib().callRetrieveStat(&recorder(), recorder().callback());
    frames(1);
    // The session is stored between two calls of the same function. The first request was built
    // before it and the second after it, so a set of credentials kept from the first call would
    // show up here.
    storeSession("42", "key-one");
    lib().callRetrieveStat(&recorder(), recorder().callback());
    frames(1);
    ASSERT_EQ(fake().sent.size(), 2u);
    EXPECT_EQ(stringParam(fake().sent[0].getParameters(), 101), "");
    EXPECT_EQ(stringParam(fake().sent[0].getParameters(), 100), "");
    EXPECT_EQ(stringParam(fake().sent[1].getParameters(), 101), "42");
    EXPECT_EQ(stringParam(fake().sent[1].getParameters(), 100), "key-one");
}

TEST_F(ServerLibTest, RefusedRequestIsDroppedAndTimesOut) {
    connectNow();
    fake().refusesRequests = true;
    lib().callMatchGet(1, &recorder(), recorder().callback());
    frames(3);
    // The fake records the attempt although it refuses it. Three frames and a single attempt show
    // that a refused request is not tried again.
    EXPECT_EQ(fake().sent.size(), 1u);
    EXPECT_EQ(lib().queuedRequestCount(), 0u);
    // The caller isn't told of the refusal at once. The record stays open, and the callback hears
    // of it as an ordinary time-out.
    harness().clock().advance(30);
    frames(1);
    ASSERT_EQ(recorder().deliveries.size(), 1u);
    EXPECT_EQ(recorder().deliveries[0].returnCode, -101);
}

// --- the catalog-patch hold

TEST_F(ServerLibTest, PatchRequestHoldsEverythingUntilItsAnswer) {
    connectNow();
    // The patch request is queued first, so it goes out first and the hold catches the request
    // behind it.
    lib().callPatchBrigadeRanks(&recorder(), recorder().callback());
    lib().callRetrieveStat(&recorder(), recorder().callback());
    frames(1);
    ASSERT_EQ(fake().sent.size(), 1u);
    EXPECT_TRUE(lib().isAwaitingPatchResponse());
    // The hold doesn't wear off with the number of frames; it takes an answer or a time-out to end
    // it.
    frames(10);
    EXPECT_EQ(fake().sent.size(), 1u);

    fake().answerLast(1);
    frames(1);  // the answer arrives after this frame's send step
    EXPECT_FALSE(lib().isAwaitingPatchResponse());
    EXPECT_EQ(fake().sent.size(), 1u);
    // The hold was lifted after the send step of the last frame, so the waiting request needs one
    // more frame.
    frames(1);
    ASSERT_EQ(fake().sent.size(), 2u);
    EXPECT_EQ(fake().sent[1].getOperationCode(), 14);
}

TEST_F(ServerLibTest, PatchRequestsAreSentOneAfterAnother) {
    connectNow();
    // Answers each request while it is being sent, so every hold can be lifted without the test
    // stepping in between.
    fake().onSend = [&](const RT::OperationRequest&) { fake().answerLast(1); };
    lib().callPatchUnitList(&recorder(), recorder().callback());
    lib().callPatchAbilityList(&recorder(), recorder().callback());
    lib().callPatchMedalList(&recorder(), recorder().callback());
    // Two frames for each of the three requests. Without the answers the first hold would keep the
    // other two in the queue.
    frames(6);
    ASSERT_EQ(fake().sent.size(), 3u);
    ASSERT_EQ(recorder().deliveries.size(), 3u);
    // Code 72 was queued last and is delivered last, so the order is kept.
    EXPECT_EQ(recorder().deliveries[2].operationCode, 72);
}

TEST_F(ServerLibTest, AnyTimeOutLiftsThePatchHold) {
    connectNow();
    lib().callPatchIapList(&recorder(), recorder().callback());  // never answered
    frames(1);
    // The patch request starts at second 0 and this one at second 20. At second 30 only the first
    // is due; the second is then 10 seconds old and can still be sent.
    harness().clock().advance(20);
    lib().callRetrieveStat(&recorder(), recorder().callback());
    frames(5);
    EXPECT_EQ(fake().sent.size(), 1u);

    harness().clock().advance(10);
    frames(1);  // the patch request times out
    ASSERT_EQ(recorder().deliveries.size(), 1u);
    EXPECT_EQ(recorder().deliveries[0].operationCode, 28);
    EXPECT_EQ(recorder().deliveries[0].returnCode, -101);
    EXPECT_FALSE(lib().isAwaitingPatchResponse());
    // As with an answer, the held request leaves one frame after the hold is lifted.
    frames(1);
    ASSERT_EQ(fake().sent.size(), 2u);
    EXPECT_EQ(fake().sent[1].getOperationCode(), 14);
}

// --- the 30-second time-out

TEST_F(ServerLibTest, UnansweredRequestTimesOutAfterThirtySeconds) {
    recorder().observe({"RetrieveStatStart", "RetrieveStatEnd", "RetrieveStatTimeout"});
    // Sets a fixed start, so that the limit can be tested from both sides: at 1029.99 the request
    // is 29.99 seconds old and still open, at 1030.0 it is exactly 30 and ends. The limit itself
    // counts as overdue.
    harness().clock().setWallSeconds(1000.0);
    connectNow();
    lib().callRetrieveStat(&recorder(), recorder().callback());
    frames(1);
    harness().clock().setWallSeconds(1029.99);
    frames(1);
    EXPECT_TRUE(recorder().deliveries.empty());
    harness().clock().setWallSeconds(1030.0);
    frames(1);
    ASSERT_EQ(recorder().deliveries.size(), 1u);
    EXPECT_EQ(recorder().deliveries[0].returnCode, -101);
    // An answer to this operation would bring parameters, but a time-out has no table to hand
    // over.
    EXPECT_FALSE(recorder().deliveries[0].hadParameters);
    EXPECT_EQ(lib().getPendingCount(), 0);
    // The end notification is missing although it is observed: a time-out posts its own name
    // instead.
    EXPECT_EQ(recorder().notifications, (std::vector<std::string>{"RetrieveStatStart", "RetrieveStatTimeout"}));

    // A late answer finds no record.
    fake().answerLast(1);
    frames(1);
    EXPECT_EQ(recorder().deliveries.size(), 1u);
    // Neither the -101 of the time-out nor the 1 of the late answer is kept as the last return
    // code.
    EXPECT_EQ(lib().getLastReturnCode(), 0);
}

TEST_F(ServerLibTest, TimedOutQueuedRequestIsNeverSent) {
    settings().setServerType(9);  // no address: never connects
    recorder().observe({"MatchChatGetStart", "MatchChatGetEndOrTimeOut", "MatchmakingGameListTimeout"});
    lib().callMatchChatGet(4, 2, &recorder(), recorder().callback());
    lib().callMatchMakingGameListRefresh(0, &recorder(), recorder().callback());
    // A request may have no target. Its record is opened and timed out like the others, but there
    // is nobody to call.
    lib().callPushRegisterDevice("push", nullptr, nullptr);
    frames(2);
    EXPECT_EQ(fake().connects, 0);
    harness().clock().advance(30);
    frames(1);
    EXPECT_EQ(lib().queuedRequestCount(), 0u);
    EXPECT_EQ(lib().getPendingCount(), 0);
    ASSERT_EQ(recorder().deliveries.size(), 2u);  // the push registration had no target
    for (const auto& d : recorder().deliveries) {
        EXPECT_EQ(d.returnCode, -101);
        EXPECT_FALSE(d.hadParameters);
    }
    // The recorder lists only the names it observes. The start of the game list refresh is not
    // among them, so just its time-out appears.
    EXPECT_EQ(recorder().notifications, (std::vector<std::string>{"MatchChatGetStart", "MatchChatGetEndOrTimeOut",
                                                                  "MatchmakingGameListTimeout"}));
    // Now a connection would be possible, yet nothing goes out: the time-out removed the requests
    // from the queue as well as their records.
    settings().setServerType(2);
    frames(3);
    EXPECT_TRUE(fake().sent.empty());
}

TEST_F(ServerLibTest, CallbackMayQueueDuringTheTimeOutWalk) {
    // The connection never becomes ready, so both requests stay queued until they time out.
    fake().completesConnect = false;
    lib().callMatchGet(1, &recorder(), recorder().callback());
    lib().callMatchGet(2, &recorder(), recorder().callback());
    // Each callback adds a new record while ServerLib is still going through the overdue ones, so
    // that walk must cope with records being added.
    recorder().then = [&](SentOperation* op) {
        // The condition stops the chain: requests 1 and 2 each queue one more, and these get ids
        // above 2, so they would queue nothing further.
        if (op->requestId <= 2) lib().callMatchGet(10 + op->requestId, &recorder(), recorder().callback());
    };
    frames(1);
    harness().clock().advance(30);
    frames(1);
    ASSERT_EQ(recorder().deliveries.size(), 2u);
    // The new records start at the current time, so the walk must neither end them in this frame
    // nor lose them.
    EXPECT_EQ(lib().getPendingCount(), 2);  // the two new ones, not yet due
    EXPECT_EQ(lib().queuedRequestCount(), 2u);
}

// --- answers

TEST_F(ServerLibTest, AnswerGroupsDecideWhatTheCallbackSees) {
    recorder().observe({"RetrieveStatEnd", "MatchmakingGameListEnd", "MatchChatGetEndOrTimeOut"});
    connectNow();
    RT::Hashtable reply;
    // The same table goes into every answer below, so what the callback sees depends on the
    // operation and not on the reply.
    reply.put(key('f'), intValue(77));

    lib().callRetrieveStat(&recorder(), recorder().callback());  // parameters
    frames(1);
    fake().answerLast(1, reply);
    lib().callMatchChat(3, "hi", &recorder(), recorder().callback());  // code only
    // This frame sends the chat request and then takes in the answer to the previous one. The
    // steps below overlap in the same way, and the last frame only collects.
    frames(1);
    fake().answerLast(2, reply);
    // A target and a callback are given, but code 60 has no answer group, so the callback is not
    // run and only the record is closed.
    lib().callPushRegisterDevice("id", &recorder(), recorder().callback());  // none
    frames(1);
    fake().answerLast(1, reply);
    lib().callMatchChatGet(3, 0, &recorder(), recorder().callback());
    frames(1);
    fake().answerLast(1, reply);
    frames(1);

    ASSERT_EQ(recorder().deliveries.size(), 3u);
    EXPECT_TRUE(recorder().deliveries[0].hadParameters);
    EXPECT_EQ(intParam(recorder().deliveries[0].parameters, 'f'), 77);
    EXPECT_EQ(recorder().deliveries[1].operationCode, 52);
    EXPECT_EQ(recorder().deliveries[1].returnCode, 2);
    EXPECT_FALSE(recorder().deliveries[1].hadParameters);
    EXPECT_EQ(recorder().deliveries[2].operationCode, 53);
    EXPECT_EQ(lib().getPendingCount(), 0);  // the push registration's record is gone too
    // The game list's end name is observed but no such request is made, so it must not appear.
    EXPECT_EQ(recorder().notifications, (std::vector<std::string>{"RetrieveStatEnd", "MatchChatGetEndOrTimeOut"}));
}

TEST_F(ServerLibTest, EveryCodeFallsInItsAnswerGroup) {
    const std::set<int> parameters{14, 16, 19, 23, 24, 25, 26, 27, 28, 30, 34, 38, 40, 41, 44, 46,
                                   48, 50, 51, 53, 54, 55, 56, 57, 58, 59, 61, 63, 64, 65, 68, 69,
                                   72, 73, 74, 77, 78, 79, 81, 82, 87, 88, 89, 90, 92, 93};
    const std::set<int> codeOnly{1,  7,  8,  10, 11, 12, 13, 15, 29, 31, 32, 35, 37, 42, 43,
                                 45, 47, 49, 52, 62, 67, 75, 76, 80, 83, 84, 85, 86, 91, 94};
    connectNow();
    // Every reply carries a parameter, so a delivery without a table means that ServerLib held it
    // back.
    fake().onSend = [&](const RT::OperationRequest&) {
        RT::Hashtable reply;
        reply.put(key('f'), intValue(1));
        fake().answerLast(1, reply);
    };
    for (int code = 0; code <= 255; ++code) {
        SCOPED_TRACE(code);
        recorder().deliveries.clear();
        RT::Hashtable table;
        // callOperation takes the code itself, so codes that have no call function of their own
        // can be tested too.
        lib().callOperation(table, static_cast<unsigned char>(code), &recorder(), recorder().callback());
        frames(2);
        // The record must close even where no callback runs. A patch code's hold must be gone as
        // well, or the next code in the loop would not be sent.
        EXPECT_EQ(lib().getPendingCount(), 0);
        if (parameters.count(code)) {
            ASSERT_EQ(recorder().deliveries.size(), 1u);
            EXPECT_TRUE(recorder().deliveries[0].hadParameters);
        } else if (codeOnly.count(code) || code == 5) {
            ASSERT_EQ(recorder().deliveries.size(), 1u);
            // Login behaves like a code-only answer here: ServerLib reads the table for itself and
            // doesn't pass it on.
            EXPECT_FALSE(recorder().deliveries[0].hadParameters);
        } else {
            EXPECT_TRUE(recorder().deliveries.empty());
        }
        EXPECT_EQ(ServerLib::isPatchingOperationCode(code),
                  std::set<int>({27, 28, 40, 41, 54, 61, 64, 65, 72, 81, 92}).count(code) == 1);
    }
}

TEST_F(ServerLibTest, LoginAnswerStoresTheSessionBeforeTheCallback) {
    connectNow();
    lib().callLoginOperation("a@b.c", "pw", &recorder(), recorder().callback());
    frames(1);
    RT::Hashtable reply;
    // In a login answer 102 is the session key and 103 the user id.
    reply.put(key(102), stringValue("the-session"));
    reply.put(key(103), stringValue("17"));
    fake().answerLast(1, reply);
    frames(1);
    ASSERT_EQ(recorder().deliveries.size(), 1u);
    EXPECT_FALSE(recorder().deliveries[0].hadParameters);
    // The delivery notes what the settings held while the callback ran. It must already see the
    // new session, since a callback may start requests that need it.
    EXPECT_EQ(recorder().deliveries[0].storedSessionKey, "the-session");
    EXPECT_EQ(recorder().deliveries[0].storedUserId, "17");
    EXPECT_TRUE(lib().isZKNLoggedIn());
}

TEST_F(ServerLibTest, LoginAnswerWithoutSessionOrWithAFailureCode) {
    storeSession("5", "old");
    connectNow();
    lib().callLoginOperation("a@b.c", "pw", &recorder(), recorder().callback());
    frames(1);
    // The return code decides whether the answer's table is used. With -1 the session stored
    // before the login stays as it was.
    fake().answerLast(-1, RT::Hashtable());
    frames(1);
    EXPECT_EQ(settings().ZKNSessionKey(), "old");  // a refused login stores nothing

    lib().callLoginFacebookOperation(&recorder(), recorder().callback());
    ASSERT_TRUE(sendNext());
    RT::Hashtable reply;
    // Key 102 is left out entirely and 103 has an int in place of a string. The return code still
    // says success, so both stored values are overwritten and the old session doesn't survive.
    reply.put(key(103), intValue(17));  // the wrong type reads as empty
    fake().answerLast(1, reply);
    frames(1);
    ASSERT_EQ(recorder().deliveries.size(), 2u);
    EXPECT_EQ(recorder().deliveries[1].storedSessionKey, "");
    EXPECT_EQ(recorder().deliveries[1].storedUserId, "");
}

TEST_F(ServerLibTest, SessionRefusedClearsTheStoredSessionFirst) {
    storeSession("42", "stale");
    settings().setZKNEmail("a@b.c");
    connectNow();
    lib().callRetrieveStat(&recorder(), recorder().callback());
    frames(1);
    // -100 is the return code for a refused session. ServerLib clears the session key and user id
    // before the callback runs, so the callback already finds the user logged out; the e-mail
    // address stays.
    fake().answerLast(-100);
    frames(1);
    ASSERT_EQ(recorder().deliveries.size(), 1u);
    EXPECT_EQ(recorder().deliveries[0].returnCode, -100);
    EXPECT_EQ(recorder().deliveries[0].storedSessionKey, "");
    EXPECT_EQ(recorder().deliveries[0].storedUserId, "");
    EXPECT_EQ(settings().ZKNEmail(), "a@b.c");
    // Unlike the -101 of a time-out, which no server sent, this code is kept as the last return
    // code.
    EXPECT_EQ(lib().getLastReturnCode(), -100);
}

TEST_F(ServerLibTest, SessionRefusedWithoutSessionLeavesSettingsAlone) {
    settings().setZKNUserId("42");  // a user id alone is no session
    connectNow();
    lib().callMatchGet(1, &recorder(), recorder().callback());
    frames(1);
    fake().answerLast(-100);
    frames(1);
    // The callback still gets its answer; only the clearing of the settings depends on a stored
    // session.
    ASSERT_EQ(recorder().deliveries.size(), 1u);
    EXPECT_EQ(settings().ZKNUserId(), "42");
}

TEST_F(ServerLibTest, AnswerForAnUnknownRequestIsIgnored) {
    connectNow();
    lib().callPatchBrigadeRanks(&recorder(), recorder().callback());
    frames(1);
    // Two answers that fit no record: one names id 999, which was never given out, and the next
    // carries no id at all.
    fake().answer(27, 1, 999);
    RT::OperationResponse noId(27, 1);
    fake().inbox.push_back(noId);
    frames(1);
    EXPECT_TRUE(recorder().deliveries.empty());
    // Both answers have patch code 27, yet the hold stays. An answer has to match an open record
    // to lift it, otherwise a stray one could release the queue too early.
    EXPECT_TRUE(lib().isAwaitingPatchResponse());
    EXPECT_EQ(lib().getLastReturnCode(), 0);
    EXPECT_EQ(lib().getPendingCount(), 1);
}

TEST_F(ServerLibTest, AnswerUnderAnotherCodeIsTakenAsTheRequests) {
    connectNow();
    lib().callPatchUnitList(&recorder(), recorder().callback());
    frames(1);
    // The request's own code decides how the answer is handled. Request 1 is a patch of code 41,
    // so the callback gets the parameters and the hold ends although the answer says 60.
    fake().answer(60, 1, 1);  // would be "no callback" under its own code
    frames(1);
    ASSERT_EQ(recorder().deliveries.size(), 1u);
    EXPECT_TRUE(recorder().deliveries[0].hadParameters);
    EXPECT_FALSE(lib().isAwaitingPatchResponse());
    EXPECT_TRUE(harness().logContains("answer to request 1 has operation 60"));
}

TEST_F(ServerLibTest, TargetIsRetainedUntilItsCallbackHasRun) {
    connectNow();
    const unsigned before = recorder().referenceCount();
    lib().callMatchGet(1, &recorder(), recorder().callback());
    // The record takes its reference when the call is made, before anything is sent, so the target
    // can't go away while the request is open.
    EXPECT_EQ(recorder().referenceCount(), before + 1);
    unsigned during = 0;
    SentOperation* seen = nullptr;
    recorder().then = [&](SentOperation* op) {
        during = recorder().referenceCount();
        seen = op;
        // ServerLib gives up its own reference to the record after the callback. Without this
        // retain, the reads through seen below would touch a freed object.
        op->retain();  // a callback that keeps the record
    };
    frames(1);
    fake().answerLast(1);
    frames(1);
    // The count is the same during the callback as before it: the target is let go together with
    // the record, not before the call.
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(recorder().referenceCount(), before + 1);  // the kept record still holds it
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->parameters, nullptr);  // no answer table outlives the callback
    // This is the last reference to the record, so releasing it also releases the target and the
    // count returns to its first value.
    seen->release();
    EXPECT_EQ(recorder().referenceCount(), before);
}

// --- the connection follows the work

TEST_F(ServerLibTest, DisconnectsInTheFrameOfTheLastAnswerAndReconnects) {
    lib().callMatchGet(1, &recorder(), recorder().callback());
    // One frame to connect and one to send.
    frames(2);
    ASSERT_EQ(fake().sent.size(), 1u);
    EXPECT_EQ(fake().disconnects, 0);

    fake().answerLast(1);
    // Having no open requests is not enough to disconnect: the count of incoming commands must be
    // 0 too. Here the answer is delivered, but the connection stays up for one more frame.
    fake().incomingReliable = 1;  // the peer still holds commands: stay
    frames(1);
    EXPECT_EQ(fake().disconnects, 0);
    fake().incomingReliable = 0;
    frames(1);
    EXPECT_EQ(fake().disconnects, 1);

    lib().callMatchGet(2, &recorder(), recorder().callback());
    // New work alone brings the connection back; the test doesn't ask for it.
    frames(1);
    EXPECT_EQ(fake().connects, 2);
    frames(1);
    ASSERT_EQ(fake().sent.size(), 2u);
    fake().answerLast(1);
    frames(1);
    // Nothing is left to wait for this time, so the answer and the disconnect share a frame.
    EXPECT_EQ(fake().disconnects, 2);  // in the same frame as the answer
    EXPECT_EQ(recorder().deliveries.size(), 2u);
}

TEST_F(ServerLibTest, StatusCodesAreKeptButTheDisconnect) {
    // 1040 replaces 1024, but 1025, the disconnect, doesn't replace 1040. The status that came
    // before the disconnect can therefore still be read afterwards.
    fake().statusToReport = {1024, 1040, 1025};
    frames(1);
    EXPECT_EQ(lib().getLastStatusCode(), 1040);
}

TEST_F(ServerLibTest, LogoutClearsOnlyTheSession) {
    // User id and session key are stored together and make isZKNLoggedIn true. Logout clears both,
    // while the e-mail address is a separate setting and stays.
    storeSession("42", "key");
    settings().setZKNEmail("a@b.c");
    EXPECT_TRUE(lib().isZKNLoggedIn());
    lib().callLogoutZKN();
    EXPECT_FALSE(lib().isZKNLoggedIn());
    EXPECT_EQ(settings().ZKNUserId(), "");
    EXPECT_EQ(settings().ZKNEmail(), "a@b.c");
    EXPECT_TRUE(fake().sent.empty());
}

TEST_F(ServerLibTest, ServerAddressCanBeReplacedPerType) {
    // Kept for the end of the test, which checks that replacing an address doesn't destroy the
    // built-in one.
    const std::string builtIn = lib().serverAddress(2);
    EXPECT_FALSE(builtIn.empty());
    // The ports are fixed: 443 for the live server, 5056 for the test servers.
    EXPECT_EQ(lib().serverAddress(3), "game.marrowlight.com:443");
    EXPECT_EQ(lib().serverAddress(2), "test1.marrowlight.com:5056");
    EXPECT_EQ(lib().serverAddress(1), "test2.marrowlight.com:5056");
    EXPECT_EQ(lib().serverAddress(0), "");

    EXPECT_TRUE(lib().replaceServerAddress(2, "127.0.0.1:4000"));
    // Type 4 is refused, and the attempt must not create an entry for it either.
    EXPECT_FALSE(lib().replaceServerAddress(4, "127.0.0.1:4000"));
    EXPECT_EQ(lib().serverAddress(4), "");
    settings().setServerType(2);
    lib().callMatchGet(1, &recorder(), recorder().callback());
    frames(1);
    // The replacement is used when connecting, not just reported by serverAddress.
    EXPECT_EQ(fake().lastAddress, "127.0.0.1:4000");
    // After this call type 2 gives its built-in address again.
    EXPECT_TRUE(lib().replaceServerAddress(2, ""));
    EXPECT_EQ(lib().serverAddress(2), builtIn);
}

TEST_F(ServerLibTest, SecretsNeverReachTheLog) {
    // Each secret has its own text, so a failure names the one that got into the log.
    settings().setFBAccessToken("fb-token-secret");
    storeSession("42", "session-secret");
    connectNow();
    lib().callLoginOperation("a@b.c", "password-secret", &recorder(), recorder().callback());
    lib().callChangePassword("old-secret", "new-secret", &recorder(), recorder().callback());
    lib().callRetrieveStat(&recorder(), recorder().callback());
    lib().callLoginFacebookOperation(&recorder(), recorder().callback());
    fake().onSend = [&](const RT::OperationRequest& r) {
        RT::Hashtable reply;
        // The login answers return a session key, so the log has to mask it in answers as well as
        // in requests.
        if (r.getOperationCode() == 5) {
            reply.put(key(102), stringValue("session-secret"));
            reply.put(key(103), stringValue("42"));
        }
        fake().answerLast(1, reply);
    };
    frames(10);
    // All four requests were sent and answered, so their texts have had the chance to reach the
    // log.
    EXPECT_EQ(recorder().deliveries.size(), 4u);

    // A login answered under another code is still masked as a login answer.
    fake().onSend = nullptr;
    lib().callLoginOperation("a@b.c", "password-secret", &recorder(), recorder().callback());
    ASSERT_TRUE(sendNext());
    RT::Hashtable reply;
    reply.put(key(102), stringValue("session-secret"));
    reply.put(key(103), stringValue("42"));
    // The answer claims code 6, for which key 102 is not secret. The mask must therefore follow
    // the code of the matched request, 5, or the session key would be logged in full.
    fake().answer(6, 1, intParam(fake().sent.back().getParameters(), ServerLib::kKeyRequestId), reply);
    frames(1);
    EXPECT_EQ(recorder().deliveries.size(), 5u);

    // Proves that requests and answers are logged at all. With an empty log, the search for
    // secrets below would pass without showing anything.
    EXPECT_TRUE(harness().logContains("operation 5 request"));
    EXPECT_TRUE(harness().logContains("operation 5 answer 1"));
    for (const char* secret : {"fb-token-secret", "session-secret", "password-secret", "old-secret", "new-secret"})
        EXPECT_FALSE(harness().logContains(secret)) << secret;
}

}  // namespace
}  // namespace servertest
