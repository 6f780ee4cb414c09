// The shared verification: malformed platform reports and a transaction
// already in flight send nothing; the answer reaches the screen once.
#include "StoreTestSupport.h"
#include "engine/Containers.h"
#include "frontend/StorePurchaseVerifier.h"

namespace storetest {
namespace {

class StorePurchaseVerifierTest : public StoreTest {};

TEST_F(StorePurchaseVerifierTest, ReportsWithoutTwoStringsSendNothing) {
    engine::Array* one = engine::Array::createWithObjects(engine::String::create(kPack2));
    engine::Array* notText =
        engine::Array::createWithObjects(engine::String::create(kPack2), engine::Array::create());
    for (engine::Ref* report : std::vector<engine::Ref*>{nullptr, engine::String::create(kPack2), one, notText}) {
        EXPECT_EQ(StorePurchaseVerifier::verify(report, [](const StorePurchaseVerifier::Result&) {}), nullptr);
    }
    frames(3);
    EXPECT_EQ(server_->sentCount(OpCode::VerifyPurchase), 0u);
}

TEST_F(StorePurchaseVerifierTest, OneRequestPerTransactionInFlightAndADetachedScreenHearsNothing) {
    server_->answer(OpCode::VerifyPurchase, 1, verifiedReply(kPack2));
    engine::RefPtr<engine::Array> report(
        engine::Array::createWithObjects(engine::String::create(kPack2), engine::String::create("GPA.1")));
    int heard = 0;
    StorePurchaseVerifier* first =
        StorePurchaseVerifier::verify(report.get(), [&](const StorePurchaseVerifier::Result&) { ++heard; });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StorePurchaseVerifier::verify(report.get(), [&](const StorePurchaseVerifier::Result&) { ++heard; }), nullptr);
    EXPECT_TRUE(StorePurchaseVerifier::isVerifying("GPA.1"));
    first->detach();
    frames(3);
    EXPECT_EQ(server_->sentCount(OpCode::VerifyPurchase), 1u);
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(StorePurchaseVerifier::isVerifying("GPA.1"));

    // Done: the same transaction may be verified again (the server answers -2).
    StorePurchaseVerifier::Result got;
    ASSERT_NE(StorePurchaseVerifier::verify(report.get(), [&](const StorePurchaseVerifier::Result& r) { got = r; }), nullptr);
    frames(3);
    EXPECT_EQ(got.returnCode, 1);
    EXPECT_EQ(got.replyProductId, kPack2);
    EXPECT_EQ(got.transactionId, "GPA.1");
}

}  // namespace
}  // namespace storetest
