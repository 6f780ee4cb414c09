/*
 * Polls a division from the profile on a short timer and ends the cooldown display when the rest
 * is over. Nothing is checked until startCooldownChecking is called, and the checker must be a
 * child of the node that holds the overlay.
 */
#include "ui/DivisionCooldownChecker.h"

#include "profile/PlayerProfile.h"
#include "ui/Create.h"

namespace {
constexpr float kFast = 0.05f;
}  // namespace

DivisionCooldownChecker* DivisionCooldownChecker::create(int divisionId) {
    return createWith(new DivisionCooldownChecker(), [&](DivisionCooldownChecker* c) { return c->init(divisionId); });
}

bool DivisionCooldownChecker::init(int divisionId) {
    if (!Node::init()) return false;
    divisionId_ = divisionId;
    return true;
}

void DivisionCooldownChecker::startCooldownChecking() {
    schedule(engine::schedule_selector(&DivisionCooldownChecker::tick), kFast);
}

void DivisionCooldownChecker::tick(float) {
    // Looked up again on each tick, so no pointer to a division is kept between ticks.
    const Division* division = PlayerProfile::sharedProfile().getDivisionWithID(divisionId_);
    if (division && division->isAnyBrigadeOnCooldown()) return;
    unschedule(engine::schedule_selector(&DivisionCooldownChecker::tick));
    // This comes before the checker's own removal, after which getParent would no longer lead to
    // the overlay. If the division is not found, the overlay stays and only the checker goes.
    if (division && getParent()) getParent()->removeChildByTag(kOverlayTag, true);
    // Removal may release the last reference to this object, so it has to be the final step.
    removeFromParentAndCleanup(true);
}
