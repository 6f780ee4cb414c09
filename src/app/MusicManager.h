#pragma once

#include <map>
#include <string>

#include "engine/Ref.h"

// The one way the game plays sound. So far: pausing and resuming the sound
// effects around the background.
class MusicManager : public engine::Ref {
public:
    static MusicManager* sharedInstance();

    // Remembers when the effects were paused, so the unload times of the
    // played effects can be moved on by the time spent paused.
    void pauseAllEffects();
    void resumeAllEffects();
    bool isSoundEffectsPaused() const { return effectsPaused_; }

    // Drops the instance (tests).
    static void purgeSharedInstance();

private:
    MusicManager();

    // Effect name -> wall-clock second after which it may be unloaded.
    std::map<std::string, long> effectExpiry_;
    bool effectsPaused_ = false;
    long pauseTime_ = 0;
};
