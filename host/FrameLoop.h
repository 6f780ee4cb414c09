#pragma once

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

    // Runs up to `frames` frames, fewer if the director ends, and says how
    // many ran. False as soon as a step fails.
    bool run(long frames, const Step& step);

private:
    engine::platform::ManualClock clock_;
    bool dump_ = false;
};
