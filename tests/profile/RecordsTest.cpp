// The player-state records' queries and orderings.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/testing/Harness.h"
#include "profile/BannerData.h"
#include "profile/Brigade.h"
#include "profile/BrigadeRank.h"
#include "profile/Contract.h"
#include "profile/Division.h"
#include "profile/GameDataCatalog.h"
#include "profile/MatchSummary.h"
#include "profile/MultiplayerFriend.h"
#include "profile/PlayerProfile.h"

namespace {

// Checks the records the profile is made of: cooldowns, contract sort types, division slots,
// promotion, sort orders and display texts. Brigade and Division do not carry all they need: they
// look up owned brigades, progress and the last stat time in the shared profile, and ranks in the
// catalog. The fixture therefore fills both before each test and empties them afterwards. Records
// that need neither are tested without the fixture.
class Records : public ::testing::Test {
protected:
    void SetUp() override {
        // The shared instance and not a local one, because the records ask it directly.
        profile_ = &PlayerProfile::sharedProfile();
        profile_->brigades.clear();
        profile_->brigadeTypes.clear();
        profile_->divisions.clear();
        // Stat time and clock start out equal, so a cooldown given to a brigade has its full
        // length left unless a test moves one of them.
        profile_->setStatUpdateTime(static_cast<int>(harness_.clock().wallSeconds()));
        // Each rank has its id, the cost of being promoted to it, its name and the least
        // experience for it: Veteran costs 500 and needs 100 experience.
        GameDataCatalog<BrigadeRank>::table() = {BrigadeRank(1, 0, "Recruit", 0, 0),
                                                 BrigadeRank(2, 500, "Veteran", 100, 5),
                                                 BrigadeRank(3, 1500, "Elite", 300, 10)};
        // Works on the table as it stands, so it has to come after the ranks are filled in.
        BrigadeRank::sortAndBuildExpNeededToNextRankData();
    }
    void TearDown() override {
        // The catalog and the shared profile outlive the fixture, so what was put in them would
        // carry over into later tests.
        GameDataCatalog<BrigadeRank>::clear();
        PlayerProfile::resetSharedProfile();
    }

    static Brigade brigade(int progressId, int cooldown = 0, bool inDivision = false) {
        Brigade b;
        b.progressId = progressId;
        b.cooldown = cooldown;
        b.inDivision = inDivision;
        return b;
    }
    static Division division(int id, std::vector<DivisionSlot> slots, bool onContract = false, bool inMatch = false) {
        Division d;
        d.id = id;
        d.slots = std::move(slots);
        d.onContract = onContract;
        d.inMultiplayerMatch = inMatch;
        return d;
    }

    engine::testing::Harness harness_;
    PlayerProfile* profile_ = nullptr;
};

TEST(BannerData, ValidWhenTheFirstSevenArePositive) {
    // The eighth value does not count: the first case passes with 0 there, and the second and
    // third fail in spite of an 8.
    const struct {
        BannerData banner;
        bool valid;
    } cases[] = {
        {{{1, 2, 3, 4, 5, 6, 7, 0}}, true},
        {{{0, 2, 3, 4, 5, 6, 7, 8}}, false},
        {{{1, 2, 3, 4, 5, 6, -1, 8}}, false},
        {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.banner.isBannerDataValid(), c.valid);
}

TEST_F(Records, CooldownCountsDownFromTheLastStatReply) {
    // A brigade is cooling while its cooldown is greater than the time elapsed: 31 after 30
    // seconds still is, 30 after 30 seconds no longer is. Half seconds count, so 10 after 9.5 is
    // still cooling.
    const struct {
        int cooldown;
        double elapsed;
        bool cooling;
    } cases[] = {{30, 30, false}, {31, 30, true}, {0, 0, false}, {10, 9.5, true}, {-5, 0, false}};
    for (const auto& c : cases) {
        profile_->setStatUpdateTime(static_cast<int>(harness_.clock().wallSeconds() - c.elapsed));
        // The stamp was cut to whole seconds, so the clock is set from the stamp to get the exact
        // gap. With the clock at 100 and 9.5 elapsed, the stamp is 90 and the clock becomes 99.5.
        harness_.clock().setWallSeconds(profile_->getStatUpdateTime() + c.elapsed);
        EXPECT_EQ(brigade(1, c.cooldown).isOnCooldown(), c.cooling) << c.cooldown << " after " << c.elapsed;
    }
}

TEST_F(Records, ContractSortType) {
    // The types are 1 free, 2 in a division, 3 cooling, 4 in a division and cooling, 5 in a busy
    // division whether cooling or not. The division only counts if the brigade's own flag is set
    // and a division really holds it; otherwise the brigade is rated as free or cooling.
    const struct {
        const char* what;
        bool flagged;
        bool held;
        bool busy;
        int cooldown;
        int sortType;
    } cases[] = {
        {"free", false, false, false, 0, 1},
        {"cooling", false, false, false, 60, 3},
        {"flagged but in no division", true, false, false, 0, 1},
        {"flagged, in no division, cooling", true, false, false, 60, 3},
        {"in a division", true, true, false, 0, 2},
        {"in a division, cooling", true, true, false, 60, 4},
        {"in a busy division", true, true, true, 60, 5},
        {"held but not flagged", false, true, true, 0, 1},
    };
    for (const auto& c : cases) {
        // The first division holds brigade 90 and not 7, so the search has to go on to the second.
        profile_->divisions = {division(1, {{1, 90}}), division(2, {{1, c.held ? 7 : 91}}, c.busy)};
        Brigade b = brigade(7, c.cooldown, c.flagged);
        // The call both returns the type and stores it in the brigade, where the sort order reads
        // it later.
        EXPECT_EQ(Brigade::updateUsableForContractSortType(b), c.sortType) << c.what;
        EXPECT_EQ(b.contractSortType, c.sortType) << c.what;
    }
    // The first division that holds the brigade decides.
    profile_->divisions = {division(1, {{2, 7}}), division(2, {{1, 7}}, false, true)};
    Brigade b = brigade(7, 0, true);
    // Division 1 is free and gives 2, although division 2 also holds the brigade and is in a
    // match.
    EXPECT_EQ(Brigade::updateUsableForContractSortType(b), 2);
}

TEST_F(Records, DivisionSlots) {
    Division empty;
    // A slot that is not there reads -1, and a division without slot 1 counts as having that slot
    // empty.
    EXPECT_EQ(empty.GetBrigadeProgressIDAtSlot(1), -1);
    EXPECT_TRUE(empty.isSlot1Empty());
    EXPECT_FALSE(empty.usableForContract());
    EXPECT_TRUE(empty.isDivisionEmpty());

    // Slot 1 is there twice and slot 2 holds 0, so the checks below show which entry is meant and
    // how 0 is treated.
    Division d = division(4, {{1, 11}, {2, 0}, {1, 12}});
    // There is no slot 3 yet, so setting it appends an entry.
    d.SetBrigadeProgressIDAtSlot(3, 13);
    ASSERT_EQ(d.slots.size(), 4u);
    EXPECT_EQ(d.slots[3].slotNumber, 3);
    // With two entries for slot 1 the first is changed and the second keeps 12. Reading the slot
    // finds the first one too.
    d.SetBrigadeProgressIDAtSlot(1, 21);
    EXPECT_EQ(d.slots[0].brigadeProgressId, 21);
    EXPECT_EQ(d.slots[2].brigadeProgressId, 12);
    EXPECT_EQ(d.GetBrigadeProgressIDAtSlot(1), 21);
    // The four entries hold 21, 0, 12 and 13, and the 0 is not counted as a brigade.
    EXPECT_EQ(d.countNumberOfBrigades(), 3);
    EXPECT_TRUE(d.containsBrigadeProgressID(12));
    // This search compares the plain numbers, so it finds the 0 of an empty slot. Callers should
    // not pass 0 to ask about a brigade.
    EXPECT_TRUE(d.containsBrigadeProgressID(0));
    EXPECT_FALSE(d.containsBrigadeProgressID(99));
    EXPECT_TRUE(d.usableForContract());
    EXPECT_TRUE(d.usableForMultiplayerGame());
    d.inMultiplayerMatch = true;
    EXPECT_FALSE(d.usableForContract());

    // A brigade in slot 2 does not make up for an empty slot 1: the division is not empty, yet it
    // cannot take a contract.
    Division slot1Empty = division(5, {{1, 0}, {2, 8}});
    EXPECT_TRUE(slot1Empty.isSlot1Empty());
    EXPECT_FALSE(slot1Empty.usableForContract());
    EXPECT_FALSE(slot1Empty.isDivisionEmpty());
}

TEST_F(Records, DivisionCooldownLooksAtOwnedBrigadesOnly) {
    // Brigade 2 has its full 60 seconds left, since SetUp put the stat time at the clock's present
    // time.
    profile_->brigades = {brigade(1, 0), brigade(2, 60)};
    EXPECT_FALSE(division(1, {{1, 1}, {2, 3}}).isAnyBrigadeOnCooldown());  // 3 is not owned
    EXPECT_TRUE(division(1, {{1, 1}, {2, 2}}).isAnyBrigadeOnCooldown());
    EXPECT_FALSE(division(1, {{1, 0}, {2, -2}}).isAnyBrigadeOnCooldown());
}

TEST(Division, SlotForBrigadeId) {
    // The index is the brigade id. Ids 2 to 4 and 6 to 8 both map to slots 2 to 4, while 0, 1, 5
    // and 9 have no slot and give -1.
    const int expected[] = {-1, -1, 2, 3, 4, -1, 2, 3, 4, -1};
    for (int id = 0; id < 10; ++id) EXPECT_EQ(Division::getDivisionSlotForBrigadeID(id), expected[id]) << id;
}

TEST_F(Records, PromotionAndRank) {
    // The next rank decides both the experience needed and the cost: from rank 1 it takes 100
    // experience and 500, from rank 2 it takes 300 and 1500. Where there is no promotion the cost
    // is 0.
    const struct {
        const char* what;
        bool typeKnown;
        int rankId;
        int experience;
        bool promotes;
        int cost;
    } cases[] = {
        {"no progress record", false, 1, 500, false, 0},
        {"no rank", true, -1, 500, false, 0},
        {"short of the next rank", true, 1, 99, false, 0},
        {"at the next rank's minimum", true, 1, 100, true, 500},
        {"second rank towards the third", true, 2, 300, true, 1500},
        {"last rank", true, 3, 100000, false, 0},
        {"a rank the catalog lacks", true, 9, 100000, false, 0},
    };
    for (const auto& c : cases) {
        profile_->brigadeTypes.clear();
        // A brigade's experience and rank are in the profile's record for its type, so leaving the
        // record out makes the brigade one without progress.
        if (c.typeKnown) profile_->brigadeTypes.push_back({5, c.experience, c.rankId, {}});
        Brigade b = brigade(1);
        b.brigadeTypeId = 5;
        int cost = 0;
        EXPECT_EQ(b.canPromote(cost), c.promotes) << c.what;
        EXPECT_EQ(cost, c.cost) << c.what;
    }
    profile_->brigadeTypes = {{5, 150, 2, {3, 8}}};
    Brigade b = brigade(1);
    b.brigadeTypeId = 5;
    EXPECT_EQ(b.getBrigadeType(), &profile_->brigadeTypes[0]);
    EXPECT_EQ(b.getBrigadeRank()->name, "Veteran");
    EXPECT_TRUE(b.getBrigadeType()->hasMedalID(8));
    EXPECT_FALSE(b.getBrigadeType()->hasMedalID(4));
    b.brigadeTypeId = 6;
    EXPECT_EQ(b.getBrigadeType(), nullptr);
    // Without a type record the rank is the shared unrecruited one and not null, unlike the type
    // itself.
    EXPECT_EQ(b.getBrigadeRank(), &BrigadeRank::unrecruited());
}

TEST(BrigadeOrderings, NameThenIdAndSortTypeFirst) {
    Brigade a;
    a.name = "Alpha";
    a.progressId = 9;
    Brigade a2 = a;
    // Same name, lower progress id: this is the case where the id decides.
    a2.progressId = 3;
    Brigade ab;
    ab.name = "Alphabet";  // a longer name after its prefix
    Brigade lower;
    lower.name = "alpha";  // byte order: lower case after upper case
    EXPECT_TRUE(Brigade::compareByName(a2, a));
    EXPECT_TRUE(Brigade::compareByName(a, ab));
    EXPECT_TRUE(Brigade::compareByName(ab, lower));
    EXPECT_FALSE(Brigade::compareByName(a, a));
    lower.contractSortType = 1;
    a.contractSortType = 2;
    // By name "alpha" comes after "Alpha", but its sort type 1 is compared first and puts it
    // ahead.
    EXPECT_TRUE(Brigade::compareUsableForContract(lower, a));

    // The lower sort value wins even though "Zed" comes after "Abe".
    BrigadeRecruitable cheap{Brigade(), 10};
    cheap.brigade.name = "Zed";
    BrigadeRecruitable dear{Brigade(), 20};
    dear.brigade.name = "Abe";
    BrigadeRecruitable sameName = cheap;
    // Sort value and name are the same, so the brigade type id is left to decide.
    sameName.brigade.brigadeTypeId = 4;
    EXPECT_TRUE(BrigadeRecruitable::compareUsableForHire(cheap, dear));
    EXPECT_TRUE(BrigadeRecruitable::compareUsableForHire(cheap, sameName));
    EXPECT_FALSE(BrigadeRecruitable::compareUsableForHire(sameName, cheap));
}

TEST(MatchSummaryOrder, OldestFirstAndNewestFirst) {
    const auto m = [](int age, int countdown, int requestId) {
        MatchSummary s;
        s.age = age;
        s.countdown = countdown;
        s.requestId = requestId;
        return s;
    };
    // "Less" means older: first the greater age, then the lower countdown, then the lower request
    // id. Newest first is the reverse, and an entry compared with itself gives false both ways, as
    // std::sort requires.
    const struct {
        MatchSummary a, b;
        bool less, newer;
    } cases[] = {
        {m(100, 5, 1), m(50, 5, 2), true, false}, {m(50, 3, 1), m(50, 9, 2), true, false},
        {m(50, 9, 1), m(50, 9, 2), true, false},  // equal age and countdown: the higher request id is newer
        {m(50, 9, 2), m(50, 9, 1), false, true},  {m(50, 9, 2), m(50, 9, 2), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less);
        EXPECT_EQ(MatchSummary::compareNewestFirst(c.a, c.b), c.newer);
    }
    std::vector<MatchSummary> list = {m(50, 9, 1), m(10, 0, 3), m(50, 9, 2)};
    std::sort(list.begin(), list.end(), MatchSummary::compareNewestFirst);
    EXPECT_EQ(list[0].requestId, 3);
    EXPECT_EQ(list[1].requestId, 2);
    EXPECT_EQ(list[2].requestId, 1);
}

TEST(MatchStatusKeys, TextKeysAndGroups) {
    EXPECT_STREQ(matchStatusTextKey(MatchStatusTurnMy), "MS_TURN_MY");
    EXPECT_STREQ(matchStatusTextKey(MatchStatusDraw), "MS_DRAW");
    EXPECT_STREQ(matchStatusTextKey(14), "MS_UNKNOWN");
    EXPECT_STREQ(matchStatusTextKey(-1), "MS_UNKNOWN");
    // Checks each status from 0 to 14 against both groups. Finished is not one unbroken range: it
    // is 5 to 8 and 13, with the declined and retracted ones, 9 to 12, in between.
    for (int s = 0; s <= 14; ++s) {
        EXPECT_EQ(isFinishedMatchStatus(s), s == 5 || s == 6 || s == 7 || s == 8 || s == 13) << s;
        EXPECT_EQ(isDeclinedOrRetractedMatchStatus(s), s >= 9 && s <= 12) << s;
    }
}

TEST(MultiplayerFriendOrder, KindFirstThenTheNamesOfThatKind) {
    engine::testing::Harness harness;
    const auto friendOf = [](int kind, const char* name, const char* fbName, const char* fbText) {
        MultiplayerFriend f;
        f.kind = kind;
        f.name = name;
        f.facebookName = fbName;
        f.facebookText4 = fbText;
        return f;
    };
    // A new friend is stamped with the clock's time, which is why the harness is set up first.
    EXPECT_EQ(MultiplayerFriend().created, static_cast<int>(harness.clock().wallSeconds()));
    const MultiplayerFriend fb1 = friendOf(1, "zz", "Ann", "x");
    const MultiplayerFriend fb2 = friendOf(1, "aa", "Ann", "x");
    // The two differ only in name, which kind 1 does not compare, so neither comes before the
    // other.
    EXPECT_FALSE(fb1 < fb2);
    EXPECT_FALSE(fb2 < fb1);
    EXPECT_TRUE(friendOf(1, "", "Ann", "a") < friendOf(1, "", "Ann", "b"));
    // For kind 0 the name decides, Bob before Cid, although their Facebook names would put them
    // the other way round.
    EXPECT_TRUE(friendOf(0, "Bob", "Zed", "") < friendOf(0, "Cid", "Abe", ""));

    // Mixed kinds: account friends first, each group in its own order.
    std::vector<MultiplayerFriend> list = {friendOf(1, "", "Bea", ""), friendOf(0, "Yul", "", ""),
                                           friendOf(1, "", "Ada", ""), friendOf(0, "Ben", "", "")};
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list[0].name, "Ben");
    EXPECT_EQ(list[1].name, "Yul");
    EXPECT_EQ(list[2].facebookName, "Ada");
    EXPECT_EQ(list[3].facebookName, "Bea");
}

TEST(ContractText, BackslashNBecomesALineBreakInTheLongTexts) {
    Contract c;
    c.name = "North\\nPass";
    c.image = "a\\nb.png";
    // Only a backslash followed by n is replaced. The double backslash before x and the single one
    // at the end stay as they are, so a trailing backslash must not make the search run past the
    // end.
    c.description = "One\\nTwo\\\\x\\";
    c.text4 = "\\n";
    c.text9 = "a\\tb";
    c.text10 = "\\n\\n";
    c.cleanStringsForDisplay();
    // Name and image are left as they came, even where they contain the same two characters.
    EXPECT_EQ(c.name, "North\\nPass");
    EXPECT_EQ(c.image, "a\\nb.png");
    EXPECT_EQ(c.description, "One\nTwo\\\\x\\");
    EXPECT_EQ(c.text4, "\n");
    EXPECT_EQ(c.text9, "a\\tb");
    EXPECT_EQ(c.text10, "\n\n");
}

}  // namespace
