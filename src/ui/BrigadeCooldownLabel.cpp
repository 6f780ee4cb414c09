/*
 * Counts a brigade's cooldown down from the last stat reply and rewrites the text when the whole
 * second changes; once updateText answers 0 or -1, the tick stops itself and removes the plate.
 */
#include "ui/BrigadeCooldownLabel.h"

#include <algorithm>

#include "profile/PlayerProfile.h"
#include "ui/MatchCountdownLabel.h"

namespace {
constexpr float kFast = 0.05f;
}  // namespace

int BrigadeCooldownLabel::updateText() {
    PlayerProfile& profile = PlayerProfile::sharedProfile();
    const Brigade* brigade = profile.getBrigadeWithID(brigadeProgressId);
    if (!brigade) return -1;
    // A cooldown of 90 with 30 seconds gone leaves 60; with 100 gone, the -10 is raised to 0.
    const double remaining = static_cast<double>(brigade->cooldown) - secondsSince(profile.getStatUpdateTime());
    const int left = std::max(0, clampToInt(remaining));
    if (left == lastShown_) return left;
    setString(MatchCountdownLabel::countdownText("Cooldown", left));
    lastShown_ = left;
    return left;
}

void BrigadeCooldownLabel::startCooldownUpdates() {
    // No clamped value equals -1, so the next update writes the text again.
    lastShown_ = -1;
    replaceTick(engine::schedule_selector(&BrigadeCooldownLabel::tick), kFast);
}

void BrigadeCooldownLabel::tick(float) {
    if (updateText() > 0) return;
    unschedule(engine::schedule_selector(&BrigadeCooldownLabel::tick));
    // The overlay may be the parent itself, so both stay alive until done.
    engine::RefPtr<engine::Node> parent(getParent());
    engine::RefPtr<engine::Node> grandparent(parent ? parent->getParent() : nullptr);
    if (grandparent) grandparent->removeChildByTag(kOverlayTag, true);
    if (parent) parent->removeFromParentAndCleanup(true);
}
