#include "app/MusicManager.h"

#include "engine/AudioEngine.h"
#include "engine/Platform.h"

namespace {
MusicManager* g_instance = nullptr;

long nowSeconds() { return static_cast<long>(engine::platform::wallSeconds()); }
}  // namespace

MusicManager* MusicManager::sharedInstance() {
    if (!g_instance) g_instance = new MusicManager();
    return g_instance;
}

void MusicManager::purgeSharedInstance() { engine::releaseAndNull(g_instance); }

MusicManager::MusicManager() : pauseTime_(nowSeconds()) {}

void MusicManager::pauseAllEffects() {
    if (!effectsPaused_) {
        pauseTime_ = nowSeconds();
        effectsPaused_ = true;
    }
    engine::AudioEngine::sharedEngine()->pauseAllEffects();
}

void MusicManager::resumeAllEffects() {
    if (effectsPaused_) {
        const long shift = nowSeconds() - pauseTime_ + 1;
        for (auto& entry : effectExpiry_) entry.second += shift;
        effectsPaused_ = false;
    }
    engine::AudioEngine::sharedEngine()->resumeAllEffects();
}
