// The cache file's reading rules and each catalog's own edge cases.
#include "CatalogTestSupport.h"

namespace profiletest {
namespace {

// Fixture for the cases that need exact file bytes or hand-built records. The catalogs keep their
// records in static tables, so a test acts through a catalog's static functions or its table and
// then looks at what the load or store left there.
class CatalogLoad : public CatalogTest {
protected:
    // The file is replaced whole before the load, so the result depends on these bytes and not on
    // an earlier call. The return value is the loader's verdict; the records stay in the shared
    // table that abilities() shows.
    bool loadAbilities(const std::string& bytes) {
        writeWhole(path("/AbilityData.dat"), bytes);
        return AbilityData::loadDataFromFile();
    }
    // A reference to the live table, not a copy: after another load it shows the new contents.
    const std::vector<AbilityData>& abilities() { return AbilityData::getAbilityDataArray(); }
};

// An ability record: id, key name, display name, description, passive, cooldown.
const char* const kAbility12 = "12\nAblPilum\nPilum\nThrows\n1\n3\n";

// The header is three lines: format number, data version, record count. A file that breaks a rule
// is refused as a whole, with no records kept from before the error and none from the previous
// load.
TEST_F(CatalogLoad, StrictCasesLeaveTheCatalogEmptyAtVersionZero) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Read "1\n7\n1\n" as format 1, version 7, one record; the six lines of an ability follow. The
    // limits are hit just past the edge: 32768 is one above the highest count, 2147483648 one
    // above INT_MAX.
    const Case cases[] = {
        {"format number of another layout", std::string("2\n7\n1\n") + kAbility12},
        {"no format number", "\n7\n0\n"},
        {"empty file", ""},
        {"count above 32767", "1\n7\n32768\n"},
        {"negative count", "1\n7\n-1\n"},
        {"count not a number", "1\n7\nmany\n"},
        {"version not a number", "1\nseven\n0\n"},
        {"file ends in a record", "1\n7\n1\n12\nAblPilum\nPilum\n"},
        {"file ends before the second record", std::string("1\n7\n2\n") + kAbility12},
        // The last line may be cut short: a cooldown of 35, or 3 and more.
        {"last line without its line feed", "1\n7\n1\n12\nAblPilum\nPilum\nThrows\n1\n3"},
        {"count line without its line feed", "1\n7\n0"},
        {"id not a number", "1\n7\n1\nx12\nAblPilum\nPilum\nThrows\n1\n3\n"},
        {"cooldown blank", "1\n7\n1\n12\nAblPilum\nPilum\nThrows\n1\n\n"},
        {"int out of range", "1\n7\n1\n2147483648\nAblPilum\nPilum\nThrows\n1\n3\n"},
    };
    for (const Case& c : cases) {
        // This loads version 3 with one record. Without it, a loader that returned false and left
        // the table alone would still pass, since the table would be empty already.
        ASSERT_TRUE(loadAbilities(std::string("1\n3\n1\n") + kAbility12)) << c.what;  // something to lose
        EXPECT_FALSE(loadAbilities(c.bytes)) << c.what;
        EXPECT_TRUE(abilities().empty()) << c.what;
        EXPECT_EQ(AbilityData::getDataVersion(), 0) << c.what;
    }
}

TEST_F(CatalogLoad, RecordCountIsBoundedAt32767) {
    // Builds a header of format 1, version 4 and the given count, then three lines per record with
    // ids 1 to count, so the announced count and the records agree and the bound alone decides.
    const auto file = [](int count) {
        std::string s = "1\n4\n" + std::to_string(count) + "\n";
        for (int i = 1; i <= count; ++i) s += std::to_string(i) + "\n100\n1\n";
        return s;
    };
    writeWhole(path("/DivisionUnlockData.dat"), file(CatalogFiles::kMaxCount));
    ASSERT_TRUE(DivisionUnlockData::loadDataFromFile());
    EXPECT_EQ(DivisionUnlockData::getDivisionUnlockDataArray().size(), 32767u);
    writeWhole(path("/DivisionUnlockData.dat"), file(CatalogFiles::kMaxCount + 1));
    // The 32767 records of the load above are still in the table here, so this failure also has to
    // discard them.
    EXPECT_FALSE(DivisionUnlockData::loadDataFromFile());
    EXPECT_TRUE(DivisionUnlockData::getDivisionUnlockDataArray().empty());
}

// A number may have text behind it but not before it: "12abc" reads as 12, while "x12" in the
// strict cases fails. For the bool, 1 reads as true and 2 as false. Two empty lines are two empty
// strings and still count as lines of the record.
TEST_F(CatalogLoad, TolerancesOfTheFormatAreKept) {
    // Text after a number, a bool of 2, empty strings.
    ASSERT_TRUE(loadAbilities("1 and more\n7\n2\n12abc\nAblPilum\nPilum\nThrows\n2\n3\n"
                              "-4\nAblCharge\n\n\n1\n0\n"));
    EXPECT_EQ(AbilityData::getDataVersion(), 7);
    ASSERT_EQ(abilities().size(), 2u);
    EXPECT_EQ(abilities()[0].id, 12);
    EXPECT_FALSE(abilities()[0].passive);
    EXPECT_EQ(abilities()[1].id, -4);
    EXPECT_TRUE(abilities()[1].passive);
    EXPECT_EQ(abilities()[1].displayName, "");
    EXPECT_EQ(abilities()[1].description, "");
}

// A count of 0 makes a valid file. The load returns true and keeps version 7, which tells an empty
// catalog apart from a refused file, where the version is 0.
TEST_F(CatalogLoad, EmptyCatalogKeepsItsVersion) {
    ASSERT_TRUE(loadAbilities("1\n7\n0\n"));
    EXPECT_TRUE(abilities().empty());
    EXPECT_EQ(AbilityData::getDataVersion(), 7);
}

TEST_F(CatalogLoad, StringsAreEscapedOnTheirLine) {
    // The backslash is doubled in the file. That keeps this pair distinct from a real line feed,
    // which is written as one backslash and an n.
    AbilityData a(1, "a\\nb");  // a backslash-n pair, not a line break
    // Real line breaks have to be escaped because a record is read by counting lines; a raw one
    // would shift the fields after it.
    a.description = "line one\nline two\r\n";
    a.displayName = " leading space";
    AbilityData::getAbilityDataArray() = {a};
    ASSERT_TRUE(AbilityData::saveDataToFile());
    // The version line is 0 because the table was filled directly, with no reply or file to set
    // it. The last two lines are passive and cooldown, both 0.
    EXPECT_EQ(readWhole(path("/AbilityData.dat")),
              "1\n0\n1\n1\na\\\\nb\n leading space\nline one\\nline two\\r\\n\n0\n0\n");
    // Emptied first, so that the equality below can only come from the file.
    AbilityData::getAbilityDataArray().clear();
    ASSERT_TRUE(AbilityData::loadDataFromFile());
    ASSERT_EQ(abilities().size(), 1u);
    EXPECT_EQ(abilities()[0], a);
}

TEST_F(CatalogLoad, FirstOfTwoEqualIdsIsFound) {
    // Equal ids do not make the file invalid: both records load, and the lookup answers with the
    // one that stands first.
    ASSERT_TRUE(loadAbilities("1\n7\n2\n12\nFirst\n\n\n0\n0\n12\nSecond\n\n\n0\n0\n"));
    EXPECT_EQ(AbilityData::getAbilityData(12)->keyName, "First");
}

TEST_F(CatalogLoad, EntryKeyedCatalogNeedsIntEntryKeys) {
    RT::Hashtable entries;
    entries.put(RT::KeyObject<RT::JString>(RT::JString("5")),
                RT::ValueObject<RT::Hashtable>(Entry().s(1, "x").table()));
    RT::Hashtable reply;
    // Version and table are well formed, so the string key "5" is the one thing that can make the
    // ability catalog refuse the reply.
    reply.put(RT::KeyObject<RT::nByte>('g'), RT::ValueObject<int>(2));
    reply.put(RT::KeyObject<RT::nByte>('f'), RT::ValueObject<RT::Hashtable>(entries));
    EXPECT_FALSE(AbilityData::storeDataFromServer(reply));
    // The catalogs that read their id from key 1 only walk the entry keys.
    EXPECT_TRUE(MedalData::storeDataFromServer(reply));
    // The medal is kept although its key 1 holds a string and not an int id.
    EXPECT_EQ(MedalData::getMedalDataArray().size(), 1u);
}

TEST_F(CatalogLoad, MistypedFieldsReadAsDefaults) {
    // Key 1 holds an int where the name belongs, key 4 a string for the bool, key 5 the string "3"
    // for the cooldown. Nothing is converted: the cooldown becomes 0, not 3, and the store still
    // succeeds.
    ASSERT_TRUE(
        AbilityData::storeDataFromServer(patchReply(3, {{5, Entry().i(1, 7).o(2, true).s(4, "yes").s(5, "3")}})));
    const AbilityData& a = abilities().at(0);
    EXPECT_EQ(a.keyName, "");
    EXPECT_FALSE(a.passive);
    EXPECT_EQ(a.cooldown, 0);
}

TEST_F(CatalogLoad, UnitFileKeepsKeyThirteenBeforeKeyTwelve) {
    // The two values equal their key numbers, so a swap of the lines would show.
    UnitData u;
    u.id = 1;
    u.value13 = 13;
    u.value12 = 12;
    UnitData::getUnitDataArray() = {u};
    ASSERT_TRUE(UnitData::saveDataToFile());
    // format, version, count, id, name, nation, then the statistics from key 3
    std::istringstream lines(readWhole(path("/UnitData.dat")));
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    // Guards the indexing below. Three header lines plus id, name and nation put key 3 at index 6.
    // Keys 3 to 11 take nine lines, so key 13 stands at 15, where plain key order would have key
    // 12, and key 12 follows at 16.
    ASSERT_GT(all.size(), 17u);
    EXPECT_EQ(all[6 + 9], "13");
    EXPECT_EQ(all[6 + 10], "12");
}

TEST_F(CatalogLoad, UnitAbilitiesFromTheFileAreSorted) {
    writeWhole(path("/UnitData.dat"), "5\n1\n1\n8\nUnit\n1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"
                                      "3\n7\n2\n3\n2\n9\n1\n");
    ASSERT_TRUE(UnitData::loadDataFromFile());
    // The last part of the file is a count of 3 and then pairs of ability id and value: 7/2, 3/2,
    // 9/1. The lowest value comes first, so 9 leads; 3 and 7 share the value 2 and are ordered by
    // id.
    const auto& abilities = UnitData::getUnitDataForUnitID(8)->abilities;
    ASSERT_EQ(abilities.size(), 3u);
    EXPECT_EQ(abilities[0].abilityId, 9);
    EXPECT_EQ(abilities[1].abilityId, 3);
    EXPECT_EQ(abilities[2].abilityId, 7);
}

// The slot count in the header and the number of slot lines in the record are separate arguments,
// so a test can also write a header that the record does not match. Slot i holds unit 100 + i,
// which makes a shifted slot visible.
std::string brigadeFile(int slotLines, int slotsInRecord) {
    std::string s = "4\n1\n" + std::to_string(slotLines) + "\n1\n6\nBrigade\n2\n";
    for (int i = 1; i <= slotsInRecord; ++i) s += std::to_string(100 + i) + "\n";
    return s + "1\n8\n12-13\n";
}

TEST_F(CatalogLoad, BrigadeSlotCountLineDecidesTheSlotLines) {
    writeWhole(path("/BrigadeData.dat"), brigadeFile(27, 27));
    ASSERT_TRUE(BrigadeData::loadDataFromFile());
    const BrigadeData* b = BrigadeData::getBrigadeDataForBrigadeID(6);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->unitIds[0], 101);
    EXPECT_EQ(b->unitIds[24], 125);  // 126 and 127 dropped
    // These two fields follow the slots. Their right values show that the two surplus lines were
    // read and skipped, not taken for the next fields.
    EXPECT_EQ(b->attachmentId, 1);
    EXPECT_EQ(b->text8, "12-13");

    writeWhole(path("/BrigadeData.dat"), brigadeFile(20, 20));
    ASSERT_TRUE(BrigadeData::loadDataFromFile());
    // Looked up again because the load has refilled the table that b pointed into.
    b = BrigadeData::getBrigadeDataForBrigadeID(6);
    EXPECT_EQ(b->unitIds[19], 120);
    // Twenty lines fill indexes 0 to 19; the slots after them hold -1, the mark for an empty slot.
    EXPECT_EQ(b->unitIds[20], -1);

    writeWhole(path("/BrigadeData.dat"), brigadeFile(-1, 0));
    EXPECT_FALSE(BrigadeData::loadDataFromFile());
    // The file we write says 25.
    ASSERT_TRUE(BrigadeData::storeDataFromServer(patchReply(2, {{6, Entry()}})));
    ASSERT_TRUE(BrigadeData::saveDataToFile());
    // Nine bytes cover the header: format 4, version 2, 25 slot lines, 1 record. A save writes the
    // full 25 even when the reply gave no slots.
    EXPECT_EQ(readWhole(path("/BrigadeData.dat")).substr(0, 9), "4\n2\n25\n1\n");
}

TEST_F(CatalogLoad, BrigadeTotalHitPointsCountKnownUnitsAndTheAttachment) {
    UnitData a;
    a.id = 1;
    a.health = 40;
    UnitData b;
    b.id = 2;
    b.health = 25;
    // getTotalHP finds hit points by id in the unit and attachment catalogs, so both tables must
    // be filled before it is called.
    UnitData::getUnitDataArray() = {a, b};
    AttachmentData banner(3, "Banner");
    banner.hitPoints = 7;
    AttachmentData::getAttachmentDataArray() = {banner};

    // The fourth argument is the attachment id; 3 points to the banner above.
    BrigadeData t(9, "Mixed", 1, 3, 5);
    t.unitIds[0] = 1;
    t.unitIds[1] = 1;
    t.unitIds[2] = 2;
    t.unitIds[3] = 99;  // no such unit
    // Unit 1 stands in two slots and counts twice. The unknown id 99 and the empty slots add
    // nothing, which gives 112.
    EXPECT_EQ(t.getTotalHP(), 40 + 40 + 25 + 7);
    // No attachment has id 0, so its 7 points drop out and 105 remains.
    t.attachmentId = 0;
    EXPECT_EQ(t.getTotalHP(), 105);
}

TEST_F(CatalogLoad, RanksLinkToTheNextAndAnswerForExperience) {
    ASSERT_TRUE(BrigadeRank::storeDataFromServer(patchReply(1, {{3, Entry().s(1, "Elite").i(2, 300)},
                                                                {1, Entry().s(1, "Recruit").i(2, 0)},
                                                                {2, Entry().s(1, "Veteran").i(2, 100)}})));
    const BrigadeRank* r1 = BrigadeRank::getBrigadeRankWithID(1);
    const BrigadeRank* r2 = BrigadeRank::getBrigadeRankWithID(2);
    const BrigadeRank* r3 = BrigadeRank::getBrigadeRankWithID(3);
    // The gap is the next rank's minimum less this one's: 100 - 0 here, 300 - 100 for the second.
    // The last rank has no next, and both of its link fields are -1.
    EXPECT_EQ(r1->experienceToNextRank, 100);
    EXPECT_EQ(r1->nextRankId, 2);
    EXPECT_EQ(r2->experienceToNextRank, 200);
    EXPECT_EQ(r2->nextRankId, 3);
    EXPECT_EQ(r3->experienceToNextRank, -1);
    EXPECT_EQ(r3->nextRankId, -1);
    EXPECT_EQ(r1->ordinal, 1);
    EXPECT_EQ(r3->ordinal, 3);

    // Each threshold is tried from both sides: 99 is still rank 1, 100 is already rank 2.
    // Experience far above the last threshold stays at the last rank, and -5 lies below the first.
    const struct {
        int experience;
        int rankId;
    } byExperience[] = {{99, 1}, {100, 2}, {299, 2}, {300, 3}, {100000, 3}, {0, 1}, {-5, -1}};
    for (const auto& c : byExperience)
        EXPECT_EQ(BrigadeRank::getBrigadeRankForExperience(c.experience)->id, c.rankId) << c.experience;

    // One shared record answers for each miss below, so a caller can read the result without a
    // null check and can compare addresses to recognise it.
    const BrigadeRank& none = BrigadeRank::unrecruited();
    EXPECT_EQ(BrigadeRank::getBrigadeRankForExperience(-5), &none);
    EXPECT_EQ(none.name, "Unrecruited");
    EXPECT_EQ(none.minimumExperience, INT_MIN);
    EXPECT_EQ(BrigadeRank::getBrigadeRankWithID(77), &none);
    EXPECT_EQ(BrigadeRank::getBrigadeRankForBrigadeType(nullptr), &none);
    BrigadeType unranked;
    EXPECT_EQ(BrigadeRank::getBrigadeRankForBrigadeType(&unranked), &none);
    BrigadeType veteran;
    veteran.rankId = 2;
    EXPECT_EQ(BrigadeRank::getBrigadeRankForBrigadeType(&veteran), r2);
}

// Extreme numbers from a damaged file or reply: the derived values saturate
// instead of overflowing.
TEST_F(CatalogLoad, DerivedValuesOfExtremeNumbersSaturate) {
    ASSERT_TRUE(
        BrigadeRank::storeDataFromServer(patchReply(1, {{1, Entry().i(2, INT_MIN)}, {2, Entry().i(2, INT_MAX)}})));
    // INT_MAX - INT_MIN does not fit an int, so the gap stops at INT_MAX. The link to the next
    // rank is still set.
    EXPECT_EQ(BrigadeRank::getBrigadeRankWithID(1)->experienceToNextRank, INT_MAX);
    EXPECT_EQ(BrigadeRank::getBrigadeRankWithID(1)->nextRankId, 2);

    ASSERT_TRUE(PlayerLevelData::storeDataFromServer(
        patchReply(1, {{1, Entry().i(1, 1).i(2, INT_MIN)}, {2, Entry().i(1, 2).i(2, INT_MAX)}})));
    EXPECT_EQ(PlayerLevelData::getPlayerLevelData(1)->experienceToNextLevel, INT_MAX);

    UnitData huge;
    huge.id = 1;
    huge.health = INT_MAX;
    UnitData::getUnitDataArray() = {huge};
    AttachmentData heavy(2, "Heavy");
    heavy.hitPoints = INT_MAX;
    AttachmentData::getAttachmentDataArray() = {heavy};
    BrigadeData t(9, "Giants", 1, 2, 5);
    t.unitIds[0] = 1;
    t.unitIds[1] = 1;
    // Two units and the attachment of INT_MAX each would add up to three times the limit.
    EXPECT_EQ(t.getTotalHP(), INT_MAX);
    // The brigade holds ids and not hit points, so a change in the catalogs alters its next total.
    // This one runs past the lower limit and stops at INT_MIN.
    UnitData::getUnitDataArray()[0].health = INT_MIN;
    AttachmentData::getAttachmentDataArray()[0].hitPoints = INT_MIN;
    EXPECT_EQ(t.getTotalHP(), INT_MIN);
}

TEST_F(CatalogLoad, RankFileOrderIsNameExperienceIdCosts) {
    ASSERT_TRUE(
        BrigadeRank::storeDataFromServer(patchReply(4, {{2, Entry().s(1, "Veteran").i(2, 100).i(3, 500).i(4, 5)}})));
    ASSERT_TRUE(BrigadeRank::saveDataToFile());
    // The id is the third line of a rank record, while an ability record starts with it. The gap
    // and link to the next rank are not written; a load has to work them out again.
    EXPECT_EQ(readWhole(path("/BrigadeRank.dat")), "3\n4\n1\nVeteran\n100\n2\n500\n5\n");
}

TEST_F(CatalogLoad, EmptyLevelAndRankTables) {
    ASSERT_TRUE(PlayerLevelData::storeDataFromServer(patchReply(1, {})));
    EXPECT_EQ(PlayerLevelData::getMaxPlayerLevel(), 0);
    // With no levels stored the answer for 5000 experience is 1, although the highest level is 0.
    EXPECT_EQ(PlayerLevelData::getPlayerLevelForXP(5000), 1);
    ASSERT_TRUE(BrigadeRank::storeDataFromServer(patchReply(1, {})));
    // The id -1 belongs to the shared unrecruited record.
    EXPECT_EQ(BrigadeRank::getBrigadeRankForExperience(10)->id, -1);
}

TEST_F(CatalogLoad, ProductFileOfThePreviousLayoutIsNotRead) {
    // Version and count lines are well formed and no record follows, so the format number 3 is
    // what gets the file refused.
    writeWhole(path("/IAPProduct.dat"), "3\n5\n0\n");
    EXPECT_FALSE(IAPProduct::loadDataFromFile());
    EXPECT_TRUE(IAPProduct::getProductList().empty());
    EXPECT_EQ(IAPProduct::getDataVersion(), 0);
}

TEST_F(CatalogLoad, ProductPriceTextsAreNotCachedAndStartEmpty) {
    ASSERT_TRUE(IAPProduct::storeDataFromServer(patchReply(1, {{1, Entry().s(1, "vosk.silver").i(4, 1)}})));
    // getProduct gives access to the stored record itself, so this text is in the table when the
    // save runs.
    IAPProduct::getProduct("vosk.silver")->priceText = "$0.99";
    ASSERT_TRUE(IAPProduct::saveDataToFile());
    ASSERT_TRUE(IAPProduct::loadDataFromFile());
    EXPECT_EQ(IAPProduct::getProduct("vosk.silver")->priceText, "");
    // The bytes are searched as well, because an empty text after the load could also mean that it
    // was written and then ignored.
    EXPECT_EQ(readWhole(path("/IAPProduct.dat")).find("0.99"), std::string::npos);
}

TEST_F(CatalogLoad, DivisionPricesOnMismatchKeepTheVersion) {
    ASSERT_TRUE(DivisionUnlockData::storeDataFromServer(patchReply(5, {{1, Entry().i(1, 2).i(2, 10).i(3, 1)}})));
    RT::Hashtable prices;
    prices.put(RT::KeyObject<int>(1), RT::ValueObject<RT::Hashtable>(Entry().i(1, 4).i(2, 40).i(3, 4).table()));
    prices.put(RT::KeyObject<int>(2), RT::ValueObject<RT::Hashtable>(Entry().i(1, 3).i(2, 30).table()));
    RT::Hashtable reply;
    // This reply has its table under 'h' and carries no version, so the version of the earlier
    // patch stays.
    reply.put(RT::KeyObject<RT::nByte>('h'), RT::ValueObject<RT::Hashtable>(prices));
    ASSERT_TRUE(DivisionUnlockData::storeDataFromServerOnMismatch(reply));
    EXPECT_EQ(DivisionUnlockData::getDataVersion(), 5);
    const auto& t = DivisionUnlockData::getDivisionUnlockDataArray();
    ASSERT_EQ(t.size(), 2u);
    // The new table replaces the old one, so id 2 is gone. The records are ordered by the id in
    // key 1, not by entry key, and the missing key 3 of id 3 reads as 0.
    EXPECT_EQ(t[0], DivisionUnlockData(3, 30, 0));
    EXPECT_EQ(t[1], DivisionUnlockData(4, 40, 4));

    // Without its table the reply changes nothing.
    EXPECT_FALSE(DivisionUnlockData::storeDataFromServerOnMismatch(RT::Hashtable()));
    // t refers to the live table, so it would show a change made by the refused reply.
    EXPECT_EQ(t.size(), 2u);
}

}  // namespace
}  // namespace profiletest
