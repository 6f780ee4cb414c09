// The development server's sample player: its file format, and the account
// requests of a session start answered on loopback (server and client in
// this process, on the harness's manual clock) and read by the profile.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/SettingsManager.h"
#include "app/testing/FakeJavaBackend.h"
#include "LocalGameServer.h"
#include "devserver/ops/MatchOperations.h"
#include "devserver/world/WorldPlayer.h"
#include "engine/testing/Harness.h"
#include "net/game/OperationTable.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "net/realtime/KeyObject.h"
#include "profile/PlayerProfile.h"

namespace {

// Parses player files from text, then signs in and sends account requests from a ServerLib to a
// local server in the same process. Nothing moves by itself: waitFor() advances the manual clock,
// updates the client and polls the server until enough answers are in. An Answers object copies
// them down in order of arrival, and store() hands them to a PlayerProfile, whose fields are then
// compared with the world file. signIn() has to come first, since it supplies the account and
// takes the first two places in the list.
TEST(WorldPlayerFile, FaultsNameTheirLine) {
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"tutorial 3\n", "line 1: the player line comes first"},
        {"player\nplayer\n", "line 2: one player line"},
        {"player\ntutorial x\n", "line 2: one tutorial line"},
        {"player\nreply\n", "line 2: a reply names its operation"},
        {"player\nreply A\nend\nreply A\nend\n", "line 4: a second reply A"},
        {"player\nreply A\nx 5 i 1\nend\n", "line 3: a reply's own keys are one letter"},
        {"player\nreply A\nx f h\nn z i 1\nend\nend\n", "line 4: a field is"},
        {"player\nreply A\nx f i 1\ny f i 2\nend\n", "line 4: a key appears twice"},
        {"player\nreply A\nx f q 1\nend\n", "line 3: unknown type"},
        {"player\nreply A\nx f h\n", "the file ends before an end"},
        {"player\nstray\n", "line 2: expected tutorial or reply"},
        {"player\nbattletutorial 1\n", "line 2: battletutorial takes a tutorial number"},
        {"player\nbattletutorial 1 131\nbattletutorial 1 132\n", "line 3: battletutorial takes"},
        {"player\nbattletutorial 2 132 nomap\n", "line 2: battletutorial ends with skipmap"},
    };
    // A new WorldPlayer for each row, so nothing parsed from one text can cause or hide a fault in
    // the next.
    for (const auto& c : cases) {
        WorldPlayer p;
        std::string error;
        EXPECT_FALSE(WorldPlayer::parse(c.text, p, &error)) << c.text;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }

    WorldPlayer p;
    std::string error;
    // A field line is a label, a key, a type and its value. Type h opens a nested table with its
    // own end, and indentation does not matter. The doubled backslash puts a backslash and an n in
    // the file, which the parser turns into a line break, as the commander name below shows.
    ASSERT_TRUE(WorldPlayer::parse(
        "# a player\nplayer\ntutorial 200\nbattletutorial 2 132 skipmap\nreply RetrieveStat\n  count g i 3\n  stats f h\n"
        "    who 18 me\n    name 1 s A\\nB\n  end\nend\n",
        p, &error))
        << error;
    EXPECT_EQ(p.tutorialState(), 200);
    EXPECT_EQ(p.battleTutorial(1), nullptr);
    ASSERT_NE(p.battleTutorial(2), nullptr);
    EXPECT_EQ(p.battleTutorial(2)->matchId, 132);
    EXPECT_TRUE(p.battleTutorial(2)->skipMap);
    RT::Hashtable reply;
    // False tells the caller that the file has no block for this operation.
    EXPECT_FALSE(p.reply("GetContracts", 42, reply));
    // The 42 passed here takes the place of "me" under key 18, so one file can serve different
    // accounts; the profile reads it back as the player id.
    ASSERT_TRUE(p.reply("RetrieveStat", 42, reply));
    PlayerProfile profile;
    ASSERT_TRUE(profile.storeDataFromRetrieveStat(1, &reply));
    EXPECT_EQ(profile.getPlayerID(), 42);
    EXPECT_EQ(profile.getCommanderName(), "A\nB");
}

// Writes down every answer.
class Answers : public engine::Ref {
public:
    struct Answer {
        int operationCode = 0;
        int returnCode = 0;
        // Keeps "no table came" apart from "an empty table came"; store() passes null to the
        // parser in the first case.
        bool hasParameters = false;
        RT::Hashtable parameters;
    };
    std::vector<Answer> answers;

    // The cast is right only while this callback is given to ServerLib requests, which hand over a
    // SentOperation. The parameters are copied because the operation itself is not retained here.
    void onAnswer(engine::Ref* object) {
        auto* op = static_cast<SentOperation*>(object);
        answers.push_back({op->operationCode, op->returnCode, op->parameters != nullptr,
                           op->parameters ? *op->parameters : RT::Hashtable()});
    }
    engine::SEL_CallFuncO callback() const { return engine::callfuncO_selector(&Answers::onAnswer); }
};

class WorldPlayerLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        java_.defineCipher();
        std::string error;
        // The server starts before the client is set up, because the client is given its address
        // below.
        ASSERT_TRUE(local_.start(PROFILE_WORLD_DIR, error)) << error;
        ASSERT_NE(local_.service().players(), nullptr);
        lib_ = ServerLib::createOverPeer();
        // The 2 here and in setServerType() must match: the first puts the local address in that
        // place, the second selects it.
        ASSERT_TRUE(lib_->replaceServerAddress(2, local_.address()));
        SettingsManager::sharedInstance()->setServerType(2);
        answers_ = new Answers();
    }
    void TearDown() override {
        // The client goes first, while the server and the Answers object it may still call are
        // there. gtest runs TearDown even when an ASSERT ended SetUp early, so answers_ can still
        // be null.
        lib_.reset();
        local_.stop();
        if (answers_) answers_->release();
        SettingsManager::purgeSharedInstance();
    }

    // Frames until n answers in all have come; bounded in frames: the server
    // answers within the frame that polls it.
    bool waitFor(std::size_t n) {
        // 3600 frames of 1/60 s are 60 seconds on the manual clock, with no real waiting. The
        // count includes earlier answers: after the two of signIn(), seven more requests need
        // waitFor(9).
        for (int i = 0; i < 3600 && answers_->answers.size() < n; ++i) {
            harness_.clock().advance(1.0 / 60);
            // The client runs before the server within a frame, so what the server sends in poll()
            // is picked up by the client's update() in the next frame at the earliest.
            lib_->update();
            local_.poll();
        }
        return answers_->answers.size() >= n;
    }

    // Must run on an empty answer list: index 1 is the login only when the registration took index
    // 0. The registration's own code is not checked. The player id is worked out from the user id
    // found in the settings after the login.
    int signIn() {
        lib_->callRegisterOperationWithCommanderName("", "player@example.com", "secret", answers_,
                                                     answers_->callback());
        lib_->callLoginOperation("player@example.com", "secret", answers_, answers_->callback());
        EXPECT_TRUE(waitFor(2));
        EXPECT_EQ(answers_->answers[1].returnCode, 1);
        return devserver::MatchOperations::playerIdOf(SettingsManager::sharedInstance()->ZKNUserId());
    }

    // The seven account requests of a session start, as the login sends them.
    void sendAccountRequests() {
        Answers* a = answers_;
        lib_->callRetrieveStat(a, a->callback());
        lib_->callGetContracts(0, a, a->callback());
        lib_->callGetAllIAPPurchased(a, a->callback());
        lib_->callBannerRetrieve(a, a->callback());
        lib_->callBannerRetrieveItems(a, a->callback());
        lib_->callMatchMakingGameListRefresh(0, a, a->callback());
        lib_->callIAPGetPurchasableItems("", a, a->callback());
    }

    // Hands every answer to its parser; false for one the profile refused.
    static bool store(PlayerProfile& profile, const Answers::Answer& a) {
        // Points into the stored answer, so the answer has to outlive the parser call.
        const RT::Hashtable* p = a.hasParameters ? &a.parameters : nullptr;
        switch (a.operationCode) {
            case OpCode::RetrieveStat: return profile.storeDataFromRetrieveStat(a.returnCode, p);
            case OpCode::GetContracts: return profile.storeDataFromRetrieveContracts(a.returnCode, p);
            case OpCode::GetAllIAPPurchased: return profile.storeDataFromRetrievePurchasedProducts(a.returnCode, p);
            // The two banner parsers take no return code, so it is checked here; the other parsers
            // receive it and judge it themselves.
            case OpCode::BannerRetrieve: return a.returnCode == 1 && profile.storeDataFromRetrieveBanner(p);
            case OpCode::BannerRetrieveItems: return a.returnCode == 1 && profile.storeDataFromRetrieveBannerItems(p);
            case OpCode::MatchMakingGameListRefresh:
                return profile.storeDataFromMatchMakingGameListRefresh(a.returnCode, p);
            case OpCode::IAPGetPurchasableItems: return profile.storeDataFromGetAllPurchasableItems(a.returnCode, p);
            // An operation without a case counts as refused, so a request added to
            // sendAccountRequests() needs one here too.
            default: return false;
        }
    }

    // Members are destroyed in reverse order, so the harness, declared first, outlasts the server
    // and the client that run on its clock.
    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    LocalGameServer local_;
    std::unique_ptr<ServerLib> lib_;
    Answers* answers_ = nullptr;
};

TEST_F(WorldPlayerLoopback, TheProfileReadsEveryAccountAnswer) {
    const int me = signIn();
    ASSERT_GT(me, 0);
    sendAccountRequests();
    ASSERT_TRUE(waitFor(9));

    PlayerProfile profile;
    // Skips the registration and the login, which store() has no case for.
    for (std::size_t i = 2; i < answers_->answers.size(); ++i) {
        const Answers::Answer& a = answers_->answers[i];
        SCOPED_TRACE(a.operationCode);
        EXPECT_EQ(a.returnCode, 1);
        EXPECT_TRUE(store(profile, a));
    }

    EXPECT_EQ(profile.getPlayerID(), me);
    EXPECT_EQ(profile.getCommanderName(), "Aldric");
    EXPECT_EQ(profile.tutorialState, 300);
    EXPECT_EQ(profile.getSilver(), 1200);
    EXPECT_EQ(profile.getCrests(), 45);
    EXPECT_EQ(profile.getFavourForNation(1), 25);
    EXPECT_EQ(profile.brigades.size(), 6u);
    ASSERT_EQ(profile.divisions.size(), 5u);
    ASSERT_NE(profile.getDivisionWithID(3), nullptr);
    EXPECT_EQ(profile.getDivisionWithID(3)->GetBrigadeProgressIDAtSlot(1), 201);
    EXPECT_TRUE(profile.getDivisionWithID(7)->usableForContract());
    EXPECT_FALSE(profile.getDivisionWithID(9)->usableForContract());   // on a contract
    EXPECT_FALSE(profile.getDivisionWithID(12)->usableForContract());  // in a match
    EXPECT_FALSE(profile.getDivisionWithID(15)->usableForContract());  // slot 1 empty
    ASSERT_NE(profile.getBrigadeTypeWithID(1), nullptr);
    EXPECT_EQ(profile.getBrigadeTypeWithID(1)->medalIds, (std::vector<int>{1, 2, 3, 4, 5}));

    ASSERT_EQ(profile.contracts.size(), 14u);  // three of the profile screens, eleven of the map
    EXPECT_EQ(profile.contracts[0].description, "Hold the ford.\nThen the hill.");
    EXPECT_FLOAT_EQ(profile.contracts[0].positionX, 0.25f);
    EXPECT_EQ(profile.secondsToSkirmishReset, 3600);

    EXPECT_TRUE(profile.getProductPurchased("com.marrowlight.vosk.premium"));
    EXPECT_TRUE(profile.hasPremiumPurchase);
    EXPECT_TRUE(profile.companyBanner.isBannerDataValid());
    EXPECT_TRUE(profile.getBannerItemUnlock(3, 2));
    EXPECT_EQ(profile.purchasableItems["com.marrowlight.vosk.bannerpack1"], (std::set<int>{3, 4}));

    // One match per status and five more (statuses 0 and 14 among them);
    // the server time is the server's clock.
    ASSERT_EQ(profile.matchSummaries.size(), 18u);
    // Thirteen matches cover a status each. Of the other five, 0 and 14 bring new values and three
    // repeat, which gives 18 matches but 15 different statuses.
    std::set<int> statuses;
    for (const MatchSummary& m : profile.matchSummaries) statuses.insert(m.status);
    EXPECT_EQ(statuses.size(), 15u);
    EXPECT_GT(profile.getMatchSummariesServerTime(), 0);
    // Match 77 is passed to the other player before counting, so it is not the one match left
    // waiting.
    profile.updateMatchWithNewStatus(77, MatchStatusTurnOther);
    EXPECT_EQ(profile.countMatchesAwaitingPlayer(), 1);  // the request waiting for an answer
}

TEST_F(WorldPlayerLoopback, TheTutorialStateCanBeSetPerServerAndPerAccountAndMovesOnWithTheName) {
    ASSERT_GT(signIn(), 0);
    const std::string userId = SettingsManager::sharedInstance()->ZKNUserId();
    PlayerProfile profile;
    // Asks the server again each time, so the result is what it serves now and not what the
    // profile still holds. Returns -1 when no answer comes or the profile refuses it, a value that
    // none of the expected states equals.
    auto tutorialStateServed = [&]() {
        lib_->callRetrieveStat(answers_, answers_->callback());
        if (!waitFor(answers_->answers.size() + 1) || !store(profile, answers_->answers.back())) return -1;
        return profile.tutorialState;
    };

    EXPECT_EQ(tutorialStateServed(), 300);  // the world file's
    // Without a user id the state applies to the whole server and replaces the 300 from the world
    // file.
    local_.service().players()->setTutorialState(0);
    EXPECT_EQ(tutorialStateServed(), 0);
    // The account's own state wins over the server-wide one: 100 is served although 0 is still
    // set. A state for another account, below, changes nothing for this one.
    local_.service().players()->setTutorialState(userId, 100);
    EXPECT_EQ(tutorialStateServed(), 100);
    local_.service().players()->setTutorialState("another", 200);
    EXPECT_EQ(tutorialStateServed(), 100);

    // A refused name leaves the state; a stored one moves a new commander on
    // to the first battle tutorial, and only from the commander-name state.
    auto nameStored = [&](const std::string& name) {
        lib_->callTutorialSetNationCommanderNameAndTutorialState(0, name, answers_, answers_->callback());
        return waitFor(answers_->answers.size() + 1) ? answers_->answers.back().returnCode : 0;
    };
    // The name with a space is refused and the state stays at 100; the same name without it is
    // stored and moves the state from 100 to 200.
    EXPECT_EQ(nameStored("Iron Marrow"), -1);
    EXPECT_EQ(tutorialStateServed(), 100);
    EXPECT_EQ(nameStored("IronMarrow"), 1);
    EXPECT_EQ(tutorialStateServed(), 200);
    // This name is stored as well, but the state is already past 100 and so stays at 200.
    EXPECT_EQ(nameStored("IronMarrow2"), 1);
    EXPECT_EQ(tutorialStateServed(), 200);
}

}  // namespace
