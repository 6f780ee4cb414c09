#pragma once

#include <functional>

// Where the replay's delays are kept: the battle scene's scheduler in the
// game, a manual clock in tests. Delays are scene time (under the time scale).
class ReplayClock {
public:
    virtual ~ReplayClock() = default;
    virtual void schedule(float delay, std::function<void()> step) = 0;
};
