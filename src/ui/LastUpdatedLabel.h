#pragma once

#include "ui/TimeLabel.h"

// How long ago a match was last updated, ticking more slowly as it ages. It
// never stops by itself.
class LastUpdatedLabel : public TimeLabel<LastUpdatedLabel> {
public:
    // Set by the creator: the age at the reference moment.
    long referenceTime = 0;
    int ageAtReference = 0;

    // Shows the age now when it changed, and answers it.
    int updateText();
    void startUpdates();

    // The scheduled tick's interval; -1 before the first start.
    float getTickInterval() const { return interval_; }
    void tick(float dt);

private:
    friend class TimeLabel<LastUpdatedLabel>;
    LastUpdatedLabel() = default;

    // Any age may show, a negative one too.
    static constexpr int kNothingShown = INT_MIN;
    int lastShown_ = kNothingShown;
    float interval_ = -1;
};
