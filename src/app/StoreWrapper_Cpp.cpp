/*
 * Carries the store screens' requests to the Java side through StoreWrapper_JNI, and reads product
 * ids and prices through ShellHooks. A purchase, a check or a restoration first covers the running
 * scene with the busy layer and then makes the Java call; the layer is taken away later by
 * purchaseError or by a callback in StoreWrapper_JNI. Price state is not kept here but in the
 * static state of StoreWrapper_JNI, so it outlives this instance. Verified purchases go to
 * provideContent, which asks for the consumption and then notifies.
 */
#include "app/StoreWrapper_Cpp.h"

#include "app/AppServices.h"
#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/ShellHooks.h"
#include "app/StoreWrapper_JNI.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Scene.h"

#include <vector>

namespace {

constexpr const char* kTag = "StoreWrapper_Cpp";

void info(const char* text) { engine::platform::log(engine::platform::LogLevel::Info, kTag, text); }

engine::Scene* runningScene() { return engine::Director::sharedDirector()->getRunningScene(); }

}  // namespace

StoreWrapper_Cpp* StoreWrapper_Cpp::sharedInstance() {
    // AppServices gets both the creating and the deleting function because the constructor and
    // destructor are private; lambdas written inside a member function may use them.
    return AppServices::current().get<StoreWrapper_Cpp>([] { return new StoreWrapper_Cpp(); },
                                                        [](StoreWrapper_Cpp* store) { delete store; });
}

void StoreWrapper_Cpp::purgeSharedInstance() { AppServices::current().drop<StoreWrapper_Cpp>(); }

StoreWrapper_Cpp::StoreWrapper_Cpp() : jni_(std::make_unique<StoreWrapper_JNI>()) {}

// Defined here, where StoreWrapper_JNI is a complete type; the header only declares it, and the
// unique_ptr could not delete it there.
StoreWrapper_Cpp::~StoreWrapper_Cpp() = default;

void StoreWrapper_Cpp::syncPricesToIAPProductsList() {
    // Only fetched prices stop the sync. A query still out does not, so a caller that wants no
    // second one asks isPriceQueryOut first.
    if (StoreWrapper_JNI::arePricesFetched()) {
        info("StoreWrapper_JNI: Prices have already been synced");
        return;
    }
    info("StoreWrapper_JNI: Sync StoreWrapper Prices to IAP Products List");
    jni_->initProductInfo();
}

bool StoreWrapper_Cpp::arePricesFetched() const { return StoreWrapper_JNI::arePricesFetched(); }
bool StoreWrapper_Cpp::isPriceQueryOut() const { return StoreWrapper_JNI::isPriceQueryOut(); }

void StoreWrapper_Cpp::buyProductIdentifier(const std::string& productId) {
    info("StoreWrapper_JNI: Buying ");
    // The layer goes up before the Java call: a callback arriving within that call would otherwise
    // find nothing to remove, and the layer shown afterwards would stay. Without a running scene
    // ShellHooks skips the layer, and the purchase still goes out.
    ShellHooks::showBusyLayer(runningScene(), Localization()("Store", "VerifyingPurchase", nullptr), true);
    jni_->buyProductIdentifier(productId);
}

void StoreWrapper_Cpp::checkForUnverifiedPurchases() {
    info("StoreWrapper_JNI: check for unverified purchases");
    ShellHooks::showBusyLayer(runningScene(), "Verifying...", true);
    info("StoreWrapper_JNI: Querying unmanaged Purchases");
    jni_->queryUnmanagedPurchases();
}

void StoreWrapper_Cpp::restoreTransactions() {
    info("restoreTransactions");
    info("StoreWrapper_JNI: Restore Transactions");
    ShellHooks::showBusyLayer(runningScene(), "Restoring transactions", true);
    info("StoreWrapper_JNI: Querying all Purchases, managed and unmanaged");
    jni_->queryAllPurchases();
}

void StoreWrapper_Cpp::provideContent(const std::string& productId) {
    info("provideContent");
    info("StoreWrapper_JNI: providing content");
    info("StoreWrapper_JNI: Adding purchase to Consumption List after Verification");
    // The consumption is asked for before the notification is posted, so observers hear of a
    // purchase already handed to the Java side.
    jni_->addPurchaseToConsumeList(productId);
    engine::NotificationCenter::getInstance()->postNotification(kOnStorePurchaseVerified,
                                                                engine::String::create(productId));
}

void StoreWrapper_Cpp::removeTransaction(const std::string&) {
    info("removeTransaction");
    info("StoreWrapper_JNI: removing transaction. Does not do anything on Android to avoid consuming unused "
         "purchases.");
}

void StoreWrapper_Cpp::purchaseError(const std::string& text) {
    info("purchaseError");
    JavaWrapperJNI::showNativeAlertJni(text.c_str(), kPurchaseErrorTitle);
    // Acts on the scene running now, which need not be the one that was covered when the purchase
    // began.
    ShellHooks::removeBusyLayer(runningScene());
}

std::string StoreWrapper_Cpp::getProductIDWithSubString(const std::string& text) const {
    const std::string* found = nullptr;
    // The list must outlive the loop, because found points at an id inside it.
    const std::vector<ShellHooks::StoreProduct> products = ShellHooks::storeProducts();
    for (const ShellHooks::StoreProduct& product : products) {
        // Without a dot the whole id is the key. With the ids "a.b.gems" and "a.b.coins", the text
        // "gems" gives "a.b.gems".
        const std::size_t dot = product.productId.rfind('.');
        const std::string key = dot == std::string::npos ? product.productId : product.productId.substr(dot + 1);
        if (key != text) continue;
        // A second match makes the key ambiguous, so the search ends with the text unchanged: with
        // "a.gems" and "b.gems", "gems" stays "gems". The same id listed twice counts as two
        // matches too.
        if (found) return text;
        found = &product.productId;
    }
    return found ? *found : text;
}

std::string StoreWrapper_Cpp::getPriceWithString(const std::string& productId) const {
    // An unknown product and uninstalled hooks both end as an empty text, so callers cannot tell
    // them apart.
    return ShellHooks::storePrice(productId).value_or("");
}

std::string StoreWrapper_Cpp::getPriceWithSubString(const std::string& text) const {
    // When no single product has the key, the text itself is looked up as an id, so full ids work
    // here as well.
    return getPriceWithString(getProductIDWithSubString(text));
}
