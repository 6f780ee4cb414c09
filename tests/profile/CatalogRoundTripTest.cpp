// Every catalog: a patch reply parsed, saved, loaded back equal and looked up;
// a file cut short anywhere, or of another format, is not used; a reply of
// the wrong shape changes nothing.
#include "CatalogTestSupport.h"
#include "net/game/SentOperation.h"

namespace profiletest {
namespace {

// The pattern for the case types below: Record names the catalog, reply() builds a valid patch,
// and check() states what must be stored from it. check() runs after a store and again after a
// load from the file, so it may expect only what survives both. Its lookups compare addresses, so
// it must be given the catalog's own table and not a copy.
struct AbilityCase {
    using Record = AbilityData;
    // The ids are the entry keys 5 and 3, out of order on purpose. The leading space, line feed,
    // backslash and carriage return in the description are what a file read line by line would
    // lose without escaping.
    static RT::Hashtable reply() {
        return patchReply(
            7,
            {{5, Entry().s(1, "AblPilum").s(2, "Pilum").s(3, " two\nlines, a back\\slash\rand CR").o(4, false).i(5, 3)},
             {3, Entry().s(1, "AblCharge").s(2, "").s(3, "Strikes harder").o(4, true).i(5, 0)}});
    }
    static void check(const std::vector<Record>& t) {
        // A failed ASSERT leaves this function at once, which protects the indexing below from a
        // table that is too short.
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].id, 5);  // reply order, no sort
        EXPECT_EQ(t[0].description, " two\nlines, a back\\slash\rand CR");
        EXPECT_EQ(t[0].cooldown, 3);
        EXPECT_TRUE(t[1].passive);
        EXPECT_EQ(t[1].displayName, "");
        EXPECT_EQ(AbilityData::getAbilityData(3), &t[1]);
        EXPECT_EQ(AbilityData::getAbilityData(std::string("AblPilum")), &t[0]);
        EXPECT_EQ(AbilityData::getAbilityData(4), nullptr);
    }
};

struct UnitCase {
    using Record = UnitData;
    // Keys 3 to 15 carry ten times their number, so a wrong value names the key it came from:
    // health must be 50, from key 5. Key 18 is a nested table of ability id to value. The second
    // entry has just a name, which covers the defaults.
    static RT::Hashtable reply() {
        Entry e;
        e.s(1, "Velite").i(2, 1);
        for (int key = 3; key <= 15; ++key) e.i(key, key * 10);
        e.o(16, true).o(17, false).o(20, true).h(18, {{7, 2}, {3, 2}, {9, 1}});
        return patchReply(7, {{4, e}, {1, Entry().s(1, "Legionary")}});
    }
    static void check(const std::vector<Record>& t) {
        ASSERT_EQ(t.size(), 2u);
        const UnitData& u = t[0];
        // Units keep the order of the reply, 4 before 1.
        EXPECT_EQ(u.id, 4);
        EXPECT_EQ(u.unitClass, 30);
        EXPECT_EQ(u.health, 50);
        EXPECT_EQ(u.armour, 100);
        EXPECT_EQ(u.value13, 130);
        EXPECT_EQ(u.value12, 120);
        EXPECT_EQ(u.range, 140);
        EXPECT_TRUE(u.swarm);
        EXPECT_FALSE(u.flag17);
        EXPECT_TRUE(u.flag20);
        // Value ascending, then ability id.
        ASSERT_EQ(u.abilities.size(), 3u);
        // Ability 9 has the value 1 and goes first. Abilities 7 and 3 both have 2, so the lower id
        // wins, against their order in the reply.
        EXPECT_EQ(u.abilities[0].abilityId, 9);
        EXPECT_EQ(u.abilities[1].abilityId, 3);
        EXPECT_EQ(u.abilities[2].abilityId, 7);
        EXPECT_TRUE(t[1].abilities.empty());
        EXPECT_EQ(UnitData::getUnitDataForUnitID(1), &t[1]);
    }
};

struct BrigadeDataCase {
    using Record = BrigadeData;
    // Key 3 maps slot numbers, counted from 1, to unit ids: slot 1 goes to index 0 and slot 25 to
    // index 24. Slots 0 and 26 lie just outside that range and must be dropped without the reply
    // being refused.
    static RT::Hashtable reply() {
        return patchReply(7, {{2, Entry()
                                      .s(1, "First Legion")
                                      .i(2, 1)
                                      .h(3, {{1, 7}, {26, 9}, {0, 8}, {25, 4}})
                                      .i(4, 1)
                                      .i(5, 8)
                                      .s(8, "12-13,14")}});
    }
    static void check(const std::vector<Record>& t) {
        ASSERT_EQ(t.size(), 1u);
        const BrigadeData& b = t[0];
        EXPECT_EQ(b.unitIds[0], 7);
        EXPECT_EQ(b.unitIds[24], 4);
        // The slots between keep -1, which also shows that the units 8 and 9 of the dropped slots
        // did not land here.
        for (int i = 1; i < 24; ++i) EXPECT_EQ(b.unitIds[static_cast<std::size_t>(i)], -1) << i;
        EXPECT_EQ(b.attachmentId, 1);
        EXPECT_EQ(b.value5, 8);
        EXPECT_EQ(b.text8, "12-13,14");
        EXPECT_EQ(BrigadeData::getBrigadeDataForBrigadeID(2), &b);
    }
};

struct BrigadeRankCase {
    using Record = BrigadeRank;
    // The ranks arrive as 3, 1, 2, and the first rank has no cost keys, so sorting and missing
    // fields are covered together.
    static RT::Hashtable reply() {
        return patchReply(7, {{3, Entry().s(1, "Elite").i(2, 300).i(3, 1500).i(4, 10)},
                              {1, Entry().s(1, "Recruit").i(2, 0)},
                              {2, Entry().s(1, "Veteran").i(2, 100).i(3, 500).i(4, 5)}});
    }
    // The order 1, 2, 3 matters beyond looks: the gap and link of a rank are taken from the record
    // after it.
    static void check(const std::vector<Record>& t) {
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(t[0].id, 1);
        EXPECT_EQ(t[1].id, 2);
        EXPECT_EQ(t[2].id, 3);
        EXPECT_EQ(t[1].promotionCost, 500);
        EXPECT_EQ(t[1].respecCost, 5);
        EXPECT_EQ(BrigadeRank::getBrigadeRankWithID(3), &t[2]);
    }
};

struct AttachmentCase {
    using Record = AttachmentData;
    // The second attachment has a name and key 7 and nothing else, so its remaining fields take
    // their defaults.
    static RT::Hashtable reply() {
        return patchReply(
            7, {{1, Entry().s(1, "StandardBearer").s(2, "Standard Bearer").h(5, {{5, 12}, {2, 14}}).i(4, 20).i(6, 3)},
                {2, Entry().s(1, "Drummer").o(7, true)}});
    }
    static void check(const std::vector<Record>& t) {
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].values, (std::vector<int>{12, 14}));  // values in key order
        EXPECT_EQ(t[0].hitPoints, 20);
        EXPECT_EQ(t[0].value6, 3);
        EXPECT_FALSE(t[0].flag7);  // no key 7
        EXPECT_TRUE(t[1].flag7);
        // An attachment can be found by its id or by its name; both ways must lead to the record
        // in the table.
        EXPECT_EQ(AttachmentData::getAttachmentData(2), &t[1]);
        EXPECT_EQ(AttachmentData::getAttachmentData(std::string("StandardBearer")), &t[0]);
    }
};

struct MedalCase {
    using Record = MedalData;
    // A medal's id is the int in key 1, not the entry key: the entry under 1 becomes medal 4. The
    // second entry leaves its id out.
    static RT::Hashtable reply() {
        return patchReply(7, {{1, Entry().i(1, 4).s(2, "Iron Star").s(3, "Held the line").s(4, "star.png").o(5, true)},
                              {2, Entry().s(2, "No id")}});
    }
    static void check(const std::vector<Record>& t) {
        // The entry without an id is kept, with id 0, and does not spoil the reply.
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].picture, "star.png");
        EXPECT_TRUE(t[0].flag5);
        EXPECT_EQ(t[1].id, 0);  // no key 1
        EXPECT_EQ(MedalData::getMedalData(4), &t[0]);
    }
};

struct TraitsCase {
    using Record = TraitsData;
    // The entry keys run against the ids in key 1, so a table left in reply order would fail the
    // check.
    static RT::Hashtable reply() {
        return patchReply(7, {{1, Entry().i(1, 2).s(2, "Tactician").s(3, "Sees further").i(4, 9).s(5, "t5").i(6, 2)},
                              {2, Entry().i(1, 1).s(2, "Brute").o(6, true)}});
    }
    static void check(const std::vector<Record>& t) {
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].id, 1);     // sorted by id
        EXPECT_FALSE(t[0].flag6);  // a bool at 6 is not an int
        EXPECT_TRUE(t[1].flag6);   // the int 2
        // The long record, first in the reply, has moved to index 1 with its id 2; its other
        // fields must have moved along.
        EXPECT_EQ(t[1].value4, 9);
        EXPECT_EQ(t[1].text5, "t5");
        EXPECT_EQ(TraitsData::getTraitsData(2), &t[1]);
    }
};

struct AdvisorsCase {
    using Record = AdvisorsData;
    // Ids 3 and 1 come in falling order, and the second entry leaves out most fields.
    static RT::Hashtable reply() {
        return patchReply(7, {{1, Entry()
                                      .i(1, 3)
                                      .s(2, "Hale")
                                      .i(3, 1)
                                      .s(4, "Quartermaster")
                                      .i(5, 2500)
                                      .i(6, 72)
                                      .s(8, "a")
                                      .s(9, "b")
                                      .s(10, "c")},
                              {2, Entry().i(1, 1).s(2, "Orrin")}});
    }
    static void check(const std::vector<Record>& t) {
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].id, 1);
        const AdvisorsData& a = t[1];
        EXPECT_EQ(a.price, 2500);
        EXPECT_EQ(a.duration, 72);
        EXPECT_EQ(a.description, "Quartermaster");
        // Three different letters joined in order: a swap or a missing text changes "abc".
        EXPECT_EQ(a.text8 + a.text9 + a.text10, "abc");
        EXPECT_EQ(AdvisorsData::getAdvisorsData(3), &a);
    }
};

struct PlayerLevelCase {
    using Record = PlayerLevelData;
    // Levels arrive as 3, 1, 2 in key 1. They have to be sorted before the gaps are worked out,
    // since a gap uses the level that follows.
    static RT::Hashtable reply() {
        return patchReply(
            7, {{1, Entry().i(1, 3).i(2, 300)}, {2, Entry().i(1, 1).i(2, 0).i(3, 5)}, {3, Entry().i(1, 2).i(2, 100)}});
    }
    static void check(const std::vector<Record>& t) {
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(t[0].level, 1);
        EXPECT_EQ(t[0].value3, 5);
        // 100 - 0 for level 1, then 300 - 100 = 200 for level 2.
        EXPECT_EQ(t[0].experienceToNextLevel, 100);
        EXPECT_EQ(t[1].experienceToNextLevel, 200);
        // The highest level has a gap of 0, where the last brigade rank has -1.
        EXPECT_EQ(t[2].experienceToNextLevel, 0);
        EXPECT_EQ(PlayerLevelData::getPlayerLevelData(2), &t[1]);
        EXPECT_EQ(PlayerLevelData::getMaxPlayerLevel(), 3);
    }
};

struct IAPCase {
    using Record = IAPProduct;
    // Key 4 gives the sort order 30, 10, 20, so the first product must end up last. Key 5 is true,
    // absent and false in turn, which covers the three ways to the item type.
    static RT::Hashtable reply() {
        return patchReply(7, {{1, Entry()
                                      .s(1, "vosk.silver_small")
                                      .s(2, "Silver")
                                      .i(9, 1)
                                      .i(3, 2)
                                      .o(5, true)
                                      .i(4, 30)
                                      .i(6, 1000)
                                      .i(7, 2)
                                      .i(8, 3)},
                              {2, Entry().s(1, "vosk.premium_banners").i(3, 3).i(4, 10)},
                              {3, Entry().s(1, "vosk.lodestone_small").o(5, false).i(4, 20)}});
    }
    static void check(const std::vector<Record>& t) {
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(t[0].sortKey, 10);
        EXPECT_EQ(t[1].sortKey, 20);
        EXPECT_EQ(t[2].sortKey, 30);
        const IAPProduct& silver = t[2];
        // Only a true at key 5 gives type 1; false and a missing key both give 2.
        EXPECT_EQ(silver.itemType, 1);  // key 5 true
        EXPECT_EQ(t[0].itemType, 2);    // no key 5
        EXPECT_EQ(t[1].itemType, 2);    // key 5 false
        EXPECT_EQ(silver.storeType, 1);
        EXPECT_EQ(silver.shopType, 2);
        // 1000 + 2 + 3, so a value that was not read would change the sum.
        EXPECT_EQ(silver.value6 + silver.value7 + silver.value8, 1005);
        // The reply brings no price, and the product shows -1 after the store as well as after the
        // load.
        EXPECT_EQ(silver.price, -1.0f);
        EXPECT_EQ(IAPProduct::getProduct("vosk.silver_small"), &silver);
        EXPECT_EQ(IAPProduct::getProduct("vosk.unknown"), nullptr);
    }
};

struct DivisionUnlockCase {
    using Record = DivisionUnlockData;
    // Ids 4 and 2 are out of order, and the second entry has no key 3.
    static RT::Hashtable reply() {
        return patchReply(7, {{1, Entry().i(1, 4).i(2, 20000).i(3, 200)}, {2, Entry().i(1, 2).i(2, 5000)}});
    }
    static void check(const std::vector<Record>& t) {
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].id, 2);
        EXPECT_EQ(t[0].price3, 0);  // missing: 0, not the built value -1
        EXPECT_EQ(DivisionUnlockData::getDivisionUnlockData(4), &t[1]);
    }
};

// Runs the tests below against one case type at a time. The base class depends on the template
// parameter for some members, so the test bodies reach inherited members through this->.
template <class Case>
class CatalogRoundTrip : public CatalogTest {
protected:
    using R = typename Case::Record;
    // The same static table that store, load and clear work on, by reference, as the address
    // checks in check() require.
    std::vector<R>& table() { return GameDataCatalog<R>::table(); }
    // path() joins without a separator, so the file name in the schema has to start with a slash.
    std::string file() const { return path(R::schema().fileName); }
};

using AllCatalogs = ::testing::Types<AbilityCase, UnitCase, BrigadeDataCase, BrigadeRankCase, AttachmentCase, MedalCase,
                                     TraitsCase, AdvisorsCase, PlayerLevelCase, IAPCase, DivisionUnlockCase>;
// A catalog is covered by these tests once its case type is in AllCatalogs; the test bodies need
// no change for it.
TYPED_TEST_SUITE(CatalogRoundTrip, AllCatalogs);

TYPED_TEST(CatalogRoundTrip, PatchSavedLoadedBackEqualAndFound) {
    using R = typename TypeParam::Record;
    ASSERT_TRUE(R::storeDataFromServer(TypeParam::reply()));
    EXPECT_EQ(R::getDataVersion(), 7);
    TypeParam::check(this->table());
    // A copy, because the clear and the load below change the table itself.
    const std::vector<R> stored = this->table();

    ASSERT_TRUE(R::saveDataToFile());
    // With the table emptied, the records and version 7 below can only come from the file.
    GameDataCatalog<R>::clear();
    ASSERT_TRUE(R::loadDataFromFile());
    EXPECT_EQ(R::getDataVersion(), 7);
    EXPECT_EQ(this->table(), stored);
    // Equal records are not enough: the lookups must also find them in the table as it was loaded.
    TypeParam::check(this->table());
    // After a successful save no file with the added .tmp may remain beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(this->file() + ".tmp"));
}

TYPED_TEST(CatalogRoundTrip, PatchArrivesAsTheSentOperation) {
    using R = typename TypeParam::Record;
    // The reply is still used after the release() that follows, so the RefPtr must hold a
    // reference of its own.
    engine::RefPtr<SentOperation> reply(new SentOperation(1, 27, nullptr, nullptr));
    reply->release();
    // No parameter table has been assigned yet. The store must answer false here and leave the
    // catalog empty.
    EXPECT_FALSE(R::storeDataFromServer(reply->parameters));  // an answer without its table
    EXPECT_TRUE(this->table().empty());

    // The operation is given just the address of this table, so the table has to live as long as
    // the store reads it.
    const RT::Hashtable parameters = TypeParam::reply();
    reply->parameters = &parameters;
    ASSERT_TRUE(R::storeDataFromServer(reply->parameters));
    EXPECT_EQ(R::getDataVersion(), 7);
    TypeParam::check(this->table());
}

TYPED_TEST(CatalogRoundTrip, FileCutShortAnywhereIsNotUsed) {
    using R = typename TypeParam::Record;
    ASSERT_TRUE(R::storeDataFromServer(TypeParam::reply()));
    ASSERT_TRUE(R::saveDataToFile());
    const std::string whole = readWhole(this->file());
    // At every byte, inside a line as well as after a line feed.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        writeWhole(this->file(), whole.substr(0, length));
        // Fills the catalog again before each load, so the empty table and version 0 below show
        // that the load discarded something.
        ASSERT_TRUE(R::storeDataFromServer(TypeParam::reply()));
        EXPECT_FALSE(R::loadDataFromFile()) << "cut to " << length << " of " << whole.size() << " bytes";
        EXPECT_TRUE(this->table().empty());
        EXPECT_EQ(R::getDataVersion(), 0);
    }
    // The counter-check: the same bytes in full are accepted, so the refusals above were due to
    // the cut.
    writeWhole(this->file(), whole);
    EXPECT_TRUE(R::loadDataFromFile());
}

TYPED_TEST(CatalogRoundTrip, FileOfAnotherFormatIsNotUsed) {
    using R = typename TypeParam::Record;
    ASSERT_TRUE(R::storeDataFromServer(TypeParam::reply()));
    ASSERT_TRUE(R::saveDataToFile());
    const std::string whole = readWhole(this->file());
    // Replaces the first line and nothing else, since the rest is taken from its line feed on. An
    // ability file that starts with "1\n7\n2\n" becomes "2\n7\n2\n" with the same records.
    writeWhole(this->file(), std::to_string(R::schema().formatNumber + 1) + whole.substr(whole.find('\n')));
    EXPECT_FALSE(R::loadDataFromFile());
    EXPECT_TRUE(this->table().empty());
    EXPECT_EQ(R::getDataVersion(), 0);
    // The harness captures the log, so the refusal must also be reported and not just returned.
    EXPECT_TRUE(this->harness_.logContains("cache file not used"));
}

TYPED_TEST(CatalogRoundTrip, MissingFileLeavesTheCatalogEmpty) {
    using R = typename TypeParam::Record;
    ASSERT_TRUE(R::storeDataFromServer(TypeParam::reply()));
    // Nothing was saved and the folder is new, so there is no file. The failed load also drops the
    // records just stored from the reply, so a load must come before a store if the reply's data
    // is to last.
    EXPECT_FALSE(R::loadDataFromFile());
    EXPECT_TRUE(this->table().empty());
    EXPECT_EQ(R::getDataVersion(), 0);
}

TYPED_TEST(CatalogRoundTrip, ReplyOfTheWrongShapeChangesNothing) {
    using R = typename TypeParam::Record;
    ASSERT_TRUE(R::storeDataFromServer(TypeParam::reply()));
    const std::vector<R> stored = this->table();

    // Each reply below starts as a valid one and has one thing spoilt, so a refusal can be put
    // down to that change.
    RT::Hashtable noVersion = TypeParam::reply();
    noVersion.remove(RT::KeyObject<RT::nByte>('g'));
    RT::Hashtable versionNotInt = TypeParam::reply();
    // Putting under an existing key replaces its value. The version is now the string "8", which
    // must not be read as a number.
    versionNotInt.put(RT::KeyObject<RT::nByte>('g'), RT::ValueObject<RT::JString>(RT::JString("8")));
    RT::Hashtable noRecords = TypeParam::reply();
    noRecords.remove(RT::KeyObject<RT::nByte>('f'));
    RT::Hashtable recordsNotTable = TypeParam::reply();
    recordsNotTable.put(RT::KeyObject<RT::nByte>('f'), RT::ValueObject<int>(3));
    RT::Hashtable entryNotTable = TypeParam::reply();
    RT::Hashtable entries;
    // The entry key is a proper int, so it is the value, an int in place of a table of fields,
    // that is wrong.
    entries.put(RT::KeyObject<int>(1), RT::ValueObject<int>(1));
    entryNotTable.put(RT::KeyObject<RT::nByte>('f'), RT::ValueObject<RT::Hashtable>(entries));

    for (const RT::Hashtable* bad : {&noVersion, &versionNotInt, &noRecords, &recordsNotTable, &entryNotTable}) {
        // A refused reply keeps the old records and version, the opposite of a refused file, which
        // empties the catalog. The records must therefore be checked before the stored ones are
        // replaced.
        EXPECT_FALSE(R::storeDataFromServer(*bad));
        EXPECT_EQ(this->table(), stored);
        EXPECT_EQ(R::getDataVersion(), 7);
    }
    EXPECT_TRUE(this->harness_.logContains("patch reply not used"));
}

}  // namespace
}  // namespace profiletest
