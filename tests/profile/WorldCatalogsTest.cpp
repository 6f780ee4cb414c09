// The sample world's catalogs go through the client's patch parsing, so the
// world files and the client agree.
#include <algorithm>
#include <set>

#include "CatalogTestSupport.h"
#include "devserver/world/WorldCatalogs.h"

namespace profiletest {
namespace {

// Loads the sample world's catalog files on the server side and passes their patch replies to the
// client's catalog classes. storeAndCache() takes one class through store, save and load; the
// tables it fills are static, so the lookups later in that test work only after the stores.
// Another test compares the patch list's versions with those in the patches. The last one gives
// the text parser small inputs and needs no sample world.
class World : public CatalogTest {
protected:
    void SetUp() override {
        // This override replaces the base fixture's SetUp, so the base has to be called by name,
        // and before the world is loaded.
        CatalogTest::SetUp();
        std::string error;
        ASSERT_TRUE(world_.load(PROFILE_WORLD_CATALOGS_DIR, &error)) << error;
    }

    // Stored from the world's reply, saved, and loaded back equal.
    template <class R>
    void storeAndCache(int operationCode) {
        const RT::Hashtable* reply = world_.patchReply(operationCode);
        // A failed ASSERT leaves only this helper. The calling test carries on with the next
        // catalog, so one run can report several broken ones.
        ASSERT_NE(reply, nullptr) << operationCode;
        ASSERT_TRUE(R::storeDataFromServer(*reply)) << R::schema().name;
        EXPECT_GE(R::getDataVersion(), 1) << R::schema().name;
        EXPECT_FALSE(GameDataCatalog<R>::table().empty()) << R::schema().name;
        // A copy, because loading fills the same static table; a reference would end up comparing
        // the table with itself.
        const std::vector<R> stored = GameDataCatalog<R>::table();
        ASSERT_TRUE(R::saveDataToFile());
        ASSERT_TRUE(R::loadDataFromFile());
        EXPECT_EQ(GameDataCatalog<R>::table(), stored) << R::schema().name;
    }

    WorldCatalogs world_;
};

TEST_F(World, EveryCatalogPatchIsReadByTheClient) {
    // The type and the operation code must belong together: the code picks the world's reply, the
    // type picks the parser that reads it.
    storeAndCache<BrigadeRank>(27);
    storeAndCache<IAPProduct>(28);
    storeAndCache<BrigadeData>(40);
    storeAndCache<UnitData>(41);
    storeAndCache<AbilityData>(54);
    storeAndCache<AttachmentData>(61);
    storeAndCache<DivisionUnlockData>(64);
    storeAndCache<PlayerLevelData>(65);
    storeAndCache<MedalData>(72);
    storeAndCache<TraitsData>(81);
    storeAndCache<AdvisorsData>(92);
    // Placed after the eleven stores, so a single check covers the log of them all.
    EXPECT_FALSE(harness_.logContains("not used"));

    // What the screens to come rely on.
    for (int id = 1; id <= 12; ++id) EXPECT_NE(UnitData::getUnitDataForUnitID(id), nullptr) << id;
    // A player exactly at a rank's minimum already holds that rank: 100 must give the rank that
    // starts at 100, not the one that starts at 0.
    for (int minimum : {0, 100, 300})
        EXPECT_EQ(BrigadeRank::getBrigadeRankForExperience(minimum)->minimumExperience, minimum);
    // The check runs one way. An ability in the world must have its keyName in this set, but a
    // name here that no ability uses passes. A new keyName in the world files has to be added here
    // as well.
    const std::set<std::string> abilityClasses = {
        "AblBombard", "AblPilum",  "AblInvoke",  "AblWeb",         "AblInspire", "AblInspire2", "AblConcentratedVolley",
        "AblFrenzy",  "AblPunish", "AblScatter", "AblWarcry",      "AblOversee", "AblTerrify",  "AblBrace",
        "AblCharge",  "AblEnrage", "AblPelt",    "AblShieldBlock", "AblShroud",  "AblSpikeWall"};
    for (const AbilityData& a : AbilityData::getAbilityDataArray())
        EXPECT_EQ(abilityClasses.count(a.keyName), 1u) << a.keyName;
    // References between catalogs: an ability id listed by a unit must exist in the ability
    // catalog, which is stored separately.
    for (const UnitData& u : UnitData::getUnitDataArray())
        for (const auto& a : u.abilities) EXPECT_NE(AbilityData::getAbilityData(a.abilityId), nullptr) << u.name;
    const BrigadeData* brigade = BrigadeData::getBrigadeDataForBrigadeID(1);
    ASSERT_NE(brigade, nullptr);
    EXPECT_NE(AttachmentData::getAttachmentData(brigade->attachmentId), nullptr);
    // -1 is accepted as a slot without a unit; another number must be the id of a known unit.
    for (const BrigadeData& b : BrigadeData::getBrigadeDataArray())
        for (int unit : b.unitIds) EXPECT_TRUE(unit == -1 || UnitData::getUnitDataForUnitID(unit)) << b.name;

    const auto& products = IAPProduct::getProductList();
    // Looks for the piece only after the last dot of the product id, so an id ending in
    // ".silver_small" is searched as "silver_small". Without a dot, rfind gives npos, npos + 1
    // wraps to 0 and the whole id is searched.
    const auto has = [&products](int shopType, const char* piece) {
        return std::any_of(products.begin(), products.end(), [&](const IAPProduct& p) {
            return p.shopType == shopType &&
                   p.productId.substr(p.productId.rfind('.') + 1).find(piece) != std::string::npos;
        });
    };
    EXPECT_TRUE(has(IAPProduct::IAPShopTypeCurrency, "silver"));
    EXPECT_TRUE(has(IAPProduct::IAPShopTypeCurrency, "lodestone"));
    EXPECT_TRUE(has(IAPProduct::IAPShopTypePremium, "premium"));
    EXPECT_NE(DivisionUnlockData::getDivisionUnlockData(2), nullptr);
    EXPECT_GE(PlayerLevelData::getMaxPlayerLevel(), 2);
    EXPECT_NE(MedalData::getMedalData(1), nullptr);
    EXPECT_NE(TraitsData::getTraitsData(1), nullptr);
    ASSERT_NE(AdvisorsData::getAdvisorsData(1), nullptr);
    EXPECT_NE(AdvisorsData::getAdvisorsData(1)->description.find('\n'), std::string::npos);
}

TEST_F(World, PatchListNamesTheProtocolAndEveryCatalog) {
    const RT::Hashtable list = world_.patchListReply();
    const RT::Hashtable* entries = CatalogReply::asTable(CatalogReply::byteKeyed(list, 'f'));
    ASSERT_NE(entries, nullptr);
    // Eleven catalogs and the protocol entry.
    ASSERT_EQ(entries->size(), 12u);
    std::set<int> kinds;
    for (unsigned i = 0; i < entries->size(); ++i) {
        const RT::Hashtable* e = CatalogReply::asTable(&(*entries)[i]);
        ASSERT_NE(e, nullptr);
        const int kind = CatalogReply::intAt(*e, 1);
        kinds.insert(kind);
        // Kind 1 is compared with this number. For the other kinds it is overwritten with the
        // version under 'g' in the catalog's own patch, so the list and the patch cannot drift
        // apart unnoticed.
        int version = 9;  // the protocol
        if (kind != 1) {
            ASSERT_NE(world_.patchReplyForKind(kind), nullptr) << kind;
            CatalogReply::asInt(CatalogReply::byteKeyed(*world_.patchReplyForKind(kind), 'g'), version);
        }
        EXPECT_EQ(CatalogReply::intAt(*e, 2), version) << kind;
    }
    // Twelve entries were counted above and twelve different kinds are found here, so no kind is
    // listed twice.
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // An operation code with no catalog behind it gives null, not an empty table.
    EXPECT_EQ(world_.patchReply(26), nullptr);
}

TEST(WorldCatalogFiles, MalformedFilesAreRefusedWithTheLine) {
    // A null error marks text that must parse; the other rows give a piece of the expected
    // message. In the last row 99999999999 is beyond a 32-bit int, whose maximum is 2147483647,
    // and must be refused rather than wrapped.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"catalog MedalData\nversion 1\n", nullptr},
        {"catalog UnitData\nversion 1\n", "expected MedalData"},
        {"version 1\n", "the version is one int"},
        {"catalog MedalData\nentry 1\n", "an entry before the version"},
        {"catalog MedalData\nversion 1\nname 2 s x\n", "a field outside an entry"},
        {"catalog MedalData\nversion 1\nentry 1\nid 1 i one\n", "line 4: not an int"},
        {"catalog MedalData\nversion 1\nentry 1\nid 1 i 1\nid 1 i 2\n", "key 1 appears twice"},
        {"catalog MedalData\nversion 1\nentry 1\nentry 1\n", "entry 1 appears twice"},
        {"catalog MedalData\nversion 1\nentry 1\nflag 5 o yes\n", "a bool is"},
        {"catalog MedalData\nversion 1\nentry 1\nt 5 h 1=2 x\n", "a table is"},
        {"catalog MedalData\nversion 1\nentry 1\nt 5 f 1.5\n", "unknown type"},
        {"catalog MedalData\nversion 1\nentry 1\nt 0 i 1\n", "positive int"},
        {"catalog MedalData\nversion 99999999999\n", "the version is one int"},
    };
    for (const auto& c : cases) {
        RT::Hashtable reply;
        int version = 0;
        std::string error;
        const bool ok = WorldCatalogs::parse(c.text, "MedalData", reply, version, &error);
        if (!c.error) {
            EXPECT_TRUE(ok) << error;
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    WorldCatalogs world;
    std::string error;
    EXPECT_FALSE(world.load("/nonexistent", &error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos);
    // After a failed load even 27, which the sample world does answer, has no reply.
    EXPECT_EQ(world.patchReply(27), nullptr);
}

}  // namespace
}  // namespace profiletest
