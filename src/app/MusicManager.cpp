/*
 * Plays sound effects and music through the shared audio engine and tracks what is needed to
 * manage them later. Playing an effect records a wall-clock expiry second in a map; nothing is
 * freed until the unload call walks that map. Music calls start or stop a track themselves, or
 * hand the gradual part to the fade node, which works on the same engine volume. The fade node
 * must therefore be stopped or restarted whenever a track or volume is set directly. The current
 * track is remembered under the caller's name, while the engine and the fade node get the
 * rewritten one.
 */
#include "app/MusicManager.h"

#include <algorithm>
#include <cmath>

#include "app/AppServices.h"
#include "app/JavaWrapperJNI.h"
#include "app/SchedulerNode.h"
#include "app/SettingsManager.h"
#include "engine/AudioEngine.h"
#include "engine/Platform.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "MusicManager";
constexpr double kLongestKeepSeconds = 86400.0;

long nowSeconds() { return static_cast<long>(engine::platform::wallSeconds()); }

engine::AudioEngine& audio() { return *engine::AudioEngine::sharedEngine(); }

std::string replaceAll(std::string text, const char* from, const char* to) {
    return JavaWrapperJNI::myReplace(std::move(text), from, to);
}

}  // namespace

MusicManager* MusicManager::sharedInstance() {
    // The manager is reference counted, so dropping it releases the reference from new instead of
    // deleting it.
    return AppServices::current().get<MusicManager>([] { return new MusicManager(); },
                                                    [](MusicManager* music) { music->release(); });
}

void MusicManager::purgeSharedInstance() { AppServices::current().drop<MusicManager>(); }

MusicManager::MusicManager() : pauseTime_(nowSeconds()) {
    SettingsManager* settings = SettingsManager::sharedInstance();
    setBackgroundMusicVolume(settings->GetMusicVolume());
    setSoundEffectsVolume(settings->GetSoundVolume());
    fadeNode_ = engine::retained(SchedulerNode::create());
}

MusicManager::~MusicManager() {
    // Ticks are cancelled before the reference is given up, because another holder could keep the
    // node alive and fading.
    if (fadeNode_) fadeNode_->stopFading();
    engine::releaseAndNull(fadeNode_);
}

std::string MusicManager::effectFileName(const std::string& name) {
    return replaceAll(replaceAll(name, ".wav", ".ogg"), ".caf", ".ogg");
}

std::string MusicManager::musicFileName(const std::string& name) { return replaceAll(name, ".mp3", ".ogg"); }

void MusicManager::setBackgroundMusicVolume(float volume) {
    musicVolume_ = volume;
    audio().setBackgroundMusicVolume(volume);
}

void MusicManager::setSoundEffectsVolume(float volume) {
    effectsVolume_ = volume;
    audio().setEffectsVolume(volume);
}

float MusicManager::getBackgroundMusicVolume() const { return audio().getBackgroundMusicVolume(); }

float MusicManager::getSoundEffectsVolume() const { return audio().getEffectsVolume(); }

// --- effects ---

void MusicManager::playSoundEffect(const std::string& name) {
    // The rewritten name is used for playing, for the duration and as the map key, so the later
    // unload names the same file that was played.
    const std::string file = effectFileName(name);
    audio().playEffect(file, false);
    const float duration = JavaWrapperJNI::durationOfEffectJni(file);
    // An effect of unknown length is never unloaded here.
    if (!(duration >= 0.0f) || !std::isfinite(duration)) return;
    // Whole seconds after the effect's end; an absurd length from the platform
    // keeps the effect for a day.
    const double keep = std::min(static_cast<double>(duration) + 1.0, kLongestKeepSeconds);
    // A 2.5 s effect gives keep 3.5, cut to 3, so one played at second 100 expires at 103 and can
    // be unloaded from 104. Playing it again overwrites the entry and so extends its life.
    effectExpiry_[file] = nowSeconds() + static_cast<long>(keep);
}

void MusicManager::unloadUnusedSoundEffects() {
    const long now = nowSeconds();
    for (auto it = effectExpiry_.begin(); it != effectExpiry_.end();) {
        // Strictly less: an effect whose expiry second is the current one stays for now.
        if (it->second < now) {
            engine::platform::logf(LogLevel::Info, kTag, "Unloading sound effect %s\n", it->first.c_str());
            audio().unloadEffect(it->first);
            // erase returns the following entry; incrementing the erased iterator would be
            // invalid.
            it = effectExpiry_.erase(it);
        } else {
            ++it;
        }
    }
}

void MusicManager::pauseAllEffects() {
    // A second pause without a resume keeps the first pause time, so the later shift covers the
    // whole pause.
    if (!effectsPaused_) {
        pauseTime_ = nowSeconds();
        effectsPaused_ = true;
    }
    audio().pauseAllEffects();
}

void MusicManager::resumeAllEffects() {
    if (effectsPaused_) {
        // Paused at 100 and resumed at 130, the shift is 31 and an expiry of 105 becomes 136. The
        // extra second covers the fractions lost by counting in whole seconds.
        const long shift = nowSeconds() - pauseTime_ + 1;
        for (auto& entry : effectExpiry_) entry.second += shift;
        effectsPaused_ = false;
    }
    audio().resumeAllEffects();
}

void MusicManager::stopSoundEffects() {
    const long now = nowSeconds();
    // Expiry becomes the current second, and because the unload test is strict the effects can go
    // from the next second on.
    for (auto& entry : effectExpiry_) entry.second = now;
    audio().stopAllEffects();
}

// --- music ---

void MusicManager::startTrack(const std::string& name, bool loop) {
    audio().stopBackgroundMusic(false);
    audio().playBackgroundMusic(musicFileName(name), loop);
    currentTrack_ = name;
}

void MusicManager::playBackgroundMusic(const std::string& name, bool loop) {
    // A repeated request leaves the playing track, its position and a running fade alone. If the
    // track is current but no longer plays, it is started again.
    if (name == currentTrack_ && audio().isBackgroundMusicPlaying()) return;
    startTrack(name, loop);
    // A fade left over from the previous track would go on changing the volume, and a fade out
    // would finally stop the new track. It is cancelled before the stored volume is restored.
    fadeNode_->stopFading();
    setBackgroundMusicVolume(SettingsManager::sharedInstance()->GetMusicVolume());
}

void MusicManager::playBackgroundMusicWithFade(const std::string& name, bool loop) {
    // This method and the cross-fade hand over to each other on opposite answers to the same
    // question, so a call settles in one of the two.
    if (audio().isBackgroundMusicPlaying()) {
        crossFadeBackgroundMusic(name, loop);
        return;
    }
    startTrack(name, loop);
    // The fade in climbs from the engine's current volume, so it has to be brought to zero first.
    setBackgroundMusicVolume(0.0f);
    fadeNode_->startFadeIn();
}

void MusicManager::crossFadeBackgroundMusic(const std::string& name, bool loop) {
    if (!audio().isBackgroundMusicPlaying()) {
        playBackgroundMusicWithFade(name, loop);
        return;
    }
    if (name == currentTrack_) return;
    // The node passes this name straight to the engine, so it is rewritten here and not by
    // startTrack.
    fadeNode_->startCrossFadeOut(musicFileName(name), loop);
    // Set as soon as the fade begins, while the old track is still heard; asking again for the
    // same track then does not restart the fade.
    currentTrack_ = name;
}

void MusicManager::stopBackgroundMusicWithFade() {
    fadeNode_->startFadeOut();
    // Cleared before the fade ends, so a request for the same track during the fade out is not
    // taken for one already playing.
    currentTrack_.clear();
}

void MusicManager::pauseBackgroundMusic() {
    // The fade is held together with the music; otherwise its ticks would go on moving the volume
    // and could stop the paused track.
    fadeNode_->pauseSchedulerAndActions();
    audio().pauseBackgroundMusic();
}

void MusicManager::resumeBackgroundMusic() {
    fadeNode_->resumeSchedulerAndActions();
    audio().resumeBackgroundMusic();
}

void MusicManager::stopBackgroundMusic() {
    audio().stopBackgroundMusic(false);
    // Without this a pending cross-fade would run on and start its next track after the stop.
    fadeNode_->stopFading();
    currentTrack_.clear();
}
