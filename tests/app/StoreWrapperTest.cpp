/*
 * Drives the store wrapper from both sides without a device. Calls to the wrapper end in a fake
 * Java backend that records them, and the callbacks Java would make are called directly as static
 * functions; their effects are read from the product list, the notifications, the log and a
 * recorded busy layer. The product list and the wrapper are shared by the whole process, so the
 * fixture refills the catalog and installs its own hooks before a test body runs. Prices go
 * through a fixed order: sync sends the products and starts a query, a delivery fills in the texts
 * and settles whether they count as fetched, and a reset or a new catalog makes the next sync ask
 * again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "AppTestSupport.h"
#include "NotificationRecorder.h"
#include "app/JavaNames.h"
#include "app/ShellHooks.h"
#include "app/StoreWrapper_Cpp.h"
#include "app/StoreWrapper_JNI.h"
#include "app/startup/GameShellHooks.h"
#include "app/startup/StartupHooks.h"
#include "engine/Containers.h"
#include "engine/Scene.h"
#include "frontend/LoginExistingAccountScene.h"
#include "profile/IAPProduct.h"

namespace {

using javanames::kEngineActivity;
using javanames::kGameActivity;

// JNI descriptors: two String arrays without a result, and one String without a result. The same
// constant defines a method and removes it again, so both name the same overload.
constexpr const char* kInitProducts = "([Ljava/lang/String;[Ljava/lang/String;)V";
constexpr const char* kOneString = "(Ljava/lang/String;)V";

// The store catalog, the Java side's billing methods, and a busy layer that
// records what it is asked (the real one is the UI kit's).
class StoreWrapperTest : public AppTest {
protected:
    // One request to the busy layer. Shows and removals share one list, so a test can check their
    // order as well as their number.
    struct BusyCall {
        engine::Node* node;
        std::string text;  // "-" for a removal
        bool animation;
    };
    // Overrides just the two busy layer hooks and leaves the rest as GameShellHooks has them.
    // ShellHooks takes ownership of this object, so the calls are kept in the fixture's vector, by
    // reference, where the test can still read them.
    struct RecordedBusyLayer : GameShellHooks {
        explicit RecordedBusyLayer(std::vector<BusyCall>& calls) : calls(calls) {}
        void showBusyLayer(engine::Node* n, const std::string& text, bool animation) override {
            calls.push_back({n, text, animation});
        }
        void removeBusyLayer(engine::Node* n) override { calls.push_back({n, "-", false}); }
        std::vector<BusyCall>& calls;
    };

    // The recorder goes in after the start-up hooks, so that it is the one in place when a test
    // starts. The observers in heard_ exist before that, so no post of these three names is
    // missed.
    StoreWrapperTest() : heard_({"StoreInfoUpdated", "OnStoreVerifying", "OnStorePurchaseVerified"}) {
        StartupHooks::install();
        ShellHooks::install(std::make_unique<RecordedBusyLayer>(busy_));
        java_.define(kGameActivity, "initProductInfoWithID", kInitProducts);
        for (const char* name : {"startInitialQueryOfIAP", "queryUnmanagedPurchases", "queryAllPurchases"})
            java_.define(kGameActivity, name, "()V");
        for (const char* name : {"buyProductIdentifier", "addPurchaseToConsumeList"})
            java_.define(kGameActivity, name, kOneString);
        // The alert belongs to the engine's activity, while the billing methods above belong to
        // the game's.
        java_.define(kEngineActivity, "showNativeAlert", "(Ljava/lang/String;Ljava/lang/String;)V");
        // Silver and lodestone have store type 1 and are billed through Java; the banner has store
        // type 3 and must stay out of what sync sends.
        setProducts({{"vosk.silver", 1, 1}, {"vosk.banner", 3, 2}, {"vosk.lodestone", 1, 2}});
    }

    struct Product {
        const char* id;
        int storeType;
        int itemType;
    };
    // Fills the static list directly, not through GameDataCatalog, whose load and clear also drop
    // the fetched prices. New entries start with an empty price text, the id doubles as the name,
    // and the sort keys count up from 1.
    void setProducts(std::initializer_list<Product> products) {
        auto& list = IAPProduct::getProductList();
        list.clear();
        int sortKey = 0;
        for (const Product& p : products) list.emplace_back(p.id, p.id, p.storeType, 2, p.itemType, ++sortKey, 0, 0, 0);
    }
    // The id must be in the list, as the product found is dereferenced unchecked.
    std::string price(const char* id) { return IAPProduct::getProduct(id)->priceText; }

    StoreWrapper_Cpp& store() { return *StoreWrapper_Cpp::sharedInstance(); }
    // Searches from the newest call back, so repeated calls give the latest. The pointer leads
    // into the backend's own record: use it before clearCalls or a further call.
    const FakeJavaBackend::Call* lastCall(const std::string& name) {
        for (auto it = java_.calls().rbegin(); it != java_.calls().rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    // The price delivery that makes the prices fetched.
    void deliverAllPrices() {
        // The banner gets no price, and the prices still count as fetched. The assertion ends just
        // this helper on failure; the test that called it goes on.
        StoreWrapper_JNI::initIAPPricesFromJava({{"vosk.silver", "$0.99"}, {"vosk.lodestone", "$4.99"}});
        ASSERT_TRUE(store().arePricesFetched());
    }

    FakeJavaBackend java_;
    NotificationRecorders heard_;
    std::vector<BusyCall> busy_;
};

TEST_F(StoreWrapperTest, SyncHandsTheBilledProductsToJava) {
    store().syncPricesToIAPProductsList();
    const auto* init = lastCall("initProductInfoWithID");
    ASSERT_NE(init, nullptr);
    // Of three products two are sent: the ids in catalog order, and beside them the item types as
    // text, 1 for silver and 2 for lodestone. The two arrays must stay in step.
    EXPECT_EQ(init->args, (std::vector<JavaValue>{std::vector<std::string>{"vosk.silver", "vosk.lodestone"},
                                                  std::vector<std::string>{"1", "2"}}));
    EXPECT_EQ(StoreWrapper_JNI::productCount(), 2);
    EXPECT_EQ(java_.callCount("startInitialQueryOfIAP"), 1);
    // The query has to come last, since Java needs the product ids before it can ask for their
    // prices.
    EXPECT_EQ(java_.calls().back().name, "startInitialQueryOfIAP");
    for (const char* line : {"StoreWrapper_JNI: Sync StoreWrapper Prices to IAP Products List",
                             "StoreWrapper_JNI: Initializing Product Info", "Found the method", "copying done",
                             "StoreWrapper_JNI: Setting up IAP system"})
        EXPECT_TRUE(harness().logContains(line)) << line;

    // Fetched: nothing is sent; after a reset it is again.
    deliverAllPrices();
    java_.clearCalls();
    store().syncPricesToIAPProductsList();
    EXPECT_TRUE(java_.calls().empty());
    EXPECT_TRUE(harness().logContains("StoreWrapper_JNI: Prices have already been synced"));
    // A reset drops both the fetched state and the product count. The calls were cleared before
    // the sync that sent nothing, so the counts of 1 below belong to the sync after this reset.
    StoreWrapper_JNI::reset();
    EXPECT_FALSE(store().arePricesFetched());
    EXPECT_EQ(StoreWrapper_JNI::productCount(), 0);
    store().syncPricesToIAPProductsList();
    EXPECT_EQ(java_.callCount("initProductInfoWithID"), 1);
    EXPECT_EQ(java_.callCount("startInitialQueryOfIAP"), 1);
}

TEST_F(StoreWrapperTest, WithoutTheJavaMethodTheCountStaysAndNoQueryStarts) {
    java_.remove(kGameActivity, "initProductInfoWithID", kInitProducts);
    store().syncPricesToIAPProductsList();
    // The products are counted before the Java method is looked up, so the count is 2 although
    // nothing was handed over. The query is skipped because Java would have no ids to ask about.
    EXPECT_EQ(StoreWrapper_JNI::productCount(), 2);
    EXPECT_EQ(java_.callCount("startInitialQueryOfIAP"), 0);
    EXPECT_FALSE(harness().logContains("Found the method"));
}

TEST_F(StoreWrapperTest, PriceDeliveries) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> prices;
        bool fetched;
        const char* silver;
        const char* lodestone;
    };
    // A delivery counts as fetched when it has rows and each of them holds a known id and a price.
    // It need not cover the whole catalog, and fields after the second are ignored. A bad row
    // spoils the result but not its neighbours: with the unknown id first, silver still gets $0.99
    // while fetched is false.
    const Case cases[] = {
        {"every product", {{"vosk.silver", "$0.99"}, {"vosk.lodestone", "$4.99"}}, true, "$0.99", "$4.99"},
        {"one of them", {{"vosk.lodestone", "4,99 \xE2\x82\xAC"}}, true, "", "4,99 \xE2\x82\xAC"},
        {"an unknown id", {{"vosk.gone", "$1.99"}, {"vosk.silver", "$0.99"}}, false, "$0.99", ""},
        {"empty", {}, false, "", ""},
        {"a broken pair", {{"vosk.silver"}, {"vosk.lodestone", "$4.99"}}, false, "", "$4.99"},
        {"a longer entry", {{"vosk.silver", "$0.99", "extra"}}, true, "$0.99", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New entries bring the price texts back to empty. The wrapper itself is not reset, so the
        // unknown id case, coming after two successes, also shows that a bad delivery takes the
        // fetched state back.
        setProducts({{"vosk.silver", 1, 1}, {"vosk.lodestone", 1, 2}});
        heard_["StoreInfoUpdated"].clear();
        StoreWrapper_JNI::initIAPPricesFromJava(c.prices);
        EXPECT_EQ(store().arePricesFetched(), c.fetched);
        EXPECT_EQ(price("vosk.silver"), c.silver);
        EXPECT_EQ(price("vosk.lodestone"), c.lodestone);
        // Every delivery ends a store's wait.
        EXPECT_EQ(heard_["StoreInfoUpdated"].count(), 1u);
    }
    EXPECT_TRUE(harness().logContains("Getting price details from JAVA side"));
    EXPECT_TRUE(harness().logContains("+++++++++++++++++++++++++++++++++++++++++++++++"));

    // The last case left silver at $0.99. An unknown id gives an empty price, and a full id comes
    // back unchanged.
    EXPECT_EQ(store().getPriceWithString("vosk.silver"), "$0.99");
    EXPECT_EQ(store().getPriceWithSubString("vosk.silver"), "$0.99");
    EXPECT_EQ(store().getPriceWithString("vosk.gone"), "");
    EXPECT_EQ(store().getProductIDWithSubString("vosk.silver"), "vosk.silver");
}

TEST_F(StoreWrapperTest, AProductKeyMapsToTheFullIdOfTheOneProductWithThatKey) {
    setProducts(
        {{"com.vosk.silver_small", 1, 1}, {"com.vosk.twice", 1, 1}, {"org.other.twice", 1, 1}, {"plain", 1, 1}});
    struct Case {
        const char* text;
        const char* id;
    };
    // The text must equal the whole part behind the last dot: silver_small finds its product,
    // small does not, although it is a substring. Two products end in twice, so that key is
    // ambiguous and comes back as it was given, like an unknown or an empty one.
    for (const Case c : {Case{"silver_small", "com.vosk.silver_small"},
                         Case{"com.vosk.silver_small", "com.vosk.silver_small"}, Case{"twice", "twice"},
                         Case{"plain", "plain"}, Case{"unknown", "unknown"}, Case{"", ""}, Case{"small", "small"}}) {
        EXPECT_EQ(store().getProductIDWithSubString(c.text), c.id) << c.text;
    }
}

TEST_F(StoreWrapperTest, ANewCatalogForgetsThePricesSoTheNextSyncAsksAgain) {
    struct Case {
        const char* name;
        void (*replace)();
    };
    const Case cases[] = {
        {"loaded again",
         [] {
             // Writes the current products out and reads them back, so the catalog holds the same
             // ids afterwards and the loading alone must drop the fetched state.
             const std::string file = GameDataCatalog<IAPProduct>::serialize(IAPProduct::getProductList(), 3);
             ASSERT_TRUE(GameDataCatalog<IAPProduct>::loadFromData(file));
         }},
        {"cleared", [] { GameDataCatalog<IAPProduct>::clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have emptied the list, so it is filled again before prices are
        // fetched.
        setProducts({{"vosk.silver", 1, 1}, {"vosk.lodestone", 1, 2}});
        store().syncPricesToIAPProductsList();
        deliverAllPrices();
        java_.clearCalls();

        // As after a refused session: back at the login, the catalogs are read again.
        c.replace();
        EXPECT_FALSE(store().arePricesFetched());
        store().syncPricesToIAPProductsList();
        // The query goes out in both cases, even after the catalog was cleared.
        EXPECT_EQ(java_.callCount("startInitialQueryOfIAP"), 1);
    }
}

TEST_F(StoreWrapperTest, BuyCheckAndRestoreCoverTheRunningScene) {
    auto* scene = engine::Scene::create();
    harness().runScene(scene);
    struct Case {
        const char* name;
        void (*start)(StoreWrapper_Cpp&);
        const char* busyText;
        const char* javaMethod;
        std::vector<JavaValue> args;
        std::vector<const char*> logLines;
    };
    // The lambdas capture nothing, which lets them be stored as plain function pointers taking the
    // store.
    const Case cases[] = {
        {"buy",
         [](StoreWrapper_Cpp& s) { s.buyProductIdentifier("vosk.silver"); },
         "Verifying your purchase...",
         "buyProductIdentifier",
         {std::string("vosk.silver")},
         {"StoreWrapper_JNI: Buying "}},
        {"check",
         [](StoreWrapper_Cpp& s) { s.checkForUnverifiedPurchases(); },
         "Verifying...",
         "queryUnmanagedPurchases",
         {},
         {"StoreWrapper_JNI: check for unverified purchases", "StoreWrapper_JNI: Querying unmanaged Purchases"}},
        {"restore",
         [](StoreWrapper_Cpp& s) { s.restoreTransactions(); },
         "Restoring transactions",
         "queryAllPurchases",
         {},
         {"restoreTransactions", "StoreWrapper_JNI: Restore Transactions",
          "StoreWrapper_JNI: Querying all Purchases, managed and unmanaged"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        busy_.clear();
        java_.clearCalls();
        c.start(store());
        // One entry means the layer was shown and not yet removed: it stays up until Java reports
        // an outcome.
        ASSERT_EQ(busy_.size(), 1u);
        EXPECT_EQ(busy_[0].node, scene);
        EXPECT_EQ(busy_[0].text, c.busyText);
        EXPECT_TRUE(busy_[0].animation);
        ASSERT_EQ(java_.calls().size(), 1u);
        EXPECT_EQ(java_.calls()[0].name, c.javaMethod);
        EXPECT_EQ(java_.calls()[0].args, c.args);
        for (const char* line : c.logLines) EXPECT_TRUE(harness().logContains(line)) << line;
    }

    // A missing Java method leaves the busy layer to the screen.
    java_.remove(kGameActivity, "buyProductIdentifier", kOneString);
    busy_.clear();
    store().buyProductIdentifier("vosk.silver");
    // The single entry is the show; a removal would have made it two.
    EXPECT_EQ(busy_.size(), 1u);
}

// The busy layer needs a scene to cover, so without one the hooks are not called at all, for
// showing or removing. The purchase itself still reaches Java.
TEST_F(StoreWrapperTest, WithoutARunningSceneNoBusyLayerIsAsked) {
    store().buyProductIdentifier("vosk.silver");
    StoreWrapper_JNI::consumptionCompletedFromJava();
    StoreWrapper_JNI::transactionFailedWithErrorFromJava("declined");
    EXPECT_TRUE(busy_.empty());
    EXPECT_EQ(java_.callCount("buyProductIdentifier"), 1);
}

TEST_F(StoreWrapperTest, AVerifiedPurchaseIsConsumedAndAnnounced) {
    // Java reports a paid purchase with its product id and transaction id. Both are posted in that
    // order in one array, for whoever has the server verify them.
    StoreWrapper_JNI::verifyPurchaseFromJava("vosk.silver", "GPA.1234-5678");
    ASSERT_EQ(heard_["OnStoreVerifying"].count(), 1u);
    auto* ids = dynamic_cast<engine::Array*>(heard_["OnStoreVerifying"].last());
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->count(), 2u);
    EXPECT_EQ(static_cast<engine::String*>(ids->objectAtIndex(0))->getString(), "vosk.silver");
    EXPECT_EQ(static_cast<engine::String*>(ids->objectAtIndex(1))->getString(), "GPA.1234-5678");
    EXPECT_TRUE(harness().logContains("StoreWrapper_JNI: Verify Transaction"));

    // Called once the purchase is verified: it queues the product for consumption in Java and
    // posts the id as a single string, not an array.
    store().provideContent("vosk.silver");
    const auto* consume = lastCall("addPurchaseToConsumeList");
    ASSERT_NE(consume, nullptr);
    EXPECT_EQ(consume->args, std::vector<JavaValue>{std::string("vosk.silver")});
    ASSERT_EQ(heard_["OnStorePurchaseVerified"].count(), 1u);
    auto* id = dynamic_cast<engine::String*>(heard_["OnStorePurchaseVerified"].last());
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->getString(), "vosk.silver");
    for (const char* line : {"provideContent", "StoreWrapper_JNI: providing content",
                             "StoreWrapper_JNI: Adding purchase to Consumption List after Verification"})
        EXPECT_TRUE(harness().logContains(line)) << line;

    // A refused verification consumes nothing.
    java_.clearCalls();
    store().removeTransaction("vosk.silver");
    EXPECT_TRUE(java_.calls().empty());
    EXPECT_TRUE(harness().logContains("StoreWrapper_JNI: removing transaction. Does not do anything on Android to "
                                      "avoid consuming unused purchases."));
}

TEST_F(StoreWrapperTest, FailuresAndTheEndOfAConsumptionRemoveTheBusyLayer) {
    auto* scene = engine::Scene::create();
    harness().runScene(scene);

    // The message is the alert's first argument and the title its second.
    store().purchaseError("The card was declined.");
    const auto* alert = lastCall("showNativeAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->args,
              (std::vector<JavaValue>{std::string("The card was declined."), std::string("Error with purchase")}));
    EXPECT_TRUE(harness().logContains("purchaseError"));

    StoreWrapper_JNI::transactionFailedWithErrorFromJava("Item unavailable");
    EXPECT_TRUE(harness().logContains("Item unavailable"));
    StoreWrapper_JNI::consumptionCompletedFromJava();
    // Purchase error, failed transaction and finished consumption each removed the layer once, and
    // nothing showed one.
    ASSERT_EQ(busy_.size(), 3u);
    for (const BusyCall& call : busy_) {
        EXPECT_EQ(call.node, scene);
        EXPECT_EQ(call.text, "-");
    }
    EXPECT_EQ(java_.callCount("showNativeAlert"), 1);  // only the purchase error alerts
}

TEST_F(StoreWrapperTest, TheLoginScreenKeepsItsBusyLayerAtTheEndOfAConsumption) {
    harness().runScene(LoginExistingAccountScene::scene());
    StoreWrapper_JNI::consumptionCompletedFromJava();
    EXPECT_TRUE(busy_.empty());
    // Failures still remove it.
    StoreWrapper_JNI::transactionFailedWithErrorFromJava("declined");
    // The one entry is the failure's removal, as the list was still empty after the consumption
    // ended.
    EXPECT_EQ(busy_.size(), 1u);
}

}  // namespace
