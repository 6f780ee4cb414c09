// Accepting a contract against the scripted server: the start answers, the
// resume prompt, the match fetch, the battle and the way back.
#include "ContractsTestSupport.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "battle/BattleScene.h"
#include "campaign/ContractResultLayer.h"
#include "devserver/world/WorldMatches.h"
#include "engine/Director.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "frontend/PopupStoreLayer.h"
#include "lobby/MultiplayerSelectDivisionLayer.h"
#include "ui/Bubble.h"
#include "ui/MenuWithPriority.h"

#ifndef CAMPAIGN_WORLD_DIR
#error "CAMPAIGN_WORLD_DIR names the sample world"
#endif

namespace contractstest {
namespace {

// Expected wording is looked up by table and key, so a changed translation doesn't break the
// tests, while a layer that picks the wrong key still does.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// The fallback -999 lies outside the values the tests expect, so a parameter that was not sent
// can't pass as a real 0. The check of key 112 in the first test depends on this.
int intParameter(const RT::OperationRequest& request, int key) {
    return RT::readValue<int>(request.getParameters(), RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)), -999);
}

// Builds the server's match answer from the sample world, with the table under byte key 103. An id
// the world doesn't hold gives an empty reply, which the layer treats as a failed fetch even when
// the code is 1. The load is checked with EXPECT because ASSERT can't be used in a function that
// returns a value.
RT::Hashtable matchReply(int matchId) {
    WorldMatches world;
    std::string error;
    EXPECT_TRUE(world.load(std::string(CAMPAIGN_WORLD_DIR) + "/matches", &error)) << error;
    const WorldMatches::Match* m = world.match(matchId);
    RT::Hashtable reply;
    if (m) putByteTable(reply, static_cast<char>(103), WorldMatches::build(m->table, 0));
    return reply;
}

// Scripts a start answer that ends in the result panel without a match fetch. The rewards are
// nested two deep: 'h' holds key 1, whose table maps 1 to 1 and 2 to -50, so a negative amount
// goes through the panel as well.
RT::Hashtable resolvedReply() {
    RT::Hashtable rewards;
    RT::Hashtable silver;
    putInt(silver, 1, 1);
    putInt(silver, 2, -50);
    rewards.put(RT::KeyObject<int>(1), RT::ValueObject<RT::Hashtable>(silver));
    RT::Hashtable reply;
    putByteBool(reply, 'l', true);
    putByteString(reply, 'j', "ContractResult108.png");
    // The doubled backslash puts the two characters backslash and n into the string, not a line
    // break.
    putByteString(reply, 'k', "Done.\\nWell done.");
    putByteTable(reply, 'h', rewards);
    putByteInt(reply, 'n', 201);
    return reply;
}

// Shared steps for the start tests: openOn puts the held data in place and opens the map with the
// contract's bubble, and accept taps the item inside that bubble. The server's answer has to be
// scripted before accept, because the tap is what sends the request.
class ContractStartTest : public ContractsTest {
protected:
    // The stats and the contract are held before openMap, which builds its pins from them and
    // opens the bubble of the given id. With the defaults the contract is in state 1 and has no
    // match; the resume tests pass state 2 and match 77 instead.
    ContractsLayer* openOn(int id, int type, int state = 1, int matchId = 0) {
        holdStats(false);
        holdContracts({{id, type, state, 0.5f, 0.5f, matchId}});
        return openMap(id);
    }
    // Needs an open bubble that offers the accept item. A failed ASSERT_NE leaves just this
    // helper, so the calling test runs on and fails at its own checks.
    void accept(ContractsLayer* map) {
        engine::Node* item = harness_.find({ContractsLayer::kAcceptMenuTag, ContractsLayer::kAcceptItemTag}, map);
        ASSERT_NE(item, nullptr);
        harness_.tap(centre(item));
    }
    // Looks through the map's direct children, so a store opened on an earlier map doesn't count.
    // Null means that no store is open.
    PopupStoreLayer* store(ContractsLayer* map) const {
        for (engine::Node* child : map->getChildren())
            if (auto* popup = dynamic_cast<PopupStoreLayer*>(child)) return popup;
        return nullptr;
    }
};

TEST_F(ContractStartTest, AStartSendsTheContractWithDivisionOne) {
    ContractsLayer* map = openOn(108, 2);
    // With no answer coming, the busy layer is still up when its text is read at the end.
    server_->silence(OpCode::StartContract);
    accept(map);
    frames(2);
    ASSERT_EQ(server_->sentCount(OpCode::StartContract), 1u);
    const RT::OperationRequest& request = server_->sent().back();
    EXPECT_EQ(intParameter(request, 103), 108);
    EXPECT_EQ(intParameter(request, 102), 1);
    EXPECT_EQ(intParameter(request, 112), 0);
    EXPECT_EQ(busyText(), text("Menus", "UpdatingAccount"));
}

TEST_F(ContractStartTest, ErrorAnswersShowTheirBoxAndItsButtonDoesWhatTheCodeSays) {
    struct Case {
        short code;
        std::string box;
        bool refreshes;
    };
    const Case cases[] = {
        {-101, KVGlobals::getTimeOutMessage(), false},
        {-3, text("Contracts", "StartContractCooldownError"), true},
        {-2, text("Contracts", "StartContractNoFundsError"), true},
        {-9, text("Contracts", "StartContractError"), true},
    };
    for (const Case& c : cases) {
        ContractsLayer* map = openOn(108, 2);
        server_->answer(OpCode::StartContract, c.code);
        // The refresh is scripted before the tap because the box's button sends it in three of the
        // four cases.
        answerRefresh({{108, 2}});
        accept(map);
        frames(4);
        ASSERT_EQ(boxes().size(), 1u) << c.code;
        if (c.code != -101) {
            EXPECT_EQ(boxText(boxes()[0]), c.box) << c.code;
        }
        EXPECT_EQ(busyText(), "") << c.code;
        // Sent requests add up over the passes of the loop, so the refresh is measured as a
        // difference: 1 when the code refreshes, 0 after a time-out.
        const std::size_t before = server_->sentCount(OpCode::GetContracts);
        tapButton(boxes()[0], 1);
        frames(4);
        harness_.advance(0.2);
        frames(2);
        EXPECT_EQ(server_->sentCount(OpCode::GetContracts) - before, c.refreshes ? 1u : 0u) << c.code;
        EXPECT_EQ(busyLayer(), nullptr) << c.code;
        // A time-out leaves the bubble open; a refresh's contracts update closes it.
        frames(20);
        EXPECT_EQ(map->getBubble() != nullptr, !c.refreshes) << c.code;
    }
}

TEST_F(ContractStartTest, ARefusedSessionLeadsToTheLoginBox) {
    ContractsLayer* map = openOn(108, 2);
    server_->answer(OpCode::StartContract, -100);
    accept(map);
    frames(4);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxText(boxes()[0]), text("Menus", "TokenInvalid"));
}

// Two codes, two ways to a store: -5 asks first and opens it from button 2 of the box, while -4
// opens it at once with no box.
TEST_F(ContractStartTest, ShortOfSilverOffersTheSilverStoreAndShortOfLodestonesOpensTheirs) {
    for (const bool withShortfall : {true, false}) {
        ContractsLayer* map = openOn(111, 5);
        RT::Hashtable reply;
        // 'q' carries the missing amount that the box names. When the key is left out, the text is
        // searched for 0 instead of 3800.
        if (withShortfall) putByteInt(reply, 'q', 3800);
        server_->answer(OpCode::StartContract, -5, reply);
        accept(map);
        frames(4);
        EXPECT_EQ(busyLayer(), nullptr);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(harness_.dump(boxes()[0]).find(withShortfall ? "3800" : "0") != std::string::npos, true);
        tapButton(boxes()[0], 2);
        frames(2);
        ASSERT_NE(store(map), nullptr);
        EXPECT_EQ(store(map)->getZOrder(), ContractsLayer::kStoreZ);
    }
    // A newly opened map has no store among its children, so the one found below must come from
    // the -4 answer.
    ContractsLayer* map = openOn(111, 5);
    server_->answer(OpCode::StartContract, -4);
    accept(map);
    frames(4);
    EXPECT_TRUE(boxes().empty());
    EXPECT_NE(store(map), nullptr);
}

TEST_F(ContractStartTest, AResolvedContractShowsItsPanelOnlyAfterTheRefresh) {
    ContractsLayer* map = openOn(108, 2);
    server_->answer(OpCode::StartContract, 1, resolvedReply());
    // A refresh waits for two replies. Holding back the stats keeps it unfinished although the
    // contracts have come, which gives the test a moment when the panel exists but must stay
    // hidden.
    server_->silence(OpCode::RetrieveStat);
    server_->answer(OpCode::GetContracts, 1, contractsReply({{108, 2, 3}}));
    accept(map);
    frames(4);
    auto* panel = dynamic_cast<ContractResultLayer*>(map->getChildByTag(ContractsLayer::kResultPanelTag));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(server_->sentCount(OpCode::MatchGet), 0u);
    // The answer is set before time moves on: the advance of 31 lets the waiting stats request
    // time out, and the request sent in its place then finds this reply.
    server_->answer(OpCode::RetrieveStat, 1, statReply(false));
    harness_.advance(31);
    frames(4);
    harness_.advance(0.2);
    frames(3);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(busyLayer(), nullptr);
}

TEST_F(ContractStartTest, ABattleAnswerFetchesItsMatchOrMatchZero) {
    for (const int match : {55, 0}) {
        ContractsLayer* map = openOn(107, 1);
        RT::Hashtable reply;
        if (match) putByteInt(reply, 'o', match);
        server_->answer(OpCode::StartContract, 1, reply);
        server_->silence(OpCode::MatchGet);
        accept(map);
        frames(5);
        // The count is not reset between passes: the pass with match 55 makes it 1, and the pass
        // without 'o', which asks for match 0, makes it 2.
        ASSERT_EQ(server_->sentCount(OpCode::MatchGet), match ? 1u : 2u);
        EXPECT_EQ(intParameter(server_->sent().back(), 102), match);
        EXPECT_EQ(busyText(), text("Multiplayer", "RetrievingMatch"));
        // A fresh start marks the map for a refresh on the way back; the resumed battle in the
        // prompt test leaves this mark unset.
        EXPECT_TRUE(map->isRefreshOnReturn());
    }
}

TEST_F(ContractStartTest, GetMatchErrorsShowTheirBoxAndAnUnbuildableMatchIsNotPushed) {
    struct Case {
        short code;
        const char* key;
    };
    for (const Case& c : {Case{-2, "ErrorMatchNotFound"}, Case{-3, "ErrorMatchNotOwned"},
                          Case{-8, "ErrorRetrievingMatch"}, Case{1, "ErrorRetrievingMatch"}}) {
        ContractsLayer* map = openOn(110, 1, 2, 77);
        engine::Scene* scene = harness_.runningScene();
        server_->answer(OpCode::MatchGet, c.code);  // a 1 without a match table
        // Calling the handler directly skips the bubble and the resume prompt, so the one box
        // counted below must come from the fetch.
        map->onMatchPrompt(nullptr);
        frames(4);
        EXPECT_EQ(harness_.runningScene(), scene) << c.code;
        ASSERT_EQ(boxes().size(), 1u) << c.code;
        EXPECT_EQ(boxText(boxes()[0]), text("Multiplayer", c.key)) << c.code;
        EXPECT_FALSE(map->isReturnedFromBattle());
    }
}

// A contract in state 2 asks before it fetches. Button 1 is the no, which leaves the bubble up so
// that accept can be tapped again; button 2 is the yes, which asks for match 77 taken from the
// contract.
TEST_F(ContractStartTest, TheResumePromptsNoKeepsTheBubbleAndYesFetchesTheContractsMatch) {
    ContractsLayer* map = openOn(110, 1, 2, 77);
    server_->silence(OpCode::MatchGet);
    accept(map);
    frames(2);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxText(boxes()[0]), text("Contracts", "ResumeBattlePrompt"));
    tapButton(boxes()[0], 1);
    frames(2);
    EXPECT_EQ(busyLayer(), nullptr);
    EXPECT_NE(map->getBubble(), nullptr);
    EXPECT_EQ(server_->sentCount(OpCode::MatchGet), 0u);
    accept(map);
    frames(2);
    tapButton(boxes()[0], 2);
    frames(3);
    ASSERT_EQ(server_->sentCount(OpCode::MatchGet), 1u);
    EXPECT_EQ(intParameter(server_->sent().back(), 102), 77);
    EXPECT_FALSE(map->isRefreshOnReturn());
}

// A refresh follows when the start was fresh or the battle ended, and not after leaving a resumed
// battle midway. The rating alert depends on the exit counter instead: going from 4 to 5 shows it,
// while 0 to 1 and 1 to 2 don't.
TEST_F(ContractStartTest, TheWayBackFromABattleClosesTheBubbleAndRefreshesOnlyAfterAFreshStartOrAnEnd) {
    struct Case {
        bool fresh;
        bool concluded;
        int exitedBefore;
        bool refreshes;
        int ratings;
    };
    const Case cases[] = {
        {true, false, 4, true, 1}, {false, false, 4, false, 1}, {false, true, 0, true, 0}, {false, false, 1, false, 0}};
    for (const Case& c : cases) {
        SettingsManager::sharedInstance()->setNumMatchExited(c.exitedBefore);
        ContractsLayer* map = openOn(110, 1, 2, 77);
        // Keeps the map alive while the battle is pushed and popped, since its getters are read
        // afterwards; the release at the end of the pass balances it.
        map->retain();
        const int ratingsBefore = javaCalls("showRatingAlert");
        server_->answer(OpCode::MatchGet, 1, matchReply(77));
        answerRefresh({{110, 1, 2, 0.5f, 0.5f, 77}});
        if (c.fresh) {
            RT::Hashtable reply;
            putByteInt(reply, 'o', 77);
            server_->answer(OpCode::StartContract, 1, reply);
            // Goes straight to the start request, because tapping accept on a state 2 contract
            // would raise the resume prompt instead.
            map->startContractConfirmedPart2(nullptr);
        } else {
            map->onMatchPrompt(nullptr);
        }
        frames(8);
        // The flag is already set while the battle is on top, and the map clears it once it has
        // handled the return.
        ASSERT_TRUE(map->isReturnedFromBattle()) << harness_.logText();
        ASSERT_NE(harness_.runningScene()->getChildByTag(BattleScene::kLayerTag), nullptr);
        // Posted while the battle covers the map, so the map has to hear it without being the
        // running scene.
        if (c.concluded) engine::NotificationCenter::getInstance()->postNotification("MatchConcluded");
        const std::size_t before = server_->sentCount(OpCode::GetContracts);
        engine::Director::sharedDirector()->popScene();
        frames(4);
        harness_.advance(0.2);
        frames(4);
        EXPECT_EQ(map->getBubble(), nullptr);
        EXPECT_EQ(map->getBubbleState(), ContractsLayer::BubbleNone);
        EXPECT_EQ(map->getChildByTag(ContractsLayer::kAcceptMenuTag), nullptr);
        EXPECT_EQ(SettingsManager::sharedInstance()->getNumMatchExited(), c.exitedBefore + 1);
        EXPECT_EQ(server_->sentCount(OpCode::GetContracts) - before, c.refreshes ? 1u : 0u);
        EXPECT_EQ(javaCalls("showRatingAlert") - ratingsBefore, c.ratings);
        EXPECT_EQ(busyLayer(), nullptr);
        EXPECT_FALSE(map->isReturnedFromBattle());
        map->release();
    }
}

// Accepting a type 3 contract opens the division picker instead of sending a start. The picker
// exists, hidden, from the moment the map opens, and both passes use the same one.
TEST_F(ContractStartTest, ASkirmishPickerStartsNothingWithoutADivisionAndClosesAloneOnCancelOrBack) {
    ContractsLayer* map = openOn(117, 3);
    server_->silence(OpCode::StartContract);
    MultiplayerSelectDivisionLayer* picker = map->getDivisionPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->isVisible());
    for (const bool byBackKey : {false, true}) {
        accept(map);
        frames(2);
        harness_.advance(0.5);
        frames(4);
        ASSERT_TRUE(picker->isVisible()) << byBackKey;
        EXPECT_TRUE(map->getPickerCancelMenu()->isTouchEnabled());
        EXPECT_FALSE(map->getPickerDoneButton()->isEnabled());
        EXPECT_FALSE(map->getPickerDoneMenu()->isTouchEnabled());
        for (engine::LayerColor* square : map->getDissolveSquares()) ASSERT_FALSE(square->isVisible());
        // Called past the disabled Done button, to prove that the handler itself refuses to start
        // without a division.
        map->startSkirmish(nullptr);
        frames(2);
        EXPECT_EQ(server_->sentCount(OpCode::StartContract), 0u);
        if (byBackKey) harness_.backKey();
        else harness_.tap(centre(map->getPickerCancelButton()));
        frames(2);
        EXPECT_FALSE(picker->isVisible()) << byBackKey;
        EXPECT_FALSE(map->getPickerCancelMenu()->isTouchEnabled());
        // The bubble under the picker has to survive the close; the second pass taps its accept
        // item without opening the map again.
        ASSERT_NE(map->getBubble(), nullptr) << byBackKey;
        EXPECT_EQ(map->getBubbleState(), ContractsLayer::BubbleDescription);
    }
}

}  // namespace
}  // namespace contractstest
