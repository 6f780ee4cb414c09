#include "frontend/StorePurchaseVerifier.h"

#include <set>

#include "engine/Containers.h"
#include "engine/Platform.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"

namespace {

constexpr const char* kTag = "StorePurchaseVerifier";

std::set<std::string>& inFlight() {
    static std::set<std::string> transactions;
    return transactions;
}

bool stringOf(engine::Ref* object, std::string& out) {
    auto* text = dynamic_cast<engine::String*>(object);
    if (!text) return false;
    out = text->getCString();
    return true;
}

std::string replyString(const RT::Hashtable* parameters, int key) {
    if (!parameters) return {};
    const RT::Object* value = parameters->getValue(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)));
    if (!value || value->getType() != RT::TypeCode::STRING || value->getDimensions() != 0) return {};
    const RT::JString* s = value->elements<RT::JString>();
    return s ? RT::toUTF8(s->cstr(), s->length()) : std::string();
}

}  // namespace

StorePurchaseVerifier* StorePurchaseVerifier::verify(engine::Ref* report, Handler handler) {
    auto* ids = dynamic_cast<engine::Array*>(report);
    std::string productId;
    std::string transactionId;
    if (!ids || ids->count() < 2 || !stringOf(ids->objectAtIndex(0), productId) ||
        !stringOf(ids->objectAtIndex(1), transactionId)) {
        engine::platform::log(engine::platform::LogLevel::Warn, kTag,
                              "purchase report without a product id and a transaction id ignored");
        return nullptr;
    }
    if (!inFlight().insert(transactionId).second) {
        engine::platform::logf(engine::platform::LogLevel::Info, kTag,
                               "transaction %s is already being verified", transactionId.c_str());
        return nullptr;
    }
    auto* verifier = new StorePurchaseVerifier(productId, transactionId, std::move(handler));
    verifier->autorelease();
    ServerLib::getInstance()->callVerifyPurchase(productId, transactionId, verifier,
                                                 engine::callfuncO_selector(&StorePurchaseVerifier::OnVerifyPurchase));
    return verifier;
}

const char* StorePurchaseVerifier::refusalKey(int returnCode) {
    switch (returnCode) {
        case -1: return "ErrorCannotVerify";
        case -2: return "ErrorTransactionUsed";
        case -3: return "ErrorProductIDMismatch";
        case -4: return "ErrorProductNotOnDatabase";
        case -6: return "ErrorNotEnoughResources";
        default: return nullptr;
    }
}

bool StorePurchaseVerifier::isVerifying(const std::string& transactionId) {
    return inFlight().count(transactionId) != 0;
}

void StorePurchaseVerifier::reset() { inFlight().clear(); }

StorePurchaseVerifier::StorePurchaseVerifier(std::string productId, std::string transactionId, Handler handler)
    : productId_(std::move(productId)), transactionId_(std::move(transactionId)), handler_(std::move(handler)) {}

StorePurchaseVerifier::~StorePurchaseVerifier() { finish(); }

void StorePurchaseVerifier::finish() {
    if (!inFlight_) return;
    inFlight_ = false;
    inFlight().erase(transactionId_);
}

void StorePurchaseVerifier::OnVerifyPurchase(engine::Ref* sentOperation) {
    auto* sent = dynamic_cast<SentOperation*>(sentOperation);
    finish();
    if (!sent) return;
    Result result;
    result.returnCode = sent->returnCode;
    result.replyProductId = replyString(sent->parameters, kReplyProductKey);
    result.reportedProductId = productId_;
    result.transactionId = transactionId_;
    // The handler may end the screen that holds this verifier.
    Handler handler = std::move(handler_);
    handler_ = nullptr;
    if (handler) handler(result);
}
