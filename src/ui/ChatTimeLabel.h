#pragma once

#include "ui/TimeLabel.h"

// How long ago a chat message was written: "Moments ago" for the first
// minute, then the age in its largest unit, and from an hour on the moment
// it was sent, after which it stops ticking.
class ChatTimeLabel : public TimeLabel<ChatTimeLabel> {
public:
    static constexpr float kTickInterval = 10;

    // Set by the creator: the age of the message at the reference moment.
    long referenceTime = 0;
    int ageAtReference = 0;

    // Shows the age now and answers it.
    int updateText();
    void startUpdates();

    // The scheduled tick.
    void tick(float dt);

private:
    friend class TimeLabel<ChatTimeLabel>;
    ChatTimeLabel() = default;
};
