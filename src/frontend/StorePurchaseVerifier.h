#pragma once

#include <functional>
#include <string>

#include "engine/Ref.h"

// One verification with the game server of a purchase the platform reported
// ("OnStoreVerifying": product id, transaction id), shared by the store
// screens. Each screen hands the answer to its own table of return codes.
//
// The answer is split in two: the outcome (consuming and recording a verified
// purchase, the purchase-error box, whatever ends the busy layer) runs even
// when the screen that asked has gone, since the player paid; only the
// screen's own part is dropped with the screen.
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
    // Must not reach the screen: it may be gone when the answer comes.
    using Outcome = std::function<void(StorePurchaseVerifier& verification, const Result& result)>;
    // The screen's own part, after the outcome, while the screen is there.
    using Handler = std::function<void(const Result& result)>;

    // Sends the verification of the report (an array of two strings) unless
    // that transaction is already being verified or the report is malformed.
    // The answer goes to each part once; null when nothing was sent.
    static StorePurchaseVerifier* verify(engine::Ref* report, Outcome outcome, Handler screen = nullptr);
    static bool isVerifying(const std::string& transactionId);
    // The "Store" text key for a purchase the server refused (-1 to -4 and
    // -6), whose transaction is then done with; null for any other code.
    static const char* refusalKey(int returnCode);
    // Forgets every verification in flight (tests).
    static void reset();

    // The steps of a verified purchase: the platform consumes it (which also
    // ends the busy layer) and the player's purchases record it.
    static void provide(const Result& result);

    ~StorePurchaseVerifier() override;
    // The screen that asked is going: only the outcome is left to run.
    void detach() { screen_ = nullptr; }

    void OnVerifyPurchase(engine::Ref* sentOperation);
    // A box on the running scene above its busy layer, whose button returns
    // to the login scene; the box keeps the verification alive.
    void showLoginBox(const std::string& text);
    void returnToLoginScene(engine::Ref* sender);

private:
    StorePurchaseVerifier(std::string productId, std::string transactionId, Outcome outcome, Handler screen);
    void finish();

    std::string productId_;
    std::string transactionId_;
    Outcome outcome_;
    Handler screen_;
    bool inFlight_ = true;
};
