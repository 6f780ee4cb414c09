// The profile's reply parsers on hand-built parameter tables, with no engine:
// what each reply stores, what mistyped values read as, and which replies
// leave the profile as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CatalogTestSupport.h"
#include "engine/Platform.h"
#include "profile/PlayerProfile.h"

namespace {

using profiletest::Entry;

// Feeds hand-built reply tables to the profile's store methods and checks the return value, the
// stored fields and the update stamps. Entry chains build the nested tables, table() wraps them as
// values, rows() numbers them, and Reply puts the result under byte keys at the top level. The
// fixture gives each test its own profile and a manual clock, so a stamp can be compared exactly
// with now(). Tests of unusable replies store a good one first, since a profile still at its first
// values could not show that it was left alone.
RT::Object table(const RT::Hashtable& t) { return RT::ValueObject<RT::Hashtable>(t); }
RT::Object table(const Entry& e) { return table(e.table()); }

// A reply's parameter table: byte keys at the top. It passes as the
// parsers' parameter pointer.
class Reply : public RT::Hashtable {
public:
    // Both short setters go through put(), which returns the Reply itself, so calls can be chained
    // on a temporary.
    Reply& i(char key, int value) { return put(key, RT::ValueObject<int>(value)); }
    Reply& t(char key, const profiletest::Entry& value) { return put(key, table(value)); }
    Reply& put(char key, const RT::Object& value) {
        // The call names the base class because Reply::put hides RT::Hashtable::put. The char is
        // stored as a byte key, so 'f' becomes byte 102; the rows further down use int keys
        // instead.
        RT::Hashtable::put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)), value);
        return *this;
    }
    // Lets a temporary such as Reply().t('f', p) be passed where the parsers take a pointer. The
    // pointer holds only until the end of that full expression, so a reply that is kept in a table
    // of cases has to be a named local.
    operator const RT::Hashtable*() const { return this; }
};

// A table of rows under int keys 1, 2, ... in order.
Entry rows(std::initializer_list<Entry> list) {
    Entry out;
    int key = 1;
    for (const Entry& e : list) out.put(key++, table(e));
    return out;
}

// GoogleTest builds a new fixture for each test, so nothing stored by one test is seen by the
// next.
class ProfileReplies : public ::testing::Test {
protected:
    void SetUp() override { engine::platform::setClock(&clock_); }
    // The clock is a member and dies with the fixture, so the platform must let go of its address
    // first.
    void TearDown() override { engine::platform::setClock(nullptr); }

    // Cut to whole seconds, because the profile keeps its update times as ints.
    int now() { return static_cast<int>(clock_.wallSeconds()); }

    engine::platform::ManualClock clock_{5'000'000.0};
    PlayerProfile profile_;
};

// ---- stat reply ----

Entry fullPlayer() {
    // The player table that serves as the full, well-formed reply. Its plain numbers are all
    // non-zero and differ from each other, so a key that is not read, or is read into the wrong
    // field, shows up in the checks.
    Entry p;
    p.s(1, "Aldric")
        .i(3, 2)
        .i(9, 45)
        .i(10, 1200)
        .i(11, 1)
        .i(18, 77)
        .i(19, 150)
        .i(20, 4)
        .i(21, 990)
        .i(22, 300)
        .s(23, "fb-77")
        .i(24, 3);
    // Each favour row has the nation index under 1 and the value under 2: nation 2 gets 40, and
    // the row for nation 9 has no place to go.
    p.put(5, table(rows({Entry().i(1, 2).i(2, 40), Entry().i(1, 9).i(2, 5)})));
    Entry brigades;
    // Brigades are keyed by progress id, not by row number: key 31 becomes progressId 31, while
    // the brigade type id sits inside the row under 1.
    brigades.put(31, table(Entry().i(1, 8).s(2, "Ironhides").o(3, true).o(4, true).i(5, 600)));
    // Leaves out keys 3 to 5, so the flags of this brigade must read as false.
    brigades.put(32, table(Entry().i(1, 9).s(2, "Greycloaks")));
    brigades.put(33, RT::ValueObject<int>(4));  // not a row
    p.put(12, table(brigades));
    Entry divisions;
    // The ids go in as 12, 3, 7 while the test expects 3, 7, 12, so the order in the profile
    // cannot come from the order of insertion.
    for (int id : {12, 3, 7}) {
        Entry slots;
        // Slots are keyed by slot number and hold the brigade's progress id under 1. Division 12
        // thus has 120 in slot 1 and 121 in slot 2.
        slots.put(1, table(Entry().i(1, id * 10)));
        slots.put(2, table(Entry().i(1, id * 10 + 1)));
        // Each flag is set on one division only, 3 for key 3 and 7 for key 4, so the test can tell
        // the match flag from the contract flag.
        const Entry division = Entry().s(1, "D" + std::to_string(id)).o(3, id == 3).o(4, id == 7);
        // The slots are put into a copy because division is const.
        divisions.put(id, table(Entry(division).put(2, table(slots))));
    }
    p.put(13, table(divisions));
    // Three medal entries at positions 2, 4 and 7 (dropped), and one without
    // a position (dropped).
    Entry medals = rows({Entry().i(1, 501).i(4, 2), Entry().i(1, 502).i(4, 4), Entry().i(1, 503).i(4, 7)});
    medals.put(9, table(Entry().i(1, 504)));
    // The second brigade type has an id and nothing else, which gives the case of a row without a
    // medal table.
    p.put(14, table(rows({Entry().i(1, 8).i(2, 350).i(3, 2).put(4, table(medals)), Entry().i(1, 9)})));
    return p;
}

TEST_F(ProfileReplies, StatReplyFillsTheProfile) {
    // Nation 0 is not named in the reply, so it needs a value beforehand to show that the reply
    // leaves it alone.
    profile_.setFavourForNation(11, 0);
    ASSERT_TRUE(profile_.storeDataFromRetrieveStat(1, Reply().t('f', fullPlayer())));

    EXPECT_EQ(profile_.getStatUpdateTime(), now());
    EXPECT_EQ(profile_.getCommanderName(), "Aldric");
    EXPECT_EQ(profile_.getNation(), 2);
    EXPECT_EQ(profile_.getCrests(), 45);
    EXPECT_EQ(profile_.getSilver(), 1200);
    EXPECT_TRUE(profile_.getRenown());
    EXPECT_EQ(profile_.getPlayerID(), 77);
    EXPECT_EQ(profile_.getLodestoneToSilverValue(), 150);
    EXPECT_EQ(profile_.getPlayerLevel(), 4);
    EXPECT_EQ(profile_.getPlayerXP(), 990);
    EXPECT_EQ(profile_.tutorialState, 300);
    EXPECT_EQ(profile_.linkedFacebookId, "fb-77");
    EXPECT_EQ(profile_.getSilverToLodestoneValue(), 3);

    // Favour: index 2 named, index 9 out of range, index 0 not named.
    EXPECT_EQ(profile_.getFavourForNation(0), 11);
    EXPECT_EQ(profile_.getFavourForNation(2), 40);
    EXPECT_EQ(profile_.getFavourForNation(9), 0);

    // Three keys were sent, but the plain int under 33 is no row and makes no brigade.
    ASSERT_EQ(profile_.brigades.size(), 2u);
    const Brigade& b = profile_.brigades[0];
    EXPECT_EQ(b.progressId, 31);
    EXPECT_EQ(b.brigadeTypeId, 8);
    EXPECT_EQ(b.name, "Ironhides");
    EXPECT_TRUE(b.flag);
    EXPECT_TRUE(b.inDivision);
    EXPECT_EQ(b.cooldown, 600);
    EXPECT_EQ(profile_.brigades[1].progressId, 32);
    EXPECT_FALSE(profile_.brigades[1].inDivision);

    ASSERT_EQ(profile_.divisions.size(), 3u);
    EXPECT_EQ(profile_.divisions[0].id, 3);
    EXPECT_EQ(profile_.divisions[1].id, 7);
    EXPECT_EQ(profile_.divisions[2].id, 12);
    EXPECT_TRUE(profile_.divisions[0].inMultiplayerMatch);
    EXPECT_TRUE(profile_.divisions[1].onContract);
    EXPECT_EQ(profile_.divisions[2].name, "D12");
    EXPECT_EQ(profile_.divisions[2].GetBrigadeProgressIDAtSlot(2), 121);

    ASSERT_EQ(profile_.brigadeTypes.size(), 2u);
    EXPECT_EQ(profile_.brigadeTypes[0].experience, 350);
    EXPECT_EQ(profile_.brigadeTypes[0].rankId, 2);
    // The list has four places and a medal's index is its position less 2: 501 at position 2 lands
    // at index 0 and 502 at position 4 at index 2. Position 7 would be index 5, past the end.
    // Places without a medal hold 0.
    EXPECT_EQ(profile_.brigadeTypes[0].medalIds, (std::vector<int>{501, 0, 502, 0}));
    EXPECT_TRUE(profile_.brigadeTypes[1].medalIds.empty());
}

TEST_F(ProfileReplies, StatReplyReadsMistypedValuesAsDefaults) {
    // The full reply comes first so that a default read from a mistyped value can be told from a
    // field that was not written: silver has to go from 1200 to 0, for example.
    profile_.storeDataFromRetrieveStat(1, Reply().t('f', fullPlayer()));
    Entry p;
    // Each value has a type its key does not take: an int for the name, text for silver, player id
    // and tutorial state, a bool for crests and an int for the linked id.
    p.i(1, 5).s(10, "1200").o(9, true).s(18, "77").s(22, "0").i(23, 1);
    // In a reply -1 reads as no renown, although setHasCompletedCampaign(-1) turns renown on. The
    // two ways in do not treat negative numbers alike.
    p.put(11, RT::ValueObject<int>(-1));
    p.put(12, RT::ValueObject<int>(3));  // not a table: no brigades
    // The slots value is an int instead of a table. The division is still kept, with its name and
    // an empty slot list.
    p.put(13, table(Entry().put(4, table(Entry().s(1, "Reserve").put(2, RT::ValueObject<int>(1))))));
    ASSERT_TRUE(profile_.storeDataFromRetrieveStat(1, Reply().t('f', p)));

    EXPECT_EQ(profile_.getCommanderName(), "");
    EXPECT_EQ(profile_.getSilver(), 0);
    EXPECT_EQ(profile_.getCrests(), 0);
    EXPECT_EQ(profile_.getPlayerID(), 0);
    // A mistyped value reads 0, not the 1000 that a new profile starts with.
    EXPECT_EQ(profile_.tutorialState, 0);
    EXPECT_EQ(profile_.linkedFacebookId, "");
    EXPECT_FALSE(profile_.getRenown());
    EXPECT_TRUE(profile_.brigades.empty());
    // Key 14 is missing here. An accepted reply replaces the list all the same, so the two types
    // from the first reply are gone.
    EXPECT_TRUE(profile_.brigadeTypes.empty());
    ASSERT_EQ(profile_.divisions.size(), 1u);
    EXPECT_EQ(profile_.divisions[0].name, "Reserve");
    EXPECT_TRUE(profile_.divisions[0].slots.empty());
    // Favours not named keep their values.
    EXPECT_EQ(profile_.getFavourForNation(2), 40);
}

TEST_F(ProfileReplies, UnusableStatRepliesChangeNothing) {
    ASSERT_TRUE(profile_.storeDataFromRetrieveStat(1, Reply().t('f', fullPlayer())));
    // Taken before the clock moves on by 60 seconds, so a rejected reply that still set the stamp
    // would be caught.
    const int stamped = now();
    clock_.advance(60);

    const Reply withoutTable = Reply().i('g', 3);
    const Reply wrongShape = Reply().i('f', 3);
    const Reply emptyTable = Reply().t('f', Entry());
    // Well-formed, but sent with return code -100 below: the code alone must be enough to turn it
    // down.
    const Reply good = Reply().t('f', Entry().s(1, "Other").i(18, 5));
    // The cases hold bare pointers, so the replies they point to are named locals that outlive the
    // loop. Return code 1 is the one that the accepted calls in these tests use.
    const struct {
        const char* name;
        int returnCode;
        const RT::Hashtable* parameters;
    } cases[] = {
        {"timed out", -101, nullptr},
        {"refused with a table", -100, &good},
        {"success without parameters", 1, nullptr},
        {"success without 'f'", 1, &withoutTable},
        {"success with 'f' not a table", 1, &wrongShape},
        {"success with an empty player table", 1, &emptyTable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(profile_.storeDataFromRetrieveStat(c.returnCode, c.parameters));
        EXPECT_EQ(profile_.getStatUpdateTime(), stamped);
        EXPECT_EQ(profile_.getCommanderName(), "Aldric");
        EXPECT_EQ(profile_.getPlayerID(), 77);
        EXPECT_EQ(profile_.brigades.size(), 2u);
        EXPECT_EQ(profile_.divisions.size(), 3u);
    }
}

TEST_F(ProfileReplies, FirstValuesAndOutOfRangeIndexes) {
    EXPECT_EQ(profile_.tutorialState, 1000);
    EXPECT_EQ(profile_.getPlayerID(), -1);
    // The value comes first and the nation index second, so these two calls try to write 9 at
    // index 5 and at index -1. Both are out of range and are dropped.
    profile_.setFavourForNation(9, 5);
    profile_.setFavourForNation(9, -1);
    // Runs one past each end of the range, so reading with a bad index is covered as well as
    // writing with one: it gives 0.
    for (int n = -1; n <= 5; ++n) EXPECT_EQ(profile_.getFavourForNation(n), 0);

    // Banner item categories run from 1 to 8. Of the three calls only the last has a category in
    // range, and it must not show up under the neighbouring category 7.
    profile_.addBannerItemUnlock(9, 4);
    profile_.addBannerItemUnlock(0, 4);
    profile_.addBannerItemUnlock(8, 4);
    EXPECT_FALSE(profile_.getBannerItemUnlock(9, 4));
    EXPECT_FALSE(profile_.getBannerItemUnlock(0, 4));
    EXPECT_TRUE(profile_.getBannerItemUnlock(8, 4));
    EXPECT_FALSE(profile_.getBannerItemUnlock(7, 4));
}

// ---- match list ----

Entry match(int status, int id3, int id11 = 0, int age = 0, int countdown = 0) {
    // Key 3 has two meanings. With key 11 at 0 it is the request id and the match id stays 0, so
    // match(1, 57) is request 57. With key 11 set it is the match id, so match(6, 20, 9) is match
    // 20 of request 9.
    return Entry().i(1, status).i(3, id3).i(11, id11).i(6, age).i(4, countdown);
}

Reply listReply(std::initializer_list<Entry> entries, int serverTime = 5000, int randomCount = 0) {
    // The server's time goes under 'g', the count of random challenges under 'h' and the entries
    // under 'f'.
    return Reply().i('h', randomCount).i('g', serverTime).t('f', rows(entries));
}

std::vector<int> requestIds(const std::vector<MatchSummary>& list) {
    // The ids keep the order of the list, so one comparison checks both which entries are there
    // and how they are sorted.
    std::vector<int> ids;
    for (const MatchSummary& m : list) ids.push_back(m.requestId);
    return ids;
}

TEST_F(ProfileReplies, MatchListReadsEveryKey) {
    Entry full = match(4, 57, 8, 30, 600);
    full.s(2, "Morwen").i(7, 70).i(8, 80).i(9, 6).i(12, 3).o(13, true);
    Entry banner;
    // Each key carries its own number, and the keys run one past either end of the eight that are
    // read. The result must be 102 to 109, without 101 and 110.
    for (int k = 101; k <= 110; ++k) banner.i(k, k);
    full.put(5, table(banner));
    ASSERT_TRUE(profile_.storeDataFromMatchMakingGameListRefresh(1, listReply({full}, 5000, 2)));

    EXPECT_EQ(profile_.getMatchSummariesServerTime(), 5000);
    EXPECT_EQ(profile_.randomChallengesInProgress, 2);
    EXPECT_EQ(profile_.getMatchSummariesUpdateTime(), now());
    ASSERT_EQ(profile_.matchSummaries.size(), 1u);
    const MatchSummary& m = profile_.matchSummaries[0];
    EXPECT_EQ(m.matchId, 57);
    EXPECT_EQ(m.requestId, 8);
    EXPECT_EQ(m.status, MatchStatusTurnOther);
    EXPECT_EQ(m.opponentName, "Morwen");
    EXPECT_EQ(m.countdown, 600);
    EXPECT_EQ(m.age, 30);
    EXPECT_EQ(m.value7, 70);
    EXPECT_EQ(m.value8, 80);
    EXPECT_EQ(m.turnNumber, 6);
    EXPECT_EQ(m.unreadChatCount, 3);
    EXPECT_TRUE(m.noView);
    EXPECT_EQ(m.opponentBanner.values, (std::array<int, 8>{102, 103, 104, 105, 106, 107, 108, 109}));
}

TEST_F(ProfileReplies, MatchListIdsAndTheUnseenFinishedFlag) {
    ASSERT_TRUE(profile_.storeDataFromMatchMakingGameListRefresh(
        1, listReply(
               {match(1, 57), match(6, 20, 9).o(10, true), match(4, 21, 10).o(10, true), match(6, 22, 11).i(10, 1)})));
    const auto& list = profile_.matchSummaries;
    ASSERT_EQ(list.size(), 4u);
    // Searches by request id so that the checks do not depend on how the list is sorted. An id
    // that is not found gives a default summary with MatchStatusUnknown, so a status check fails
    // instead of reading past the end.
    auto byRequest = [&list](int id) {
        for (const MatchSummary& m : list)
            if (m.requestId == id) return m;
        return MatchSummary();
    };
    // Key 11 is 0 for this entry, so 57 became the request id and there is no match id.
    EXPECT_EQ(byRequest(57).matchId, 0);
    EXPECT_EQ(byRequest(9).matchId, 20);
    EXPECT_EQ(byRequest(9).status, MatchStatusTurnMy);      // finished, not yet seen
    EXPECT_EQ(byRequest(10).status, MatchStatusTurnOther);  // the flag only turns finished ones
    EXPECT_EQ(byRequest(11).status, MatchStatusLose);       // an int 1 is not the bool
}

TEST_F(ProfileReplies, MatchListMergesByRequestIdAndBringsHeldEntriesForward) {
    ASSERT_TRUE(profile_.storeDataFromMatchMakingGameListRefresh(
        1, listReply({match(3, 1, 0, 10, 100), match(4, 2, 0, 20, 200)}, 5000)));
    // The held entry for request 1 moves on by these 30 seconds: countdown 100 becomes 70 and age
    // 10 becomes 40. The server time jumps by 1000 between the two replies, so the difference has
    // to come from the local clock.
    clock_.advance(30);
    // Request 2 again, twice in one reply: the later one stays.
    ASSERT_TRUE(profile_.storeDataFromMatchMakingGameListRefresh(
        1, listReply({match(5, 2, 0, 0, 50), match(6, 2, 0, 0, 60)}, 6000)));

    EXPECT_EQ(profile_.getMatchSummariesServerTime(), 6000);
    ASSERT_EQ(profile_.matchSummaries.size(), 2u);
    // Newest first: request 2 has just come in with age 0, while request 1 is now 40 seconds old.
    EXPECT_EQ(requestIds(profile_.matchSummaries), (std::vector<int>{2, 1}));
    EXPECT_EQ(profile_.matchSummaries[0].status, MatchStatusLose);
    EXPECT_EQ(profile_.matchSummaries[0].countdown, 60);
    EXPECT_EQ(profile_.matchSummaries[1].countdown, 70);
    EXPECT_EQ(profile_.matchSummaries[1].age, 40);
}

TEST_F(ProfileReplies, MatchListKeepsTenFinishedAndTenDeclined) {
    std::vector<Entry> entries;
    // Ages 0 to 11 for request ids 100 to 111, so the two oldest, which have to go, are 110 and
    // 111.
    for (int i = 0; i < 12; ++i) entries.push_back(match(MatchStatusWin, 100 + i, 0, i));
    for (int i = 0; i < 3; ++i) entries.push_back(match(MatchStatusDeclined, 200 + i, 0, i));
    // Declined and retracted entries share one limit of ten. The three declined ones are younger,
    // at ages 0 to 2, so they stay and leave seven places for the youngest of these eleven.
    for (int i = 0; i < 11; ++i) entries.push_back(match(MatchStatusRetractedOpponent, 300 + i, 0, 20 + i));
    // The oldest entries of all, at ages 50 to 61. All twelve must stay, since neither limit
    // applies to matches still being played.
    for (int i = 0; i < 12; ++i) entries.push_back(match(MatchStatusTurnMy, 400 + i, 0, 50 + i));
    Entry f;
    // Built by hand because rows() takes an initializer list, which cannot be filled from a
    // vector.
    for (std::size_t i = 0; i < entries.size(); ++i) f.put(static_cast<int>(i + 1), table(entries[i]));
    ASSERT_TRUE(profile_.storeDataFromMatchMakingGameListRefresh(1, Reply().i('g', 1).t('f', f)));

    int won = 0, declined = 0, retracted = 0, turns = 0;
    for (const MatchSummary& m : profile_.matchSummaries) {
        // A comparison adds 1 when true and 0 when false.
        won += m.status == MatchStatusWin;
        declined += m.status == MatchStatusDeclined;
        retracted += m.status == MatchStatusRetractedOpponent;
        turns += m.status == MatchStatusTurnMy;
        if (m.status == MatchStatusWin) {
            EXPECT_LT(m.requestId, 110);  // the two oldest go
        }
    }
    EXPECT_EQ(won, 10);
    EXPECT_EQ(declined, 3);
    EXPECT_EQ(retracted, 7);  // ten declined or retracted in all
    EXPECT_EQ(turns, 12);
    // Trimming must leave the list sorted as a whole, not group by group.
    EXPECT_TRUE(std::is_sorted(profile_.matchSummaries.begin(), profile_.matchSummaries.end(),
                               MatchSummary::compareNewestFirst));
}

TEST_F(ProfileReplies, UnusableMatchListRepliesChangeNothing) {
    ASSERT_TRUE(profile_.storeDataFromMatchMakingGameListRefresh(1, listReply({match(3, 1)}, 5000, 1)));
    const int stamped = now();
    clock_.advance(30);
    // Carries a new server time and challenge count but no list. The checks below show that
    // neither is taken over unless the list is there too.
    const Reply withoutList = Reply().i('g', 9000).i('h', 4);
    const Reply goodButRefused = listReply({match(4, 2)}, 9000, 4);
    const std::pair<int, const RT::Hashtable*> cases[] = {
        {-101, nullptr}, {-1, &goodButRefused}, {1, nullptr}, {1, &withoutList}};
    for (auto [code, params] : cases) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(profile_.storeDataFromMatchMakingGameListRefresh(code, params));
        EXPECT_EQ(profile_.getMatchSummariesServerTime(), 5000);
        EXPECT_EQ(profile_.getMatchSummariesUpdateTime(), stamped);
        EXPECT_EQ(profile_.randomChallengesInProgress, 1);
        EXPECT_EQ(requestIds(profile_.matchSummaries), std::vector<int>{1});
    }

    // A row that is not a table is skipped; the rest is read.
    Entry f = rows({match(4, 3)});
    f.put(7, RT::ValueObject<int>(12));
    EXPECT_TRUE(profile_.storeDataFromMatchMakingGameListRefresh(1, Reply().i('g', 6000).t('f', f)));
    // Request 3 joins request 1, which was still held from the first reply. The int under key 7
    // adds nothing.
    EXPECT_EQ(profile_.matchSummaries.size(), 2u);

    // Clearing resets the server time together with the entries.
    profile_.clearMatchSummaries();
    EXPECT_TRUE(profile_.matchSummaries.empty());
    EXPECT_EQ(profile_.getMatchSummariesServerTime(), 0);
}

TEST_F(ProfileReplies, UpdatesChangeTheLastEntryOfTheMatch) {
    // Two entries share match id 4, and an update must reach the second and leave the first at its
    // default status.
    profile_.matchSummaries.resize(3);
    profile_.matchSummaries[0].matchId = 4;
    profile_.matchSummaries[1].matchId = 4;
    profile_.matchSummaries[2].matchId = 6;
    profile_.updateMatchWithNewStatus(4, MatchStatusTurnOther);
    profile_.updateMatchWithNewUnreadMessageCount(4, 9);
    EXPECT_EQ(profile_.matchSummaries[0].status, MatchStatusUnknown);
    EXPECT_EQ(profile_.matchSummaries[1].status, MatchStatusTurnOther);
    EXPECT_EQ(profile_.matchSummaries[1].unreadChatCount, 9);

    // No entry has match id 5, so both updates must leave the list exactly as this copy has it.
    const std::vector<MatchSummary> before = profile_.matchSummaries;
    profile_.updateMatchWithNewStatus(5, MatchStatusWin);
    profile_.updateMatchWithNewUnreadMessageCount(5, 1);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(profile_.matchSummaries[i].status, before[i].status);
        EXPECT_EQ(profile_.matchSummaries[i].unreadChatCount, before[i].unreadChatCount);
    }

    // The three entries are now unknown, the other player's turn and a pending request to this
    // player. Only the last one counts as waiting for the player.
    profile_.matchSummaries[2].status = MatchStatusMyRequestPending;
    EXPECT_EQ(profile_.countMatchesAwaitingPlayer(), 1);
}

// ---- contracts ----

TEST_F(ProfileReplies, ContractsReplyReplacesTheList) {
    // Three old entries, so the two expected later show that the list was replaced and not added
    // to.
    profile_.contracts.resize(3);
    Entry f;
    // The table's key is the contract id, here 14. The long texts under 3, 4, 9 and 10 hold a
    // backslash and an n as two characters, which the parser turns into a real line break.
    f.put(14, table(Entry()
                        .s(2, "The Ford")
                        .s(3, "Hold the ford.\\nThen the hill.")
                        .s(4, "a\\nb")
                        .s(5, "ford.png")
                        .i(6, 2)
                        .s(9, "x\\ny")
                        .s(10, "p\\nq")
                        .i(11, 11)
                        .i(12, 12)
                        .put(13, RT::ValueObject<float>(0.25f))
                        .put(14, RT::ValueObject<float>(0.75f))
                        .i(15, 2)
                        .i(16, 3)
                        .i(18, 250)
                        .i(20, 20)
                        .i(22, 901)));
    // Neither position is a float: key 13 is an int and key 14 a double.
    f.put(3, table(Entry().s(2, "Skirmish").i(13, 1).put(14, RT::ValueObject<double>(0.5))));
    f.put(4, RT::ValueObject<int>(1));  // not a row
    ASSERT_TRUE(profile_.storeDataFromRetrieveContracts(1, Reply().i('g', 2).i('h', 3600).i('i', 7200).t('f', f)));

    EXPECT_EQ(profile_.getContractsUpdateTime(), now());
    EXPECT_EQ(profile_.completedSkirmishes, 2);
    EXPECT_EQ(profile_.secondsToSkirmishReset, 3600);
    EXPECT_EQ(profile_.secondsToMinorContractReset, 7200);
    ASSERT_EQ(profile_.contracts.size(), 2u);
    // Contract 14 comes before contract 3, so callers must not take the list to be in order of id.
    const Contract& c = profile_.contracts[0];
    EXPECT_EQ(c.id, 14);
    EXPECT_EQ(c.name, "The Ford");
    EXPECT_EQ(c.description, "Hold the ford.\nThen the hill.");
    EXPECT_EQ(c.text4, "a\nb");
    EXPECT_EQ(c.text9, "x\ny");
    EXPECT_EQ(c.text10, "p\nq");
    EXPECT_EQ(c.image, "ford.png");
    EXPECT_EQ(c.contractType, 2);
    EXPECT_EQ(c.value11, 11);
    EXPECT_EQ(c.value12, 12);
    EXPECT_FLOAT_EQ(c.positionX, 0.25f);
    EXPECT_FLOAT_EQ(c.positionY, 0.75f);
    EXPECT_EQ(c.state, 2);
    EXPECT_EQ(c.nation, 3);
    EXPECT_EQ(c.silverCost, 250);
    EXPECT_EQ(c.value20, 20);
    EXPECT_EQ(c.matchId, 901);
    // Positions are floats: an int or a double reads 0.
    EXPECT_EQ(profile_.contracts[1].id, 3);
    EXPECT_EQ(profile_.contracts[1].positionX, 0);
    EXPECT_EQ(profile_.contracts[1].positionY, 0);
    // The lookup gives the address of the entry inside the vector, so such a pointer does not
    // outlast the next replacement of the list.
    EXPECT_EQ(profile_.getContractWithID(3), &profile_.contracts[1]);
    EXPECT_EQ(profile_.getContractWithID(4), nullptr);

    // Has a new skirmish count under 'g' but no contract table. The count must stay at 2, as it is
    // only taken along with the table.
    const Reply withoutTable = Reply().i('g', 9);
    EXPECT_FALSE(profile_.storeDataFromRetrieveContracts(1, &withoutTable));
    EXPECT_FALSE(profile_.storeDataFromRetrieveContracts(-101, nullptr));
    EXPECT_FALSE(profile_.storeDataFromRetrieveContracts(-1, Reply().t('f', Entry())));
    EXPECT_EQ(profile_.contracts.size(), 2u);
    EXPECT_EQ(profile_.completedSkirmishes, 2);
}

// ---- purchases, banner, banner items, purchasable items ----

Entry strings(std::initializer_list<const char*> list) {
    Entry e;
    // Keys start at 0 here, not at 1 as in rows().
    int key = 0;
    for (const char* s : list) e.s(key++, s);
    return e;
}

TEST_F(ProfileReplies, PurchasedProductsReplacedOnSuccessEmptiedOnRefusal) {
    Entry f = strings({"com.game.silver1", "com.game.premium"});
    f.i(9, 4);  // not a product id
    ASSERT_TRUE(profile_.storeDataFromRetrievePurchasedProducts(1, Reply().t('f', f)));
    EXPECT_EQ(profile_.purchasedProductIds, (std::vector<std::string>{"com.game.silver1", "com.game.premium"}));
    EXPECT_TRUE(profile_.hasPremiumPurchase);
    EXPECT_TRUE(profile_.getProductPurchased("com.game.premium"));
    // A product has to match by its whole id; one letter short is not a match, and a null id is
    // simply not purchased.
    EXPECT_FALSE(profile_.getProductPurchased("com.game.premiu"));
    EXPECT_FALSE(profile_.getProductPurchased(nullptr));

    // Kept on a time-out, on another failure and on a success without its list.
    EXPECT_FALSE(profile_.storeDataFromRetrievePurchasedProducts(-101, nullptr));
    EXPECT_FALSE(profile_.storeDataFromRetrievePurchasedProducts(-100, nullptr));
    EXPECT_FALSE(profile_.storeDataFromRetrievePurchasedProducts(1, Reply().i('f', 2)));
    EXPECT_EQ(profile_.purchasedProductIds.size(), 2u);

    ASSERT_TRUE(profile_.storeDataFromRetrievePurchasedProducts(1, Reply().t('f', strings({"com.game.banner"}))));
    EXPECT_EQ(profile_.purchasedProductIds, std::vector<std::string>{"com.game.banner"});
    // The flag follows the new list: no premium product in it, no premium.
    EXPECT_FALSE(profile_.hasPremiumPurchase);

    // Return code -1 empties the list, unlike -100 and -101 above, which keep what was known.
    EXPECT_FALSE(profile_.storeDataFromRetrievePurchasedProducts(-1, nullptr));
    EXPECT_TRUE(profile_.purchasedProductIds.empty());

    // The id is not the same as the premium id used above, yet it sets the flag, so the flag does
    // not rest on one exact id.
    profile_.addProductPurchasedID("com.game.premium2");
    EXPECT_TRUE(profile_.hasPremiumPurchase);
}

TEST_F(ProfileReplies, BannerReplyTakesTheEightValues) {
    Reply r;
    // Keys 'f' to 'l' get 2 to 8. The sum of a char and an int is an int, hence the cast back.
    for (int i = 0; i < 7; ++i) r.i(static_cast<char>('f' + i), i + 2);
    // The eighth value is text, so it reads 0, and the reply as a whole is still accepted.
    r.put('m', RT::ValueObject<RT::JString>(RT::JString("9")));
    // The banner parser takes no return code; whether the reply can be used is judged from the
    // table alone.
    ASSERT_TRUE(profile_.storeDataFromRetrieveBanner(&r));
    EXPECT_EQ(profile_.companyBanner.values, (std::array<int, 8>{2, 3, 4, 5, 6, 7, 8, 0}));

    EXPECT_FALSE(profile_.storeDataFromRetrieveBanner(nullptr));
    EXPECT_FALSE(profile_.storeDataFromRetrieveBanner(Reply().t('f', Entry())));
    EXPECT_EQ(profile_.companyBanner.values[0], 2);
}

TEST_F(ProfileReplies, BannerItemsReplaceTheUnlocks) {
    profile_.addBannerItemUnlock(3, 99);
    // Category under 1, item under 2. Category 9 is out of range and is dropped, while both items
    // of category 1 are kept in the order they came.
    Entry f =
        rows({Entry().i(1, 1).i(2, 10), Entry().i(1, 8).i(2, 80), Entry().i(1, 9).i(2, 90), Entry().i(1, 1).i(2, 11)});
    f.put(20, RT::ValueObject<int>(5));
    ASSERT_TRUE(profile_.storeDataFromRetrieveBannerItems(Reply().t('f', f)));
    // Categories count from 1 and the array from 0, so category 1 is at index 0.
    EXPECT_EQ(profile_.bannerItemUnlocks[0], (std::vector<int>{10, 11}));
    EXPECT_TRUE(profile_.getBannerItemUnlock(8, 80));
    EXPECT_FALSE(profile_.getBannerItemUnlock(3, 99));
    EXPECT_FALSE(profile_.getBannerItemUnlock(9, 90));

    EXPECT_FALSE(profile_.storeDataFromRetrieveBannerItems(nullptr));
    EXPECT_FALSE(profile_.storeDataFromRetrieveBannerItems(Reply().i('f', 1)));
    EXPECT_TRUE(profile_.getBannerItemUnlock(1, 11));
}

TEST_F(ProfileReplies, PurchasableItemsReplaceOnlyTheProductsNamed) {
    profile_.purchasableItems["old"] = {1};
    profile_.purchasableItems["pack.a"] = {5, 6};
    // The item ids are under 2 in each inner row. They replace the old 5 and 6 of pack.a and are
    // not merged with them.
    Entry packA = Entry().s(1, "pack.a").put(2, table(rows({Entry().i(2, 30), Entry().i(2, 31)})));
    // A product with an empty item table is valid and gets an empty set.
    Entry packB = Entry().s(1, "pack.b").put(2, table(Entry()));
    ASSERT_TRUE(profile_.storeDataFromGetAllPurchasableItems(1, Reply().t('g', rows({packA, packB}))));
    EXPECT_EQ(profile_.purchasableItems["pack.a"], (std::set<int>{30, 31}));
    EXPECT_TRUE(profile_.purchasableItems["pack.b"].empty());
    EXPECT_EQ(profile_.purchasableItems["old"], std::set<int>{1});

    EXPECT_FALSE(profile_.storeDataFromGetAllPurchasableItems(-1, Reply().t('g', rows({packB}))));
    EXPECT_FALSE(profile_.storeDataFromGetAllPurchasableItems(1, nullptr));
    EXPECT_EQ(profile_.purchasableItems.size(), 3u);
}

TEST_F(ProfileReplies, RecruitListAndTraits) {
    Entry offered;
    // The key is the brigade type id and the value under 2 becomes the sort value.
    offered.put(40, table(Entry().i(2, 900)));
    offered.put(41, table(Entry().i(2, 500)));
    ASSERT_TRUE(
        profile_.storeDataFromRecruitBrigade(1, Reply().t('f', offered).t('g', rows({Entry().i(1, 7).i(2, 3600)}))));
    ASSERT_EQ(profile_.recruitableBrigades.size(), 2u);
    // Type 40 with sort value 900 comes before type 41 with 500, so storing the reply does not
    // sort by that value.
    EXPECT_EQ(profile_.recruitableBrigades[0].brigade.brigadeTypeId, 40);
    // The row carries no name, so this text is not from the reply.
    EXPECT_EQ(profile_.recruitableBrigades[0].brigade.name, "Brigade Name");
    EXPECT_EQ(profile_.recruitableBrigades[1].sortValue, 500);
    // An advisor's id and seconds go into two lists at the same index, so the lists have to stay
    // equally long.
    EXPECT_EQ(profile_.hiredAdvisorIds, std::vector<int>{7});
    EXPECT_EQ(profile_.hiredAdvisorSeconds, std::vector<int>{3600});
    EXPECT_EQ(profile_.getRecruitListUpdateTime(), now());
    EXPECT_FALSE(profile_.storeDataFromRecruitBrigade(1, nullptr));
    EXPECT_EQ(profile_.recruitableBrigades.size(), 2u);

    // Keys 0 to n-1: the missing key 1 reads 0, key 5 is past the count.
    Entry traits;
    traits.i(2, 9).i(0, 4).i(5, 1);
    ASSERT_TRUE(profile_.storeDataFromGetTraitsList(1, Reply().t('f', traits)));
    // Read by key the values are 4, 0 and 9; the stored list is in rising order.
    EXPECT_EQ(profile_.traitIds, (std::vector<int>{0, 4, 9}));
    EXPECT_FALSE(profile_.storeDataFromGetTraitsList(-101, nullptr));
    EXPECT_EQ(profile_.traitIds.size(), 3u);
}

}  // namespace
