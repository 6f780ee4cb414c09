// The development server's purchases and banner over the sample world,
// answered through its operation table as a session would send them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "devserver/ops/StoreOperations.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"
#include "profile/GameDataCatalog.h"

namespace {

// Sends purchase, stats and banner requests straight into a GameService's operation table, with no
// network between, and checks the replies. SetUp() opens the service on the sample world and signs
// in one account, whose session send() adds to the request; verify() builds a purchase on top of
// send(). Replies hold their data under one-byte keys, and table() takes out the one under 'f'. A
// test starts with a fresh service, but within a test purchases and spent transactions add up, so
// the order of calls matters.
constexpr const char* kPack = "com.marrowlight.vosk.bannerpack2";
constexpr const char* kSilver = "com.marrowlight.vosk.silver_small";

class StoreOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::GameServerOptions options;
        // Kept in memory, so accounts and spent transactions from one test are gone in the next,
        // and the fixed address can be registered again.
        options.db = ":memory:";
        options.world = PROFILE_WORLD_DIR;
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        ASSERT_NE(service_.store(), nullptr);
        ASSERT_EQ(service_.accounts().registerWithEmail("a@example.com", "secret1", ""), 1);
        // Registering alone gives no session; the login fills session_, which send() needs.
        ASSERT_EQ(service_.accounts().loginWithEmail("a@example.com", "secret1", session_), 1);
    }

    // Takes the table by value, so the session keys 100 and 101 are added to a copy and the
    // caller's table stays as it was. The expectation covers only that the operation was handled;
    // success or refusal is in the reply's returnCode.
    devserver::OperationReply send(unsigned char code, RT::Hashtable parameters = {}) {
        parameters.put(RT::KeyObject<RT::nByte>(101),
                       RT::ValueObject<RT::JString>(RT::JString(session_.userId.c_str())));
        parameters.put(RT::KeyObject<RT::nByte>(100),
                       RT::ValueObject<RT::JString>(RT::JString(session_.sessionKey.c_str())));
        devserver::OperationReply reply;
        EXPECT_TRUE(service_.operations().handle(1, code, parameters, reply));
        return reply;
    }
    devserver::OperationReply verify(const std::string& product, const std::string& transaction) {
        RT::Hashtable p;
        p.put(RT::KeyObject<RT::nByte>(102), RT::ValueObject<RT::JString>(RT::JString(product.c_str())));
        p.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::JString>(RT::JString(transaction.c_str())));
        return send(OpCode::VerifyPurchase, p);
    }
    // Falls back to one shared empty table when 'f' is absent or holds something else. Otherwise
    // the reference points into the reply, so a caller passing a temporary must copy the table or
    // finish with it in the same statement.
    static const RT::Hashtable& table(const devserver::OperationReply& reply) {
        static const RT::Hashtable none;
        const RT::Hashtable* t = CatalogReply::asTable(CatalogReply::byteKeyed(reply.parameters, 'f'));
        return t ? *t : none;
    }

    devserver::GameService service_;
    devserver::AccountStore::Session session_;
};

TEST_F(StoreOperationsTest, VerificationCodes) {
    struct Case {
        const char* name;
        const char* product;
        const char* transaction;
        int code;
    };
    // The rows run in order against one service and depend on it: the first spends GPA.1, so the
    // next two are refused, the third even though it names another product.
    const Case cases[] = {
        {"a listed pack", kPack, "GPA.1", 1},
        {"the same transaction again", kPack, "GPA.1", devserver::StoreOperations::kTransactionUsed},
        {"a used transaction for another product", kSilver, "GPA.1", devserver::StoreOperations::kTransactionUsed},
        {"a product the catalog lacks", "com.marrowlight.vosk.bannerpack1", "GPA.2",
         devserver::StoreOperations::kNotInDatabase},
        {"a bare product key", "bannerpack2", "GPA.3", devserver::StoreOperations::kNotInDatabase},
        {"a product the world cannot verify", "com.marrowlight.vosk.lodestone_large", "GPA.4",
         devserver::StoreOperations::kCannotVerify},
        {"a currency pack", kSilver, "GPA.5", 1},
    };
    for (const Case& c : cases) {
        const devserver::OperationReply reply = verify(c.product, c.transaction);
        EXPECT_EQ(reply.returnCode, c.code) << c.name;
        const RT::Object* verified = CatalogReply::byteKeyed(reply.parameters, 104);
        // Key 104 comes with a successful check and is absent from a refusal.
        EXPECT_EQ(verified != nullptr, c.code == 1) << c.name;
    }
    // A refused check does not spend the transaction.
    EXPECT_EQ(verify(kPack, "GPA.4").returnCode, 1);
}

TEST_F(StoreOperationsTest, AVerifiedPurchaseShowsInTheStatsThePurchasesAndTheBannerItems) {
    // The starting balances belong to the sample world, so the test compares differences. Key 10
    // holds silver and key 9 lodestones.
    const int silverBefore = CatalogReply::intAt(table(send(OpCode::RetrieveStat)), 10);
    const int lodestonesBefore = CatalogReply::intAt(table(send(OpCode::RetrieveStat)), 9);
    ASSERT_EQ(verify(kSilver, "GPA.10").returnCode, 1);
    ASSERT_EQ(verify("com.marrowlight.vosk.starter_bundle", "GPA.11").returnCode, 1);
    ASSERT_EQ(verify(kPack, "GPA.12").returnCode, 1);

    const RT::Hashtable stats = table(send(OpCode::RetrieveStat));
    // Together the three purchases add 1000 + 500 = 1500 silver and 20 lodestones.
    EXPECT_EQ(CatalogReply::intAt(stats, 10), silverBefore + 1000 + 500);
    EXPECT_EQ(CatalogReply::intAt(stats, 9), lodestonesBefore + 20);

    const RT::Hashtable purchased = table(send(OpCode::GetAllIAPPurchased));
    std::vector<std::string> ids;
    for (unsigned i = 0; i < purchased.size(); ++i) {
        const RT::Object& v = purchased[i];
        if (v.getType() == RT::TypeCode::STRING) ids.push_back(v.elements<RT::JString>()->UTF8Representation().cstr());
    }
    // The pack was verified last and has to be the last string in the table, so this check depends
    // on the order of the reply.
    EXPECT_EQ(ids.back(), kPack);
    // Two products were there before this test bought anything; the three verified above make
    // five.
    EXPECT_EQ(ids.size(), 2u + 3u);

    std::set<std::pair<int, int>> items;
    const RT::Hashtable itemTable = table(send(OpCode::BannerRetrieveItems));
    for (unsigned i = 0; i < itemTable.size(); ++i) {
        if (const RT::Hashtable* item = CatalogReply::asTable(&itemTable[i])) {
            // Keys 1 and 2 of an item form the pair. emplace reports false for a pair already in
            // the set, so an item listed twice fails here.
            EXPECT_TRUE(items.emplace(CatalogReply::intAt(*item, 1), CatalogReply::intAt(*item, 2)).second);
        }
    }
    // The world's sigils 2 and 5, the pack's 3 and 4; never 1.
    for (int sigil : {2, 3, 4, 5}) EXPECT_TRUE(items.count({3, sigil})) << sigil;
    EXPECT_FALSE(items.count({3, 1}));
}

TEST_F(StoreOperationsTest, ASavedBannerIsWhatTheBannerReplyCarries) {
    const devserver::OperationReply before = send(OpCode::BannerRetrieve);
    // The value before the update is 2 and the one saved below is 3, so a reply that ignored the
    // update would be noticed.
    EXPECT_EQ(RT::readValue<int>(before.parameters, RT::KeyObject<RT::nByte>('f'), 0), 2);
    RT::Hashtable p;
    // The request uses keys 102 to 109 and the reply 'f' to 'm'. 'f' is 102 in ASCII, so these are
    // the same keys: the third value, 5, is sent under 104 and read back under 'h'.
    const int values[8] = {3, 1, 5, 1, 4, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        p.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(102 + i)), RT::ValueObject<int>(values[i]));
    EXPECT_EQ(send(OpCode::BannerUpdate, p).returnCode, 1);
    const devserver::OperationReply after = send(OpCode::BannerRetrieve);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(RT::readValue<int>(after.parameters, RT::KeyObject<RT::nByte>(static_cast<RT::nByte>('f' + i)), 0),
                  values[i])
            << i;
}

}  // namespace
