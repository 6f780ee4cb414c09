#pragma once

#include <csignal>
#include <functional>

#include "engine/Platform.h"

// The frame loop, headless: the engine's clock moves by one frame per frame,
// however fast the machine runs them. Each frame the clock moves, the
// director runs its main loop, then the frame's step (the network pump, called
// directly or through the JVM; a window would show the frame and read input
// there). Each change of the running scene is reported on standard output.
class FrameLoop {
public:
    static constexpr int kFramesPerSecond = 60;
    using Step = std::function<bool()>;

    // The loop's clock becomes the engine's for as long as the loop lives.
    FrameLoop();
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // With dump, each running scene's tree is printed as it comes on.
    void setDump(bool dump) { dump_ = dump; }
    // Paced, no frame starts before its time on the wall clock: a server in
    // another process answers in real time, and the connection's resends and
    // time-outs run on the engine's clock.
    void setPaced(bool paced) { paced_ = paced; }
    // Once *stop is set (by a signal handler) no further frame starts.
    void setStopFlag(const volatile std::sig_atomic_t* stop) { stop_ = stop; }

    // Runs up to `frames` frames, fewer if the director ends or a stop is
    // asked for, and says how many ran. False as soon as a step fails.
    bool run(long frames, const Step& step);

private:
    engine::platform::ManualClock clock_;
    bool dump_ = false;
    bool paced_ = false;
    const volatile std::sig_atomic_t* stop_ = nullptr;
};
