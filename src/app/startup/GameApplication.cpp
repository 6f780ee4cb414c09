/*
 * Launches the game and carries it through background and foreground. The launch sets the design
 * resolution, registers the ability and trigger classes, stores a match or lobby target from the
 * activity's launch options, and only then runs the first login scene. Going to the background
 * records what was already paused before pausing everything, and the return uses that record to
 * resume only what it may. A focus flag ties the focus calls to these changes, and regained focus
 * refreshes the match list.
 */
#include "app/startup/GameApplication.h"

#include <cmath>

#include "app/JavaBridge.h"
#include "app/JavaNames.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "app/startup/StartupHooks.h"
#include "battle/BattleAbilityFamily.h"
#include "battle/TriggerFamily.h"
#include "battle/model/AbilityFamily.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/Platform.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/LoginSplashScene.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ClippingLayer.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "GameApplication";
constexpr int kOrientationLandscape = 3;

void info(const char* text) { engine::platform::log(LogLevel::Info, kTag, text); }

void pauseMusic() { engine::AudioEngine::sharedEngine()->pauseBackgroundMusic(); }
void resumeMusic() { engine::AudioEngine::sharedEngine()->resumeBackgroundMusic(); }

}  // namespace

float GameApplication::resolutionMultiplier = 1.0f;

GameApplication::GameApplication(int width, int height)
    : services_(AppServices::takeUnowned()), width_(width), height_(height) {
    // Runs in the body, once services_ has already been taken over.
    StartupHooks::install();
    setDeviceOrientation(kOrientationLandscape);
}

GameApplication::~GameApplication() = default;

float GameApplication::multiplierForScale(float scale) {
    // NaN, infinity, zero and negative scales all count as 1.
    if (!std::isfinite(scale) || scale <= 0.0f) scale = 1.0f;
    // Formed in single precision on purpose: 1.2f * 100 is 120.0000076, so
    // 1.2 gives 1.21.
    const float hundredths = scale * 100.0f;
    // A scale near the float limit overflows here; treat it like any other
    // unusable answer.
    if (!std::isfinite(hundredths)) return 1.0f;
    // Rounds up to whole hundredths: 1.5 stays 1.5, and 0.001 becomes 0.01. The result is thus
    // never zero, and the launch can divide by it.
    return std::ceil(hundredths) / 100.0f;
}

bool GameApplication::applicationDidFinishLaunching() {
    auto* director = engine::Director::sharedDirector();
    director->setOpenGLView(engine::GLView::sharedOpenGLView());
    // A launch starts with no pause remembered, so a return to the foreground does not act on an
    // earlier run's record.
    directorWasPaused_ = false;
    effectsWerePaused_ = false;

    const float m = multiplierForScale(SettingsManager::sharedInstance()->getDeviceBasedDesignResolutionScale());
    resolutionMultiplier = m;
    ClippingLayer::setResolutionMultiplier(m);
    // A 1920 by 1080 screen with a multiplier of 1.5 gives a design size of 1280 by 720.
    const float w = static_cast<float>(width_) / m;
    const float h = static_cast<float>(height_) / m;

    info("Original WIDTH");
    engine::platform::logf(LogLevel::Info, kTag, "%i", width_);
    info("Original HEIGHT");
    engine::platform::logf(LogLevel::Info, kTag, "%i", height_);
    info("Resolution Multiplier");
    engine::platform::logf(LogLevel::Info, kTag, "%f", static_cast<double>(m));
    info("New WIDTH");
    engine::platform::logf(LogLevel::Info, kTag, "%f", static_cast<double>(w));
    info("New HEIGHT");
    engine::platform::logf(LogLevel::Info, kTag, "%f", static_cast<double>(h));

    // The larger side is always the design width.
    auto* view = director->getOpenGLView();
    // A 1080 by 1920 screen at 1.5 gives w 720 and h 1280; the other branch swaps them, so the
    // design is again 1280 by 720. Equal sides also take that branch, where the swap changes
    // nothing.
    if (width_ > height_) {
        info("Width is Larger");
        view->setDesignResolutionSize(w, h, engine::kResolutionNoBorder);
    } else {
        info("Height is Larger");
        view->setDesignResolutionSize(h, w, engine::kResolutionNoBorder);
    }

    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    // Every ability class is known before the first battle loads.
    AbilityFamily::registerAll();
    // The screen's classes present the uses the replay shows.
    BattleAbilityFamily::registerAll();
    TriggerFamily::registerAll();

    // The profile must exist before the launch options are stored into it.
    PlayerStatLayer::sharedLayer();
    // Has to come before runWithScene, so that the target is already set when the first scene
    // starts.
    getLaunchOptionsJni();

    auto* settings = SettingsManager::sharedInstance();
    const bool canAutoLogin = settings->canZKNAutoLogin() || settings->canFacebookAutoLogin();
    // Two conditions must hold: one of the two account kinds can log in by itself, and the
    // auto-login setting is on. Otherwise the splash scene comes first.
    if (canAutoLogin && settings->autoLogin()) {
        director->runWithScene(LoginExistingAccountScene::scene());
    } else {
        director->runWithScene(LoginSplashScene::scene());
    }
    return true;
}

void GameApplication::getLaunchOptionsJni() {
    info("getLaunchOptionsJNI");
    const auto options = JavaBridge::callIntArray(javanames::kGameActivity, "getLaunchOptions", "()[I");
    // No array leaves the scene target as it was.
    if (!options) return;
    // Entries beyond the array's end read as 0, so a short array such as {5} means match 5 and
    // nothing else.
    auto at = [&](std::size_t i) { return i < options->size() ? (*options)[i] : 0; };
    const int matchId = at(0), requestId = at(1), isChat = at(2), isArena = at(3);

    info("launch options");
    info("==============");
    engine::platform::logf(LogLevel::Info, kTag, "Length of Options %d\n", static_cast<int>(options->size()));
    engine::platform::logf(LogLevel::Info, kTag, "MatchID %d\n", matchId);
    engine::platform::logf(LogLevel::Info, kTag, "RequestID %d\n", requestId);
    engine::platform::logf(LogLevel::Info, kTag, "IsChat %d\n", isChat);
    engine::platform::logf(LogLevel::Info, kTag, "IsArena %d\n", isArena);
    info("==============");

    // A match takes precedence over a request: {12, 7} targets match 12, {0, 7} targets the lobby
    // with request 7, and {0, 0} sets no target. The chat and arena values are only logged.
    if (matchId >= 1) {
        info("@@@@@ MP Match -- Battle @@@@@@");
        PlayerStatLayer::sharedLayer()->setSceneTarget(SceneTargetMultiplayerMatch, matchId);
    } else if (requestId > 0) {
        info("@@@@@ MP Lobby @@@@@@");
        PlayerStatLayer::sharedLayer()->setSceneTarget(SceneTargetMultiplayerLobby, requestId);
    }
}

void GameApplication::applicationDidEnterBackground() {
    auto* director = engine::Director::sharedDirector();
    // Both states are read before the pauses below. Read afterwards they would tell of this
    // method's own pauses, and the return would leave the game standing still.
    directorWasPaused_ = director->isPaused();
    effectsWerePaused_ = MusicManager::sharedInstance()->isSoundEffectsPaused();
    director->stopAnimation();
    director->pause();
    MusicManager::sharedInstance()->pauseAllEffects();
    pauseMusic();
    // The flag lets the focus call through only on a change, so repeated background calls report
    // the loss once.
    if (hasFocus_) {
        hasFocus_ = false;
        applicationFocusLost();
    }
}

void GameApplication::applicationWillEnterForeground() {
    auto* director = engine::Director::sharedDirector();
    // A director that was paused before the background stays paused, and the same goes for the
    // sound effects. Animation and music are restarted in either case.
    if (!directorWasPaused_) director->resume();
    if (!effectsWerePaused_) MusicManager::sharedInstance()->resumeAllEffects();
    director->startAnimation();
    resumeMusic();
    if (!hasFocus_) {
        hasFocus_ = true;
        applicationFocusGained();
    }
}

void GameApplication::applicationFocusLost() {}

void GameApplication::applicationFocusGained() {
    // Matches may have moved on while the game was away, so the list is asked for again, silently.
    PlayerStatLayer::sharedLayer()->updateMatchMakingGameListRefreshSilent();
}
