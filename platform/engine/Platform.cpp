/*
 * Routes logging, time and random numbers through a sink and two pointers that can be swapped at
 * run time, falling back to standard error, the system clocks and a generator seeded from the
 * time. logf formats and hands over to log, which picks the destination; random01 and randomInt
 * draw through randomU32, so an installed source governs them too. An installed clock or source
 * must outlive its use here.
 */
#include "Platform.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

namespace engine::platform {
namespace {

LogSink& sink() {
    static LogSink s;
    return s;
}
LogLevel gMinimum = LogLevel::Debug;
Clock* gClock = nullptr;
Random* gRandom = nullptr;

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "D";
        case LogLevel::Info: return "I";
        case LogLevel::Warn: return "W";
        case LogLevel::Error: return "E";
    }
    return "?";
}

SeededRandom& defaultRandom() {
    static SeededRandom r(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return r;
}

}  // namespace

void log(LogLevel level, std::string_view tag, std::string_view text) {
    if (level < gMinimum) return;
    if (sink()) {
        sink()(level, tag, text);
        return;
    }
    std::fprintf(stderr, "%s/%.*s: %.*s\n", levelName(level), static_cast<int>(tag.size()), tag.data(),
                 static_cast<int>(text.size()), text.data());
}

void logf(LogLevel level, const char* tag, const char* format, ...) {
    // Tested here as well as in log, so a dropped line costs no formatting.
    if (level < gMinimum) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it runs on a copy and leaves args for the
    // real pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        // One extra byte makes room for the NUL that vsnprintf writes; it is trimmed off
        // afterwards.
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(args);
    log(level, tag, text);
}

void setLogSink(LogSink s) { sink() = std::move(s); }
void setLogLevel(LogLevel minimum) { gMinimum = minimum; }

double wallSeconds() {
    if (gClock) return gClock->wallSeconds();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::int64_t wallMilliseconds() {
    if (gClock) return gClock->wallMilliseconds();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

double processSeconds() {
    if (gClock) return gClock->processSeconds();
    // This is processor time used, not elapsed time.
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void setClock(Clock* clock) { gClock = clock; }

std::uint32_t SeededRandom::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

std::uint32_t randomU32() { return gRandom ? gRandom->next() : defaultRandom().next(); }
double random01() { return randomU32() / 4294967296.0; }
int randomInt(int low, int high) {
    if (high <= low) return low;
    // Widened to 64 bits because the span can exceed an int. For 3 to 7 the span is 5, so a draw
    // of 12 gives 3 + 2 = 5.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low + 1);
    return static_cast<int>(low + static_cast<std::int64_t>(randomU32() % span));
}
void setRandom(Random* random) { gRandom = random; }
void seedRandom(std::uint64_t seed) { defaultRandom() = SeededRandom(seed); }

}  // namespace engine::platform
