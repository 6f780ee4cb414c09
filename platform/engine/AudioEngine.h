#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {

// The sound service: one music track at a time and any number of sound
// effects. This stand-in plays nothing: it keeps the state a player would
// have (what plays, loops, is paused, the volumes) and records every call as
// a line ("playEffect a.ogg loop=0") for tests to read.
//
// A track plays until it is stopped (it never ends by itself here). Effect
// ids count up from 1. The duration of an effect is the one a test set, or
// else read from the file's header when it is a WAV or Ogg Vorbis file found
// through FileUtils, or else -1 (unknown).
class AudioEngine {
public:
    static AudioEngine* sharedEngine();
    static AudioEngine* getInstance() { return sharedEngine(); }

    // --- music ---
    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop = false);
    // Frees the track's data too when asked.
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    // A track is started and not stopped (paused or not).
    bool willPlayBackgroundMusic() const { return !music_.empty(); }
    // A track is started and not paused.
    bool isBackgroundMusicPlaying() const { return !music_.empty() && !musicPaused_; }
    const std::string& getCurrentMusic() const { return music_; }
    bool isMusicLooping() const { return musicLoop_; }
    bool isMusicPaused() const { return !music_.empty() && musicPaused_; }
    // Volumes are clamped to [0, 1].
    float getBackgroundMusicVolume() const { return musicVolume_; }
    void setBackgroundMusicVolume(float volume);

    // --- sound effects ---
    float getEffectsVolume() const { return effectsVolume_; }
    void setEffectsVolume(float volume);
    unsigned playEffect(const std::string& path, bool loop = false);
    void pauseEffect(unsigned id);
    void pauseAllEffects();
    void resumeEffect(unsigned id);
    void resumeAllEffects();
    void stopEffect(unsigned id);
    void stopAllEffects();
    void preloadEffect(const std::string& path);
    // Stops the effect's plays and forgets its data.
    void unloadEffect(const std::string& path);
    // Seconds, or -1 when unknown.
    float durationOfEffect(const std::string& path);

    // --- for tests ---
    struct Effect {
        std::string path;
        bool loop = false;
        bool paused = false;
    };
    // Effects started and not stopped, by id.
    const std::map<unsigned, Effect>& activeEffects() const { return effects_; }
    bool isEffectLoaded(const std::string& path) const { return loaded_.count(path) > 0; }
    // Every call so far, one line each.
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // How many calls start with the text.
    std::size_t countCalls(const std::string& prefix) const;
    // The duration to answer for that effect; a negative value forgets it.
    void setEffectDuration(const std::string& path, float seconds);
    // Silence, default volumes (1.0), no calls, no durations set.
    void reset();

private:
    AudioEngine() = default;
    void record(std::string line);

    std::string music_;
    bool musicLoop_ = false;
    bool musicPaused_ = false;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    std::map<unsigned, Effect> effects_;
    unsigned nextEffectId_ = 1;
    std::set<std::string> loaded_;
    std::map<std::string, float> durations_;
    std::map<std::string, float> fileDurations_;  // read once per file
    std::vector<std::string> calls_;
};

}  // namespace engine
