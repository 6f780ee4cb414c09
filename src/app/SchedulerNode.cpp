/*
 * Fades the music by a scheduled tick that moves the engine's volume one step at a time. The three
 * public starts share one routine that computes the step, cancels older ticks and schedules the
 * new one. A cross-fade is a fade out that, on reaching silence, plays the remembered track and
 * becomes a fade in.
 */
#include "app/SchedulerNode.h"

#include <algorithm>

#include "app/SettingsManager.h"
#include "engine/AudioEngine.h"

namespace {

engine::AudioEngine& audio() { return *engine::AudioEngine::sharedEngine(); }

float storedMusicVolume() { return SettingsManager::sharedInstance()->GetMusicVolume(); }

}  // namespace

void SchedulerNode::start(engine::SEL_Schedule tick) {
    // A setting of 0.6 gives steps of 0.03, so a full fade takes about 20 ticks, or one second. A
    // setting of 0 would give a step of 0 and a fade out that never ends; the minimum prevents
    // that.
    fadeStep_ = std::max(storedMusicVolume() / kTicksPerFade, kMinimumStep);
    unscheduleAllSelectors();
    // In no scene the node's timers stay paused unless it counts as running.
    if (!isRunning()) onEnter();
    schedule(tick, kTickInterval, engine::kRepeatForever, 0.0f);
}

void SchedulerNode::startFadeIn() { start(engine::schedule_selector(&SchedulerNode::fadeIn)); }

void SchedulerNode::startFadeOut() { start(engine::schedule_selector(&SchedulerNode::fadeOut)); }

void SchedulerNode::startCrossFadeOut(const std::string& nextTrack, bool loop) {
    nextTrack_ = nextTrack;
    nextLoop_ = loop;
    start(engine::schedule_selector(&SchedulerNode::crossFadeOut));
}

void SchedulerNode::stopFading() { unscheduleAllSelectors(); }

void SchedulerNode::fadeIn(float) {
    // Read again at each tick, so a setting changed during the fade moves the target, though the
    // step stays as computed at the start.
    const float target = storedMusicVolume();
    const float v = audio().getBackgroundMusicVolume() + fadeStep_;
    if (v >= target) {
        audio().setBackgroundMusicVolume(target);
        unschedule(engine::schedule_selector(&SchedulerNode::fadeIn));
    } else {
        audio().setBackgroundMusicVolume(v);
    }
}

bool SchedulerNode::stepDown(engine::SEL_Schedule tick) {
    // With a step of 0.03, a volume of 0.05 goes on to about 0.02, and the next tick stops the
    // music instead of setting a negative volume.
    const float v = audio().getBackgroundMusicVolume() - fadeStep_;
    if (v > 0.0f) {
        audio().setBackgroundMusicVolume(v);
        return true;
    }
    // The volume stays at its last step; the track's data stays loaded.
    audio().stopBackgroundMusic(false);
    unschedule(tick);
    return false;
}

void SchedulerNode::fadeOut(float) { stepDown(engine::schedule_selector(&SchedulerNode::fadeOut)); }

void SchedulerNode::crossFadeOut(float) {
    if (stepDown(engine::schedule_selector(&SchedulerNode::crossFadeOut))) return;
    audio().playBackgroundMusic(nextTrack_, nextLoop_);
    // Climbs from the small volume the fade out left behind, with the step computed afresh.
    startFadeIn();
}
