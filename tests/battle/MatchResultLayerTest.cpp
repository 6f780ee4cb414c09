// The match result panel on its own, built from reward replies for a
// battle opened from the sample world's won match 121 (division 3).
#include <gtest/gtest.h>

#include <ctime>

#include "BattleSceneTestSupport.h"
#include "app/Localization.h"
#include "battle/MatchResultLayer.h"
#include "battle/model/BattleTable.h"
#include "engine/LabelTTF.h"
#include "engine/Platform.h"
#include "profile/Brigade.h"
#include "profile/Division.h"
#include "profile/PlayerProfile.h"

namespace battletest {
namespace {

// Builds the result panel from hand-made reward replies and checks what it changes in the shared
// player profile, what its rows show and which message it picks. The constructor fills the profile
// before a battle is opened, since the panel looks up the deployed division and its brigades
// there. Brigade experience, cooldowns and the division's flags change as soon as the panel is
// created, while the player's own experience is credited when it is closed.
class MatchResult : public SceneTest {
protected:
    MatchResult() : SceneTest(true) {
        PlayerProfile& profile = PlayerProfile::sharedProfile();
        profile.setPlayerXP(500);
        profile.setPlayerLevel(7);
        profile.setCommanderName("Aldric");
        // Set 30 seconds back so that the elapsed time becomes visible in a cooldown: 1800 in a
        // reply turns into 1830 on the brigade.
        profile.setStatUpdateTime(static_cast<int>(engine::platform::wallSeconds()) - 30);
        // Experience sits on the brigade's type and not on the brigade. Giving each brigade its
        // own type, starting at 100, keeps a gain of one from showing up at another.
        auto brigade = [&](int id, int type) {
            Brigade b;
            b.progressId = id;
            b.brigadeTypeId = type;
            b.name = "Brigade " + std::to_string(id);
            b.cooldown = 5;
            profile.brigades.push_back(b);
            BrigadeType t;
            t.brigadeTypeId = type;
            t.experience = 100;
            profile.brigadeTypes.push_back(t);
        };
        brigade(201, 1);
        brigade(204, 2);
        brigade(999, 3);  // in no division
        Division division;
        division.id = 3;
        // Pairs of slot number and brigade id. Slots 3 and 4 stay empty, which the loops over four
        // slots rely on.
        division.slots = {{1, 201}, {2, 204}};
        // Both flags start as true so that their clearing by the panel can be seen.
        division.inMultiplayerMatch = true;
        division.onContract = true;
        profile.divisions.push_back(division);
    }

    // Key 18 names the deployed division. The default is the one the constructor adds; any other
    // number gives a battle whose division the profile lacks.
    BattleScene* battle(int matchId = 121, int division = 3) {
        RT::Hashtable table = worldMatchTable(matchId);
        BattleTable::putInt(table, 18, division);
        return openLoaded(table);
    }

    // A reward reply: rewards under 103 (kind, amount, brigade) and cooldowns under 104.
    static RT::Hashtable reply(std::initializer_list<std::array<int, 3>> rewards,
                               std::initializer_list<std::pair<int, int>> cooldowns, bool withRewards = true) {
        RT::Hashtable entries;
        // Entries are numbered from 1 in the order given.
        int k = 1;
        for (const auto& r : rewards) {
            RT::Hashtable entry;
            BattleTable::putInt(entry, 1, r[0]);
            BattleTable::putInt(entry, 2, r[1]);
            BattleTable::putInt(entry, 3, r[2]);
            BattleTable::putTable(entries, k++, entry);
        }
        // Unlike the rewards, the cooldowns are keyed by the brigade's id.
        RT::Hashtable rests;
        for (const auto& [id, seconds] : cooldowns) BattleTable::putInt(rests, id, seconds);
        RT::Hashtable parameters;
        // Leaving out key 103 is a different case from an empty table under it, and the flag lets
        // a test ask for either.
        if (withRewards) parameters.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::Hashtable>(entries));
        parameters.put(RT::KeyObject<RT::nByte>(104), RT::ValueObject<RT::Hashtable>(rests));
        return parameters;
    }
    MatchResultLayer* layer(BattleScene* scene, const RT::Hashtable& parameters) {
        auto* op = new SentOperation(7, 56, nullptr, nullptr);
        op->parameters = &parameters;
        MatchResultLayer* result = MatchResultLayer::create(scene, op);
        // The reply is often a temporary that ends with the caller's statement, so the operation
        // must not keep its address. The panel has to read what it needs from it during create.
        op->parameters = nullptr;
        op->release();
        return result;
    }
    static Brigade* brigade(int id) { return PlayerProfile::sharedProfile().getBrigadeWithID(id); }
    // Neither pointer is checked, so the id must be one that the constructor added.
    static int experienceOf(int id) { return brigade(id)->getBrigadeType()->experience; }
    // Null stands both for a missing row and for a row without a gain; a test that must tell them
    // apart asks for the slot node as well.
    static engine::LabelTTF* gainLabel(MatchResultLayer* result, int slot) {
        engine::Node* row = result->getSlotNode(slot);
        return row ? dynamic_cast<engine::LabelTTF*>(row->getChildByTag(MatchResultLayer::kGainLabelTag)) : nullptr;
    }
};

TEST_F(MatchResult, TheRewardCreditsTheDivisionsBrigadesAndShowsTheirGains) {
    BattleScene* scene = battle();
    ASSERT_NE(scene, nullptr);
    // Kind 3 is the player's experience, 500 + 120 = 620, and kind 4 a brigade's, 100 + 45 = 145
    // for brigade 201. The amounts of kinds 1 and 9 must not enter either sum.
    MatchResultLayer* result = layer(
        scene, reply({{1, 150, 0}, {3, 120, 0}, {4, 45, 201}, {4, 30, 999}, {9, 1, 1}}, {{201, 1800}, {999, 50}}));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getStartingXP(), 500);
    EXPECT_EQ(result->getXPGained(), 120);
    EXPECT_EQ(result->getTargetXP(), 620);
    EXPECT_EQ(result->getSlotGain(1), 45);
    EXPECT_EQ(result->getSlotGain(2), 0);
    EXPECT_EQ(experienceOf(201), 145);
    // A brigade outside the deployed division changes nothing.
    EXPECT_EQ(experienceOf(999), 100);
    EXPECT_EQ(brigade(999)->cooldown, 5);
    // The rest counts from the last stat reply, 30 s ago.
    EXPECT_EQ(brigade(201)->cooldown, 1830);
    const Division* division = PlayerProfile::sharedProfile().getDivisionWithID(3);
    EXPECT_FALSE(division->inMultiplayerMatch || division->onContract);

    ASSERT_NE(gainLabel(result, 1), nullptr);
    EXPECT_EQ(gainLabel(result, 1)->getString(), "+45 XP");
    // Slot 2 holds brigade 204, which got no reward: it has no label at all instead of one with a
    // zero.
    EXPECT_EQ(gainLabel(result, 2), nullptr);
    // A refresh of the rows keeps the gains.
    result->updateAllBrigadeUnderlays();
    ASSERT_NE(gainLabel(result, 1), nullptr);
    EXPECT_EQ(gainLabel(result, 1)->getString(), "+45 XP");

    // The victory screen of the won match would otherwise be in the snapshot together with the
    // panel.
    if (engine::Node* victory = scene->getEndScreen()) victory->removeFromParentAndCleanup(true);
    result->setPosition(40, 200);
    scene->getParent()->addChild(result, 50);
    snapshot("battle-match-result-layer");

    // Closing credits the player's experience and leaves the level to the next stat reply.
    engine::Node* overlay = engine::Node::create();
    // Closing finds the overlay by its tag on the panel's parent, so it is added to the same
    // scene, one level below the panel's 50.
    scene->getParent()->addChild(overlay, 49, MatchResultLayer::kParentOverlayTag);
    result->closeBtnTapped(nullptr);
    EXPECT_EQ(result->getParent(), nullptr);
    EXPECT_EQ(scene->getParent()->getChildByTag(MatchResultLayer::kParentOverlayTag), nullptr);
    EXPECT_EQ(PlayerProfile::sharedProfile().getPlayerXP(), 620);
    EXPECT_EQ(PlayerProfile::sharedProfile().getPlayerLevel(), 7);
}

TEST_F(MatchResult, AReplyWithoutRewardsCreditsNothing) {
    BattleScene* scene = battle();
    ASSERT_NE(scene, nullptr);
    MatchResultLayer* result = layer(scene, reply({}, {}, false));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getXPGained(), 0);
    // With nothing gained the target equals the start, so there is no experience to count up.
    EXPECT_EQ(result->getTargetXP(), result->getStartingXP());
    for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(gainLabel(result, slot), nullptr) << slot;
    EXPECT_EQ(experienceOf(201), 100);
}

TEST_F(MatchResult, WithoutTheDeployedDivisionNoBrigadeIsShownOrCredited) {
    BattleScene* scene = battle(121, 1);  // the profile holds no division 1
    ASSERT_NE(scene, nullptr);
    MatchResultLayer* result = layer(scene, reply({{3, 80, 0}, {4, 45, 201}}, {{201, 1800}}));
    ASSERT_NE(result, nullptr);
    // The player's 80 does not depend on the division and is still counted. Brigade 201 is in both
    // the reply and the profile, yet keeps its 100 and its cooldown of 5 because no deployed
    // division leads to it.
    EXPECT_EQ(result->getXPGained(), 80);
    EXPECT_EQ(result->getSlotGain(1), 0);
    EXPECT_EQ(experienceOf(201), 100);
    EXPECT_EQ(brigade(201)->cooldown, 5);
    for (int slot = 1; slot <= 4; ++slot) {
        // The rows exist even without a division; they just have no children.
        ASSERT_NE(result->getSlotNode(slot), nullptr);
        EXPECT_EQ(result->getSlotNode(slot)->getChildrenCount(), 0u) << slot;
    }
}

TEST_F(MatchResult, TheMatchMessageFollowsTheTypeAndTheResult) {
    BattleScene* scene = battle();
    ASSERT_NE(scene, nullptr);
    MatchResultLayer* result = layer(scene, reply({}, {}));
    ASSERT_NE(result, nullptr);
    auto rewardText = [](const char* key) { return Localization()("BattleScene", "Rewards", key, nullptr); };
    // Types 1 and 5 name the opponent, types 2 and 3 use the skirmish texts. Status 5 or 8 is a
    // win, 6 or 7 a loss and 13 a draw. An unlisted type such as 7, or a status such as 3, gives
    // an empty message.
    const struct {
        int type;
        int status;
        const char* key;  // none: empty
        bool named;
    } cases[] = {
        {1, 5, "WinOpponentMessage", true},
        {5, 8, "WinOpponentMessage", true},
        {1, 6, "LoseOpponentMessage", true},
        {1, 7, "LoseOpponentMessage", true},
        {5, 13, "DrawOpponentMessage", true},
        {2, 6, "LoseSkirmishMessage", false},
        {3, 8, "WinSkirmishMessage", false},
        {2, 13, "DrawSkirmishMessage", false},
        {7, 5, nullptr, false},
        {1, 3, nullptr, false},
    };
    // One panel serves all cases: the message is worked out at each call from the scene's current
    // type and status, and not stored at creation.
    for (const auto& c : cases) {
        scene->board().setMatchType(c.type);
        scene->setMatchStatus(c.status);
        const std::string expected = !c.key    ? ""
                                     : c.named ? Localization::format(rewardText(c.key), "Warden")
                                               : rewardText(c.key);
        EXPECT_EQ(result->matchMessage(), expected) << c.type << " " << c.status;
    }
    // The last case left type 1 with status 3, so a win is set again before the picture is asked
    // for.
    scene->setMatchStatus(5);
    EXPECT_NE(result->matchPictureAddress(), "");
}

TEST_F(MatchResult, AComputerSideIsCalledTheEnemy) {
    BattleScene* scene = battle(124);
    ASSERT_NE(scene, nullptr);
    // The precondition of this test: with no opponent faction there is no name to put into the
    // message, and the text for the enemy takes its place.
    ASSERT_EQ(scene->getOpponentPlayerFaction(), nullptr);
    MatchResultLayer* result = layer(scene, reply({}, {}));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->matchMessage(),
              Localization::format(Localization()("BattleScene", "Rewards", "WinOpponentMessage", nullptr),
                                   Localization()("BattleScene", "TheEnemy", nullptr)));
}

}  // namespace
}  // namespace battletest
