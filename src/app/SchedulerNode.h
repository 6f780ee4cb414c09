#pragma once

#include <string>

#include "engine/Node.h"

// The music's fades: a node in no scene that ticks every 0.05 s while a fade
// runs, stepping the audio engine's music volume towards the stored setting
// (fade in) or towards silence (fade out), and after a cross-fade's fade out
// starting the next track. Every start cancels the fade before it.
class SchedulerNode : public engine::Node {
public:
    static constexpr float kTickInterval = 0.05f;
    // The step is the setting over this many ticks, but never below kMinimumStep.
    static constexpr float kTicksPerFade = 20.0f;
    static constexpr float kMinimumStep = 0.001f;

    ENGINE_CREATE_FUNC(SchedulerNode)

    void startFadeIn();
    void startFadeOut();
    // `nextTrack` is the file name as it is to be played.
    void startCrossFadeOut(const std::string& nextTrack, bool loop);
    // Cancels whatever fade runs.
    void stopFading();

    // Ticks.
    void fadeIn(float dt);
    void fadeOut(float dt);
    void crossFadeOut(float dt);

    float fadeStep() const { return fadeStep_; }
    const std::string& nextTrack() const { return nextTrack_; }
    bool nextLoop() const { return nextLoop_; }

private:
    void start(engine::SEL_Schedule tick);
    // The new volume after one step down; false once silence is reached
    // (the music is then stopped and the tick cancelled).
    bool stepDown(engine::SEL_Schedule tick);

    float fadeStep_ = 0.02f;
    std::string nextTrack_;
    bool nextLoop_ = true;
};
