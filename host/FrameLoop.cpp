#include "FrameLoop.h"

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

bool FrameLoop::run(long frames, const Step& step) {
    auto* director = engine::Director::sharedDirector();
    const float dt = 1.0f / kFramesPerSecond;
    const engine::Scene* shown = nullptr;
    long frame = 0;
    const auto stopped = [this] { return stop_ && *stop_; };
    const auto start = std::chrono::steady_clock::now();
    for (; frame < frames && !director->hasEnded() && !stopped(); ++frame) {
        if (paced_)
            std::this_thread::sleep_until(start + std::chrono::microseconds(frame * 1000000LL / kFramesPerSecond));
        clock_.advance(dt);
        director->mainLoop(dt);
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
    std::printf("vosk-host: ran %ld frames (%.2f s of engine time)%s\n", frame, frame * static_cast<double>(dt),
                director->hasEnded() ? ", the director ended" : stopped() ? ", stopped by a signal" : "");
    return true;
}
