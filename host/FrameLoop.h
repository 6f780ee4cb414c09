#pragma once

#include <csignal>
#include <functional>

#include "engine/Platform.h"

// The frame loop. Each frame the clock moves, the director runs its main loop,
// then the frame's step (the network pump, called directly or through the JVM;
// a window shows the frame and reads input there). Each change of the running
// scene is reported on standard output.
//
// Unpaced, the engine's clock moves by one sixtieth of a second per frame,
// however fast the machine runs them, so a run is the same every time. Paced,
// no frame starts before its sixtieth of a second is up, and each moves the
// engine's clock by the real time since the last one (at most kMaxStep): a
// server in another process keeps real time, and a slow frame slows only the
// picture, not the game's time-outs and animations.
class FrameLoop {
public:
    static constexpr int kFramesPerSecond = 60;
    // A stall (a debugger, a swapped-out page) does not fast-forward a battle.
    static constexpr double kMaxStep = 0.25;
    using Step = std::function<bool()>;

    // The loop's clock becomes the engine's for as long as the loop lives.
    FrameLoop();
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // With dump, each running scene's tree is printed as it comes on.
    void setDump(bool dump) { dump_ = dump; }
    void setPaced(bool paced) { paced_ = paced; }
    // Each frame takes at least this much longer (a slow device, on purpose).
    void setFrameDelay(int milliseconds) { frameDelayMs_ = milliseconds; }
    // Once *stop is set (by a signal handler) no further frame starts.
    void setStopFlag(const volatile std::sig_atomic_t* stop) { stop_ = stop; }

    // Runs until `frames` frames have run or the engine's clock has moved by
    // `seconds` (a negative value: no such limit), fewer if the director ends
    // or a stop is asked for. False as soon as a step fails.
    bool run(long frames, double seconds, const Step& step);

private:
    engine::platform::ManualClock clock_;
    bool dump_ = false;
    bool paced_ = false;
    int frameDelayMs_ = 0;
    const volatile std::sig_atomic_t* stop_ = nullptr;
};
