/*
 * Runs the engine frame by frame until a limit, the director's end, the stop flag or a failing
 * step. Each pass moves the manual clock first, so the director's main loop already sees the new
 * time, then calls the caller's step and compares the running scene with the last one reported.
 * The clock belongs to the loop and is lent to the engine from constructor to destructor.
 */
#include "FrameLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/Director.h"
#include "engine/NodeDump.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

FrameLoop::FrameLoop() { engine::platform::setClock(&clock_); }

FrameLoop::~FrameLoop() { engine::platform::setClock(nullptr); }

bool FrameLoop::run(long frames, double seconds, const Step& step) {
    using Steady = std::chrono::steady_clock;
    auto* director = engine::Director::sharedDirector();
    const double fixedStep = 1.0 / kFramesPerSecond;
    const auto period = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(fixedStep));
    // Only compared, not followed. Starting at null makes the first scene count as a change.
    const engine::Scene* shown = nullptr;
    long frame = 0;
    double engineTime = 0;
    const auto stopped = [this] { return stop_ && *stop_; };
    // Within a sixtieth of the limit counts as there, so `--seconds 8` is 480
    // frames unpaced rather than 481 from rounding.
    const auto timeUp = [&] { return seconds >= 0 && engineTime > seconds - fixedStep / 2; };
    Steady::time_point last = Steady::now();
    for (; frame < frames && !timeUp() && !director->hasEnded() && !stopped(); ++frame) {
        double dt = fixedStep;
        if (paced_) {
            std::this_thread::sleep_until(last + period);
            const Steady::time_point now = Steady::now();
            // A stall of 2 s moves the engine by 0.25 s. The rest is dropped, because the next
            // frame is timed from now and not from when this one was due.
            dt = std::min(std::chrono::duration<double>(now - last).count(), kMaxStep);
            last = now;
        }
        clock_.advance(dt);
        engineTime += dt;
        director->mainLoop(static_cast<float>(dt));
        if (frameDelayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(frameDelayMs_));
        // A failed step skips the scene report and the closing summary, but what the frame
        // autoreleased is still drained.
        if (!step()) {
            engine::AutoreleasePool::current().drain();
            return false;
        }
        const engine::Scene* running = director->getRunningScene();
        if (running != shown) {
            shown = running;
            std::printf("frame %ld: running scene changed\n", frame + 1);
            if (running && dump_) std::fputs(engine::dumpTree(running, 1).c_str(), stdout);
            std::fflush(stdout);
        }
    }
    // What start-up and the network pump made after the last frame's drain.
    engine::AutoreleasePool::current().drain();
    std::printf("vosk-host: ran %ld frames (%.2f s of engine time)%s\n", frame, engineTime,
                director->hasEnded() ? ", the director ended"
                : stopped()          ? ", stopped by a signal"
                                     : "");
    return true;
}
