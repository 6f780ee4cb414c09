#pragma once

#include <memory>
#include <string>

class StoreWrapper_JNI;

// The store screens' facade over the platform billing service: the price
// sync, purchases, the check for purchases paid but not yet verified,
// restoration, and the consumption once the game server has verified a
// purchase. The server's verification itself is the store screens' request.
class StoreWrapper_Cpp {
public:
    static constexpr const char* kOnStorePurchaseVerified = "OnStorePurchaseVerified";
    static constexpr const char* kPurchaseErrorTitle = "Error with purchase";

    static StoreWrapper_Cpp* sharedInstance();
    // Drops the instance (tests).
    static void purgeSharedInstance();

    // Nothing while the prices are fetched.
    void syncPricesToIAPProductsList();
    bool arePricesFetched() const;
    // A price query asked of the platform and not answered yet.
    bool isPriceQueryOut() const;

    // Each covers the running scene with the busy layer first.
    void buyProductIdentifier(const std::string& productId);
    void checkForUnverifiedPurchases();
    void restoreTransactions();

    // After the server verified the purchase: the Java side consumes it and
    // the store screens hear of it.
    void provideContent(const std::string& productId);
    // Only logs: a purchase is never dropped unconsumed here.
    void removeTransaction(const std::string& productId);
    // The platform's alert with the text, and the busy layer goes.
    void purchaseError(const std::string& text);

    // The full id of the one catalog product whose key (the id's last
    // dot-separated part) is the text; the text itself when none or several
    // have that key, so a full id passes through unchanged.
    std::string getProductIDWithSubString(const std::string& text) const;
    // The product's price text; empty for an unknown id.
    std::string getPriceWithString(const std::string& productId) const;
    std::string getPriceWithSubString(const std::string& text) const;

private:
    StoreWrapper_Cpp();
    ~StoreWrapper_Cpp();

    std::unique_ptr<StoreWrapper_JNI> jni_;
};
