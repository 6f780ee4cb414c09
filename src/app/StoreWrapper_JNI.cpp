/*
 * Sends billing requests to the game's activity and takes in its callbacks. A sync passes the
 * billed products to Java and then starts the price query; initIAPPricesFromJava later stores the
 * prices through ShellHooks, settles the flags and posts a notification. Purchase callbacks either
 * post the ids to be verified or remove the busy layer. The flags and the product count are one
 * process-wide state, because the callbacks are static and have no instance to reach.
 */
#include "app/StoreWrapper_JNI.h"

#include "app/JavaBridge.h"
#include "app/JavaNames.h"
#include "app/ShellHooks.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Scene.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "StoreWrapper_JNI";
// Products of this store type are left out of what initProductInfo sends, and of productCount.
constexpr int kStoreTypeNotBilled = 3;

void info(const char* text) { engine::platform::log(LogLevel::Info, kTag, text); }

void callJava(const char* name, const char* signature, std::initializer_list<JavaValue> args = {}) {
    // The outcome is not reported to the caller, unlike the JavaBridge::call results that
    // initProductInfo checks.
    JavaBridge::callVoid(javanames::kGameActivity, name, signature, args);
}

struct BillingState {
    bool pricesFetched = false;
    int productCount = 0;
    // A price query started and not yet answered.
    bool priceQueryOut = false;
};

BillingState& state() {
    static BillingState s;
    return s;
}

engine::Scene* runningScene() { return engine::Director::sharedDirector()->getRunningScene(); }

}  // namespace

bool StoreWrapper_JNI::arePricesFetched() { return state().pricesFetched; }
bool StoreWrapper_JNI::isPriceQueryOut() { return state().priceQueryOut; }
int StoreWrapper_JNI::productCount() { return state().productCount; }
// Clears the query flag and the product count together with the fetched flag.
void StoreWrapper_JNI::reset() { state() = BillingState{}; }

void StoreWrapper_JNI::initProductInfo() {
    info("StoreWrapper_JNI: Initializing Product Info");
    std::vector<std::string> ids;
    std::vector<std::string> types;
    for (const ShellHooks::StoreProduct& product : ShellHooks::storeProducts()) {
        // Skipping before both appends keeps the lists parallel: entry i of types belongs to entry
        // i of ids. Store types 1, 3, 1 give two entries in each, for the first and third product.
        // Item types travel as decimal text, since the Java method takes two string arrays.
        if (product.storeType == kStoreTypeNotBilled) continue;
        ids.push_back(product.productId);
        types.push_back(std::to_string(product.itemType));
    }
    // Counted before the call below, which moves the ids away. The count stays set even when that
    // call fails.
    state().productCount = static_cast<int>(ids.size());

    if (!JavaBridge::call(javanames::kGameActivity, "initProductInfoWithID",
                          "([Ljava/lang/String;[Ljava/lang/String;)V", {std::move(ids), std::move(types)})) {
        // No billing on the Java side: no price query either.
        return;
    }
    info("Found the method");
    info("copying done");
    info("StoreWrapper_JNI: Setting up IAP system");
    // Set first: a Java side may deliver the prices within the call.
    state().priceQueryOut = true;
    // A query that could not be started will bring no delivery, so the flag is taken back;
    // otherwise isPriceQueryOut would keep reporting a wait.
    if (!JavaBridge::call(javanames::kGameActivity, "startInitialQueryOfIAP", "()V")) state().priceQueryOut = false;
}

void StoreWrapper_JNI::buyProductIdentifier(const std::string& productId) {
    callJava("buyProductIdentifier", "(Ljava/lang/String;)V", {productId});
}

void StoreWrapper_JNI::queryUnmanagedPurchases() { callJava("queryUnmanagedPurchases", "()V"); }

void StoreWrapper_JNI::queryAllPurchases() { callJava("queryAllPurchases", "()V"); }

void StoreWrapper_JNI::addPurchaseToConsumeList(const std::string& productId) {
    callJava("addPurchaseToConsumeList", "(Ljava/lang/String;)V", {productId});
}

void StoreWrapper_JNI::initIAPPricesFromJava(const std::vector<std::vector<std::string>>& prices) {
    info("Getting price details from JAVA side");
    BillingState& s = state();
    // Any delivery ends the wait, even an empty one.
    s.priceQueryOut = false;
    // Starts as true for a non-empty delivery, and each bad entry below can only lower it. If one
    // of two pairs names an unknown product, the other price is still stored, but the flag ends
    // false and the next sync asks again.
    s.pricesFetched = !prices.empty();
    for (const std::vector<std::string>& pair : prices) {
        info("+++++++++++++++++++++++++++++++++++++++++++++++");
        // Both texts are read by index below, so a shorter entry has to be skipped; texts beyond
        // the second are ignored.
        if (pair.size() < 2) {
            engine::platform::logf(LogLevel::Warn, kTag, "price entry of %zu texts skipped; a pair was expected",
                                   pair.size());
            s.pricesFetched = false;
            continue;
        }
        const std::string& productId = pair[0];
        const std::string& priceText = pair[1];
        engine::platform::log(LogLevel::Info, kTag, productId);
        engine::platform::log(LogLevel::Info, kTag, priceText);
        // Also false while no hooks are installed, so prices that had nowhere to go are not taken
        // as fetched.
        if (!ShellHooks::setStorePrice(productId, priceText)) s.pricesFetched = false;
    }
    // Posted after the loop, so that observers asking arePricesFetched or storePrice see the
    // finished result.
    engine::NotificationCenter::getInstance()->postNotification(kStoreInfoUpdated);
}

void StoreWrapper_JNI::verifyPurchaseFromJava(const std::string& productId, const std::string& transactionId) {
    info("StoreWrapper_JNI: Verify Transaction");
    engine::Array* ids =
        engine::Array::createWithObjects(engine::String::create(productId), engine::String::create(transactionId));
    engine::NotificationCenter::getInstance()->postNotification(kOnStoreVerifying, ids);
}

void StoreWrapper_JNI::transactionFailedWithErrorFromJava(const std::string& error) {
    engine::platform::log(LogLevel::Info, kTag, error);
    ShellHooks::removeBusyLayer(runningScene());
}

void StoreWrapper_JNI::consumptionCompletedFromJava() {
    // The login screens keep their own busy layer up.
    engine::Scene* scene = runningScene();
    // A null scene is no login screen and goes on to removeBusyLayer, which ignores it.
    if (ShellHooks::isLoginScreen(scene)) return;
    ShellHooks::removeBusyLayer(scene);
}
