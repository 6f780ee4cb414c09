#pragma once

#include <vector>

#include "engine/Callbacks.h"
#include "engine/Ref.h"
#include "frontend/StorePurchaseVerifier.h"

namespace engine {
class Node;
}

// The purchase verifications one store screen has started. They are
// detached when the screen goes: a late answer still has its outcome, and
// the screen's own part is dropped.
class StoreVerifications {
public:
    StoreVerifications() = default;
    StoreVerifications(const StoreVerifications&) = delete;
    StoreVerifications& operator=(const StoreVerifications&) = delete;
    ~StoreVerifications();

    // A purchase report heard by the screen. A closed screen kept alive by a
    // pending reply leaves new reports to the screens on stage.
    void start(const engine::Node* screen, engine::Ref* report, StorePurchaseVerifier::Outcome outcome,
               StorePurchaseVerifier::Handler screenPart = nullptr);

    // The store's notifications a store screen hears: the store list
    // updated, a purchase to verify (not observed when null) and a purchase
    // verified.
    static void observe(engine::Ref* screen, engine::SEL_CallFuncO updated, engine::SEL_CallFuncO verifying,
                        engine::SEL_CallFuncO verified);
    static void stopObserving(engine::Ref* screen);

    // A stat reply after a verified purchase, taken off the screen's pending
    // replies: 1 stores the stats; a time-out shows the time-out box over the
    // busy layer, and a refused session empties the busy layer and shows the
    // token box, both with a button that calls `toLogin`. False for those
    // two: the screen then waits for the box.
    static bool takeStatReply(engine::Node* screen, engine::Ref* reply, int& pendingReplies,
                              engine::SEL_CallFuncO toLogin);

private:
    std::vector<engine::RefPtr<StorePurchaseVerifier>> verifiers_;
};
