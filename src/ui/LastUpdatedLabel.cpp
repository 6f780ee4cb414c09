/*
 * Shows an age as text and derives its own tick interval from it. Each tick updates the text
 * first, then reschedules itself only when the age has crossed into another band.
 */
#include "ui/LastUpdatedLabel.h"

#include "app/Localization.h"
#include "app/TextUtils.h"
#include "ui/KVGlobals.h"

namespace {
constexpr float kFast = 0.05f;
constexpr std::size_t kMaxTextBytes = 255;

float intervalForAge(int age) {
    // The bounds are exclusive: at 3600 seconds the label still ticks every 10 seconds, at 3601
    // every 60.
    if (age > 86400) return 3600;
    if (age > 3600) return 60;
    if (age > 60) return 10;
    if (age >= 0) return kFast;
    // A clock set back: the age catches up once a second.
    return 1;
}
}  // namespace

int LastUpdatedLabel::updateText() {
    const int age = clampToInt(static_cast<double>(secondsSince(referenceTime)) + ageAtReference);
    if (age == lastShown_) return age;
    setString(cutUtf8(Localization::format(Localization()("Multiplayer", "LastUpdatedPhrase", nullptr),
                                           KVGlobals::getDurationString(age).c_str()),
                      kMaxTextBytes));
    lastShown_ = age;
    return age;
}

void LastUpdatedLabel::startUpdates() {
    // Forgetting the shown age makes the update below set the text even if the age is the same.
    lastShown_ = kNothingShown;
    interval_ = kFast;
    replaceTick(engine::schedule_selector(&LastUpdatedLabel::tick), kFast);
    updateText();
}

void LastUpdatedLabel::tick(float) {
    const float interval = intervalForAge(updateText());
    if (interval == interval_) return;
    interval_ = interval;
    replaceTick(engine::schedule_selector(&LastUpdatedLabel::tick), interval);
}
