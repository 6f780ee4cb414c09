#pragma once

#include <string>
#include <vector>

// The Android half of the billing bridge: the Java calls of the store
// facade (StoreWrapper_Cpp) and the billing callbacks of the game's activity.
// The product catalog, the busy layer and the login-screen check are reached
// through ShellHooks.
//
// The Java side's contract: every query it is asked for ends with a
// callback, also when there was nothing to report, so that no busy layer
// waits for ever: the price query with "initIAPPricesFromJava" (an empty
// array when no price is known), a purchase with "verifyPurchaseFromJava" or
// "transactionFailedWithErrorFromJava", a consumption and a query for
// purchases that found none with "consumptionCompletedFromJava".
class StoreWrapper_JNI {
public:
    static constexpr const char* kStoreInfoUpdated = "StoreInfoUpdated";
    static constexpr const char* kOnStoreVerifying = "OnStoreVerifying";

    // Hands the billed products (every store type but 3) to the Java side and
    // starts the price query.
    void initProductInfo();
    void buyProductIdentifier(const std::string& productId);
    void queryUnmanagedPurchases();
    void queryAllPurchases();
    void addPurchaseToConsumeList(const std::string& productId);

    // True after a delivery that was not empty and named only known products,
    // until the next reset, or the next such delivery that fails, or the next
    // replacement of the product catalog.
    static bool arePricesFetched();
    // Whether a price query was started and its delivery has not come yet.
    static bool isPriceQueryOut();
    // The products handed to the Java side at the last sync.
    static int productCount();
    // Forgets the prices (log-out, a new product catalog): the next sync asks again.
    static void reset();

    // Native callbacks. A price pair is {product id, price text}; a null
    // array arrives as none, a null pair as an empty one. Every delivery
    // posts "StoreInfoUpdated", so a store waiting for prices stops waiting;
    // arePricesFetched tells whether they are all there.
    static void initIAPPricesFromJava(const std::vector<std::vector<std::string>>& prices);
    static void verifyPurchaseFromJava(const std::string& productId, const std::string& transactionId);
    static void transactionFailedWithErrorFromJava(const std::string& error);
    static void consumptionCompletedFromJava();
};
