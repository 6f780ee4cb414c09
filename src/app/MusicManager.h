#pragma once

#include <map>
#include <string>

#include "engine/Ref.h"

class SchedulerNode;

// The one way the game plays sound. Effects are played once and remembered
// with the second after which they may be unloaded, so a battle can free the
// effects it no longer plays; music is one track at a time, started at once,
// faded in, faded out or cross-faded by a fade node. Callers name ".wav",
// ".caf" and ".mp3" files; every sound file of this platform is ".ogg".
class MusicManager : public engine::Ref {
public:
    // Made on first use with the stored volumes applied.
    static MusicManager* sharedInstance();
    // Drops the instance (tests).
    static void purgeSharedInstance();

    // Remembered and applied at once; the options screen stores them itself.
    void setBackgroundMusicVolume(float volume);
    void setSoundEffectsVolume(float volume);
    // The audio engine's current volumes.
    float getBackgroundMusicVolume() const;
    float getSoundEffectsVolume() const;

    void playSoundEffect(const std::string& name);
    // Unloads every remembered effect whose unload time has passed.
    void unloadUnusedSoundEffects();
    // Around the background and a video ad. The time spent paused moves every
    // unload time on.
    void pauseAllEffects();
    void resumeAllEffects();
    bool isSoundEffectsPaused() const { return effectsPaused_; }
    // Every remembered effect may be unloaded from now on.
    void stopSoundEffects();

    // Nothing happens when the track is already the current one and plays.
    void playBackgroundMusic(const std::string& name, bool loop);
    // From silence; cross-fades when another track plays.
    void playBackgroundMusicWithFade(const std::string& name, bool loop);
    void crossFadeBackgroundMusic(const std::string& name, bool loop);
    void stopBackgroundMusicWithFade();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void stopBackgroundMusic();
    // The track as the caller named it; empty when none was started or after a stop.
    const std::string& getCurrentBackgroundMusic() const { return currentTrack_; }

    // The file names of this platform: ".wav" and ".caf" effects and ".mp3"
    // music become ".ogg" (every occurrence).
    static std::string effectFileName(const std::string& name);
    static std::string musicFileName(const std::string& name);

    // Effect file name -> wall-clock second after which it may be unloaded.
    const std::map<std::string, long>& effectExpiry() const { return effectExpiry_; }
    SchedulerNode* fadeNode() const { return fadeNode_; }

private:
    MusicManager();
    ~MusicManager() override;

    // Rewrites, stops the old track and plays the new one.
    void startTrack(const std::string& name, bool loop);

    float effectsVolume_ = 0.0f;
    float musicVolume_ = 0.0f;
    std::map<std::string, long> effectExpiry_;
    std::string currentTrack_;
    bool effectsPaused_ = false;
    long pauseTime_ = 0;
    SchedulerNode* fadeNode_ = nullptr;  // retained
};
