/*
 * Turns the age of a message into one of three texts and refreshes it on a timer. Each tick goes
 * through updateText, whose returned age tells the tick when to stop.
 */
#include "ui/ChatTimeLabel.h"

#include "app/Localization.h"
#include "app/TextUtils.h"
#include "ui/KVGlobals.h"

namespace {
constexpr int kMomentsAgoUpTo = 59;
constexpr int kAbsoluteFrom = 3600;
constexpr std::size_t kMaxTextBytes = 255;
}  // namespace

int ChatTimeLabel::updateText() {
    // With an age of 30 at the reference and 50 seconds gone since, the age is 80, which takes the
    // duration phrase. Adding as double keeps the sum from overflowing before the clamp.
    const int age = clampToInt(static_cast<double>(secondsSince(referenceTime)) + ageAtReference);
    std::string text;
    if (age <= kMomentsAgoUpTo) {
        text = Localization()("BattleScene", "MomentsAgo", nullptr);
    } else if (age >= kAbsoluteFrom) {
        text = KVGlobals::getFormattedTimeString(now() - age);
    } else {
        text = Localization::format(Localization()("BattleScene", "AgoPhrase", nullptr),
                                    KVGlobals::getDurationString(age).c_str());
    }
    setString(cutUtf8(text, kMaxTextBytes));
    return age;
}

void ChatTimeLabel::startUpdates() { replaceTick(engine::schedule_selector(&ChatTimeLabel::tick), kTickInterval); }

void ChatTimeLabel::tick(float) {
    // The text is updated first, so the last tick leaves the sending time on display, which needs
    // no more refreshing.
    if (updateText() >= kAbsoluteFrom) unschedule(engine::schedule_selector(&ChatTimeLabel::tick));
}
