// The shared verification: malformed platform reports and a transaction
// already in flight send nothing; the answer's outcome runs once, with or
// without the screen that asked.
#include "StoreTestSupport.h"
#include "engine/Containers.h"
#include "frontend/StorePurchaseVerifier.h"

namespace storetest {
namespace {

class StorePurchaseVerifierTest : public StoreTest {};
using Result = StorePurchaseVerifier::Result;

TEST_F(StorePurchaseVerifierTest, ReportsWithoutTwoStringsSendNothing) {
    engine::Array* one = engine::Array::createWithObjects(engine::String::create(kPack2));
    engine::Array* notText = engine::Array::createWithObjects(engine::String::create(kPack2), engine::Array::create());
    for (engine::Ref* report : std::vector<engine::Ref*>{nullptr, engine::String::create(kPack2), one, notText}) {
        EXPECT_EQ(StorePurchaseVerifier::verify(report, [](StorePurchaseVerifier&, const Result&) {}), nullptr);
    }
    frames(3);
    EXPECT_EQ(server_->sentCount(OpCode::VerifyPurchase), 0u);
}

TEST_F(StorePurchaseVerifierTest, OneRequestPerTransactionInFlightAndADetachedScreenKeepsTheOutcome) {
    server_->answer(OpCode::VerifyPurchase, 1, verifiedReply(kPack2));
    engine::RefPtr<engine::Array> report(
        engine::Array::createWithObjects(engine::String::create(kPack2), engine::String::create("GPA.1")));
    std::vector<std::string> outcomes;
    int screenHeard = 0;
    auto outcome = [&](StorePurchaseVerifier&, const Result& r) { outcomes.push_back(r.verifiedProductId()); };
    auto screen = [&](const Result&) { ++screenHeard; };
    StorePurchaseVerifier* first = StorePurchaseVerifier::verify(report.get(), outcome, screen);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StorePurchaseVerifier::verify(report.get(), outcome, screen), nullptr);
    EXPECT_TRUE(StorePurchaseVerifier::isVerifying("GPA.1"));
    // The screen went: the paid purchase is still settled, the screen's part is not run.
    first->detach();
    frames(3);
    EXPECT_EQ(server_->sentCount(OpCode::VerifyPurchase), 1u);
    EXPECT_EQ(outcomes, std::vector<std::string>{kPack2});
    EXPECT_EQ(screenHeard, 0);
    EXPECT_FALSE(StorePurchaseVerifier::isVerifying("GPA.1"));

    // Done: the same transaction may be verified again (the server answers -2),
    // and a screen still there hears it after the outcome.
    Result got;
    std::vector<std::string> order;
    ASSERT_NE(StorePurchaseVerifier::verify(
                  report.get(), [&](StorePurchaseVerifier&, const Result&) { order.push_back("outcome"); },
                  [&](const Result& r) {
                      got = r;
                      order.push_back("screen");
                  }),
              nullptr);
    frames(3);
    EXPECT_EQ(order, (std::vector<std::string>{"outcome", "screen"}));
    EXPECT_EQ(got.returnCode, 1);
    EXPECT_EQ(got.replyProductId, kPack2);
    EXPECT_EQ(got.transactionId, "GPA.1");
}

}  // namespace
}  // namespace storetest
