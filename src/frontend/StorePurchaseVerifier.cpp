/*
 * Sends a reported purchase to the game server and hands the answer first to the outcome, then to
 * the screen's part. verify checks the report, claims the transaction id in a set shared by all
 * verifiers, and creates the object the server library calls back. The claim lasts until the
 * answer comes or the object is destroyed, and a second report of the same transaction is turned
 * away meanwhile. OnVerifyPurchase moves both callbacks out before running them, so neither can
 * run twice.
 */
#include "frontend/StorePurchaseVerifier.h"

#include <set>

#include "app/StoreWrapper_Cpp.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"

namespace {

constexpr const char* kTag = "StorePurchaseVerifier";

std::set<std::string>& inFlight() {
    static std::set<std::string> transactions;
    return transactions;
}

// Returns false and leaves out untouched when the object is null or not a string.
bool stringOf(engine::Ref* object, std::string& out) {
    auto* text = dynamic_cast<engine::String*>(object);
    if (!text) return false;
    out = text->getCString();
    return true;
}

std::string replyString(const RT::Hashtable* parameters, int key) {
    if (!parameters) return {};
    const RT::Object* value = parameters->getValue(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)));
    // Only a single string is accepted; an array of strings has dimensions and is refused. An
    // empty result makes verifiedProductId fall back to the reported id.
    if (!value || value->getType() != RT::TypeCode::STRING || value->getDimensions() != 0) return {};
    const RT::JString* s = value->elements<RT::JString>();
    return s ? RT::toUTF8(s->cstr(), s->length()) : std::string();
}

}  // namespace

StorePurchaseVerifier* StorePurchaseVerifier::verify(engine::Ref* report, Outcome outcome, Handler screen) {
    auto* ids = dynamic_cast<engine::Array*>(report);
    std::string productId;
    std::string transactionId;
    // The count is tested before the entries are read, so a short array never gets indexed;
    // entries after the second are ignored.
    if (!ids || ids->count() < 2 || !stringOf(ids->objectAtIndex(0), productId) ||
        !stringOf(ids->objectAtIndex(1), transactionId)) {
        engine::platform::log(engine::platform::LogLevel::Warn, kTag,
                              "purchase report without a product id and a transaction id ignored");
        return nullptr;
    }
    // insert both tests and claims: its second value is false when the id was already in the set.
    if (!inFlight().insert(transactionId).second) {
        engine::platform::logf(engine::platform::LogLevel::Info, kTag, "transaction %s is already being verified",
                               transactionId.c_str());
        return nullptr;
    }
    auto* verifier = new StorePurchaseVerifier(productId, transactionId, std::move(outcome), std::move(screen));
    // The caller gets no ownership. Whoever needs the verifier later must retain it, as
    // StoreVerifications does with its list.
    verifier->autorelease();
    ServerLib::getInstance()->callVerifyPurchase(productId, transactionId, verifier,
                                                 engine::callfuncO_selector(&StorePurchaseVerifier::OnVerifyPurchase));
    return verifier;
}

// -5 is left out on purpose of the null result: StoreLayer treats it as a time-out and not as a
// refusal.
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

void StorePurchaseVerifier::provide(const Result& result) {
    StoreWrapper_Cpp::sharedInstance()->provideContent(result.verifiedProductId());
    PlayerStatLayer::sharedLayer()->addProductPurchasedID(result.verifiedProductId());
}

StorePurchaseVerifier::StorePurchaseVerifier(std::string productId, std::string transactionId, Outcome outcome,
                                             Handler screen)
    : productId_(std::move(productId)), transactionId_(std::move(transactionId)), outcome_(std::move(outcome)),
      screen_(std::move(screen)) {}

StorePurchaseVerifier::~StorePurchaseVerifier() { finish(); }

void StorePurchaseVerifier::finish() {
    // The flag lets only the first call release the claim. Without it, destroying an answered
    // verifier could erase the claim of a newer one for the same transaction.
    if (!inFlight_) return;
    inFlight_ = false;
    inFlight().erase(transactionId_);
}

void StorePurchaseVerifier::OnVerifyPurchase(engine::Ref* sentOperation) {
    auto* sent = dynamic_cast<SentOperation*>(sentOperation);
    // Released before anything can return or call out, so even an unusable reply leaves the
    // transaction free to be verified again.
    finish();
    if (!sent) return;
    Result result;
    result.returnCode = sent->returnCode;
    result.replyProductId = replyString(sent->parameters, kReplyProductKey);
    result.reportedProductId = productId_;
    result.transactionId = transactionId_;
    // The outcome may end the screen (a return to the login scene), which
    // detaches it; the screen's part may end it too.
    Outcome outcome = std::move(outcome_);
    outcome_ = nullptr;
    if (outcome) outcome(*this, result);
    // Read only after the outcome has run: if the outcome ended the screen, detach has emptied
    // screen_ and the handler is skipped.
    Handler screen = std::move(screen_);
    screen_ = nullptr;
    if (screen) screen(result);
}

void StorePurchaseVerifier::showLoginBox(const std::string& text) {
    engine::Scene* scene = engine::Director::sharedDirector()->getRunningScene();
    if (!scene) return;
    KVGlobals::messageBox(scene, text, "OkBtn.png", "OkBtn_selected.png", this,
                          engine::callfuncO_selector(&StorePurchaseVerifier::returnToLoginScene));
}

void StorePurchaseVerifier::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }
