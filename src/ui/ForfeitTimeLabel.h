#pragma once

#include "ui/TimeLabel.h"

// The time left before a turn is forfeited or before a sent challenge may be
// retracted, ticking faster as it runs out; it stops at 0.
class ForfeitTimeLabel : public TimeLabel<ForfeitTimeLabel> {
public:
    static constexpr int kModeRetraction = 0;
    static constexpr int kModeForfeiture = 1;

    // Set by the creator: the seconds left at the reference moment.
    long referenceTime = 0;
    int secondsLeftAtReference = 0;
    int mode = kModeForfeiture;

    // Shows the seconds left now (at least 0) when they changed, and answers
    // them.
    int updateText();
    void startUpdates();

    // The scheduled tick's interval; -1 when not ticking.
    float getTickInterval() const { return interval_; }
    void tick(float dt);

private:
    friend class TimeLabel<ForfeitTimeLabel>;
    ForfeitTimeLabel() = default;

    int lastShown_ = -1;
    float interval_ = -1;
};
