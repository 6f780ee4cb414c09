/*
 * Throttles drop warnings through two methods: note() logs or counts a drop, and flush(), which
 * has to be called regularly, writes the counts and restores quiet_ after a second with nothing
 * pending.
 */
#include "DropLog.h"

#include "engine/Platform.h"
#include "net/realtime/TimeFunctions.h"

namespace devserver {

using engine::platform::LogLevel;

void DropLog::note(const char* kind, int now, std::string_view detail) {
    ++totals_[kind];
    if (quiet_ || RT::RT_Time_difference(now, lastLine_) >= kSummaryMs) {
        // The older counts go out before the new line, which moves lastLine_ and would otherwise
        // postpone their summary.
        if (!pending_.empty()) flush(now);
        engine::platform::log(LogLevel::Warn, "devserver", detail);
        quiet_ = false;
        lastLine_ = now;
        return;
    }
    ++pending_[kind];
}

void DropLog::flush(int now) {
    if (quiet_ || RT::RT_Time_difference(now, lastLine_) < kSummaryMs) return;
    if (pending_.empty()) {
        quiet_ = true;
        return;
    }
    std::string line = "dropped since the last line:";
    const char* separator = " ";
    for (const auto& [kind, count] : pending_) {
        line += separator + std::to_string(count) + " " + kind;
        separator = ", ";
    }
    engine::platform::log(LogLevel::Warn, "devserver", line);
    pending_.clear();
    lastLine_ = now;
}

}  // namespace devserver
