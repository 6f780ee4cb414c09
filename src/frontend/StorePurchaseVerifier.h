#pragma once

#include <functional>
#include <string>

#include "engine/Ref.h"

// One verification with the game server of a purchase the platform reported
// ("OnStoreVerifying": product id, transaction id), shared by the store
// screens. Each screen hands the answer to its own table of return codes.
//
// A transaction is verified once at a time: when two screens hear the same
// report, only the first sends the request.
class StorePurchaseVerifier : public engine::Ref {
public:
    static constexpr int kReplyProductKey = 104;

    struct Result {
        int returnCode = 0;
        // The reply's product id (key 104); empty when missing or not a string.
        std::string replyProductId;
        // The product id of the platform's report.
        std::string reportedProductId;
        std::string transactionId;
        // What to consume and record on success: the reply's id, or the
        // report's when the reply has none.
        const std::string& verifiedProductId() const {
            return replyProductId.empty() ? reportedProductId : replyProductId;
        }
    };
    using Handler = std::function<void(const Result& result)>;

    // Sends the verification of the report (an array of two strings) unless
    // that transaction is already being verified or the report is malformed.
    // The verifier answers the handler once; null when nothing was sent.
    static StorePurchaseVerifier* verify(engine::Ref* report, Handler handler);
    static bool isVerifying(const std::string& transactionId);
    // The "Store" text key for a purchase the server refused (-1 to -4 and
    // -6), whose transaction is then done with; null for any other code.
    static const char* refusalKey(int returnCode);
    // Forgets every verification in flight (tests).
    static void reset();

    ~StorePurchaseVerifier() override;
    // The screen that asked is going: the answer then reaches nobody.
    void detach() { handler_ = nullptr; }

    void OnVerifyPurchase(engine::Ref* sentOperation);

private:
    StorePurchaseVerifier(std::string productId, std::string transactionId, Handler handler);
    void finish();

    std::string productId_;
    std::string transactionId_;
    Handler handler_;
    bool inFlight_ = true;
};
