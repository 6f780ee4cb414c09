/*
 * Connects a store screen to the store's notifications and keeps the verifications it started.
 * observe and stopObserving work on the same three notification names and must be paired for each
 * screen. takeStatReply handles the player stat reply against a counter that the screen owns.
 */
#include "frontend/StoreVerifications.h"

#include "app/Localization.h"
#include "app/StoreWrapper_Cpp.h"
#include "app/StoreWrapper_JNI.h"
#include "engine/Node.h"
#include "engine/NotificationCenter.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/ReplyOutcomes.h"

#include <utility>

StoreVerifications::~StoreVerifications() {
    // A verifier can outlive this list while its request is out; detaching drops the screen's
    // callback and leaves the outcome to run.
    for (auto& verifier : verifiers_) verifier->detach();
}

void StoreVerifications::start(const engine::Node* screen, engine::Ref* report, StorePurchaseVerifier::Outcome outcome,
                               StorePurchaseVerifier::Handler screenPart) {
    // A screen that is not running ignores the report before verify is reached, so it does not
    // claim the transaction.
    if (!screen->isRunning()) return;
    if (StorePurchaseVerifier* verifier =
            StorePurchaseVerifier::verify(report, std::move(outcome), std::move(screenPart)))
        verifiers_.emplace_back(verifier);
}

void StoreVerifications::observe(engine::Ref* screen, engine::SEL_CallFuncO updated, engine::SEL_CallFuncO verifying,
                                 engine::SEL_CallFuncO verified) {
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->addObserver(screen, updated, StoreWrapper_JNI::kStoreInfoUpdated, nullptr);
    // A screen may pass null here to hear of updates and verified purchases without starting
    // verifications.
    if (verifying) centre->addObserver(screen, verifying, StoreWrapper_JNI::kOnStoreVerifying, nullptr);
    centre->addObserver(screen, verified, StoreWrapper_Cpp::kOnStorePurchaseVerified, nullptr);
}

void StoreVerifications::stopObserving(engine::Ref* screen) {
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->removeObserver(screen, StoreWrapper_JNI::kStoreInfoUpdated);
    centre->removeObserver(screen, StoreWrapper_JNI::kOnStoreVerifying);
    centre->removeObserver(screen, StoreWrapper_Cpp::kOnStorePurchaseVerified);
}

bool StoreVerifications::takeStatReply(engine::Node* screen, engine::Ref* reply, int& pendingReplies,
                                       engine::SEL_CallFuncO toLogin) {
    auto* sent = static_cast<SentOperation*>(reply);
    // Lowers the caller's own counter first, so failed replies count too.
    --pendingReplies;
    if (sent->returnCode == 1) {
        PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(sent);
        return true;
    }
    // Sending it again would keep the busy layer up for as long as the
    // server stays away; the player hears of it as of the other refresh
    // requests' time-outs, over the busy layer.
    const ReplyOutcomes replies(screen, toLogin, toLogin);
    // The result is turned round: when show has handled the code, the caller gets false and stops.
    // For a code it does not handle, the caller goes on as after a success, though no stats were
    // stored.
    return !replies.show(sent->returnCode,
                         {{ServerLib::kTimeoutReturnCode, ReplyOutcomes::kTimeOutText, toLogin, false}});
}
