/*
 * Counts a battle's remaining time down to zero. Each update starts from the time as received and
 * subtracts the seconds since then, so late ticks add no drift, and it also chooses the next tick
 * interval from what is left. At zero the tick unschedules itself, turns the label red and calls
 * the battle, which must therefore still exist while the label ticks.
 */
#include "ui/MatchCountdownLabel.h"

#include <algorithm>

#include "app/Localization.h"
#include "app/TextUtils.h"
#include "ui/KVGlobals.h"

namespace {
constexpr engine::Color3B kBrown{80, 40, 0};
constexpr float kFast = 0.05f;
constexpr std::size_t kMaxTextBytes = 255;
constexpr int kDay = 86400, kHour = 3600, kMinute = 60;
}  // namespace

std::string MatchCountdownLabel::countdownText(const std::string& keyPrefix, int seconds) {
    const char* unit = "Second";
    int first = seconds, second = 0;
    if (seconds >= kDay) {
        unit = "DayHour";
        // 90,061 seconds give 1 day and, from the remaining 3,661, 1 hour; the minute and second
        // left over are dropped.
        first = seconds / kDay;
        second = seconds % kDay / kHour;
    } else if (seconds >= kHour) {
        unit = "HourMinute";
        first = seconds / kHour;
        second = seconds % kHour / kMinute;
    } else if (seconds >= kMinute) {
        unit = "MinuteSecond";
        first = seconds / kMinute;
        second = seconds % kMinute;
    }
    const std::string key = keyPrefix + unit;
    std::string pattern = Localization()("Templates", key.c_str(), nullptr);
    KVGlobals::replaceSlashNWithNewLines(pattern);
    const std::string text =
        seconds >= kMinute ? Localization::format(pattern, first, second) : Localization::format(pattern, first);
    return cutUtf8(text, kMaxTextBytes);
}

void MatchCountdownLabel::startCooldownUpdatesForBattle(Battle* battle) {
    battle_ = battle;
    lastShown_ = -1;
    setColor(kBrown);
    if (!battle) {
        engine::platform::log(engine::platform::LogLevel::Warn, "MatchCountdownLabel", "no battle to count down for");
        stopCooldownUpdates();
        return;
    }
    interval_ = kFast;
    replaceTick(engine::schedule_selector(&MatchCountdownLabel::tick), kFast);
}

void MatchCountdownLabel::stopCooldownUpdates() {
    unschedule(engine::schedule_selector(&MatchCountdownLabel::tick));
    interval_ = -1;
}

int MatchCountdownLabel::updateText() {
    if (!battle_) return -1;
    const double remaining =
        static_cast<double>(battle_->getTimeRemaining()) - secondsSince(battle_->getTimeRemainUpdateTime());
    const int left = std::max(0, clampToInt(remaining));
    if (left == lastShown_) return left;
    setString(countdownText("Match", left));
    float interval = kFast;
    // The last minute above a day already ticks every second. At 86,430 seconds a 60-second tick
    // would next come at 86,370, too late for the change to hours and minutes.
    if (left >= kDay) interval = left < kDay + kMinute ? 1.0f : 60.0f;
    else if (left >= kHour) interval = 1.0f;
    // Only a running countdown changes its pace; a stopped one stays stopped.
    if (interval_ >= 0 && interval != interval_) {
        interval_ = interval;
        replaceTick(engine::schedule_selector(&MatchCountdownLabel::tick), interval);
    }
    lastShown_ = left;
    return left;
}

void MatchCountdownLabel::tick(float) {
    if (updateText() != 0) return;
    // An update without a battle answers -1 and has returned above, so the battle is set here.
    // Stopping comes before the call, so a countdown that the battle starts from its callback is
    // not cancelled.
    stopCooldownUpdates();
    setColor(engine::colors::red);
    battle_->onMatchTimerRunOut();
}
