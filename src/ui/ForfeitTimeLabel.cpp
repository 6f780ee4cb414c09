/*
 * Shows a countdown worked out afresh from the reference moment on each tick, so late ticks add no
 * drift. startUpdates begins at the fastest rate; tick then redraws through updateText and picks
 * the next interval, until 0 ends it.
 */
#include "ui/ForfeitTimeLabel.h"

#include <algorithm>

#include "app/Localization.h"
#include "app/TextUtils.h"
#include "ui/KVGlobals.h"

namespace {
constexpr engine::Color3B kBrown{80, 40, 0};
constexpr int kUrgentBelow = 3600;
constexpr float kFast = 0.05f, kMedium = 10, kSlow = 60;
constexpr std::size_t kMaxTextBytes = 255;
}  // namespace

int ForfeitTimeLabel::updateText() {
    const int left = std::max(0, clampToInt(static_cast<double>(secondsLeftAtReference) - secondsSince(referenceTime)));
    // An unchanged second is not redrawn, so changed fields may need startUpdates, which resets
    // lastShown_ to -1, a value left never takes.
    if (left == lastShown_) return left;
    const bool retraction = mode == kModeRetraction;
    const std::string phrase =
        Localization()("Multiplayer", retraction ? "RetractPhrase" : "ForfeiturePhrase", nullptr);
    setString(cutUtf8(Localization::format(phrase, KVGlobals::getDurationString(left).c_str()), kMaxTextBytes));
    if (retraction) setColor(left > 0 ? kBrown : engine::colors::green);
    else setColor(left >= kUrgentBelow ? kBrown : engine::colors::red);
    lastShown_ = left;
    return left;
}

void ForfeitTimeLabel::startUpdates() {
    lastShown_ = -1;
    interval_ = kFast;
    replaceTick(engine::schedule_selector(&ForfeitTimeLabel::tick), kFast);
    updateText();
}

void ForfeitTimeLabel::tick(float) {
    const int left = updateText();
    if (left == 0) {
        unschedule(engine::schedule_selector(&ForfeitTimeLabel::tick));
        interval_ = -1;
        return;
    }
    // The limits leave a margin: from 3661 a 60-second tick lands near 3601, before red starts
    // below 3600.
    const float interval = left <= 70 ? kFast : left <= 3660 ? kMedium : kSlow;
    if (interval == interval_) return;
    interval_ = interval;
    replaceTick(engine::schedule_selector(&ForfeitTimeLabel::tick), interval);
}
