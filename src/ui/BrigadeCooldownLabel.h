#pragma once

#include "ui/TimeLabel.h"

// The rest a brigade still needs, counted from the last stat reply. When it
// is over the label takes its plate away: the grandparent's child tagged
// kOverlayTag and the label's parent.
class BrigadeCooldownLabel : public TimeLabel<BrigadeCooldownLabel> {
public:
    static constexpr int kOverlayTag = 211;

    int brigadeProgressId = 0;

    // Shows the seconds left now (at least 0) when they changed, and answers
    // them; -1 when the player has no such brigade.
    int updateText();
    void startCooldownUpdates();

    void tick(float dt);

private:
    friend class TimeLabel<BrigadeCooldownLabel>;
    BrigadeCooldownLabel() = default;

    int lastShown_ = -1;
};
