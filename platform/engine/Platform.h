#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The device services every layer draws on: the log, the clocks and the random
// source. Tests replace each with a manual one.
namespace engine::platform {

enum class LogLevel { Debug, Info, Warn, Error };

using LogSink = std::function<void(LogLevel, std::string_view tag, std::string_view text)>;

void log(LogLevel level, std::string_view tag, std::string_view text);
[[gnu::format(printf, 3, 4)]] void logf(LogLevel level, const char* tag, const char* format, ...);
// Replaces where log lines go; an empty sink restores standard error.
void setLogSink(LogSink sink);
// Lines below this level are dropped before they reach the sink.
void setLogLevel(LogLevel minimum);

class Clock {
public:
    virtual ~Clock() = default;
    virtual double wallSeconds() = 0;
    virtual std::int64_t wallMilliseconds() = 0;
    virtual double processSeconds() = 0;
};

// A clock that moves only when told to.
class ManualClock : public Clock {
public:
    explicit ManualClock(double startSeconds = 1'700'000'000.0) : wall_(startSeconds) {}
    void advance(double seconds) {
        wall_ += seconds;
        process_ += seconds;
    }
    void setWallSeconds(double s) { wall_ = s; }
    double wallSeconds() override { return wall_; }
    std::int64_t wallMilliseconds() override { return static_cast<std::int64_t>(wall_ * 1000.0); }
    double processSeconds() override { return process_; }

private:
    double wall_;
    double process_ = 0;
};

double wallSeconds();
std::int64_t wallMilliseconds();
double processSeconds();
// Installs a clock (not owned); null restores the system clocks.
void setClock(Clock* clock);

class Random {
public:
    virtual ~Random() = default;
    virtual std::uint32_t next() = 0;
};

// Uniform 32-bit value, a value in [0, 1), and an int in [low, high].
std::uint32_t randomU32();
double random01();
int randomInt(int low, int high);
// Installs a random source (not owned); null restores the default one.
void setRandom(Random* random);
// Reseeds the default source.
void seedRandom(std::uint64_t seed);

// Deterministic source for tests (splitmix64).
class SeededRandom : public Random {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() override;

private:
    std::uint64_t state_;
};

}  // namespace engine::platform
