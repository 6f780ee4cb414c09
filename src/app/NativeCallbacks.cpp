/*
 * Turns events reported by the Java side into stored settings, posted notifications, sound and
 * calls to the shell or the director. Handlers that store something write it before they post or
 * send, so a receiver that reads the settings finds the new values. The Facebook and rating
 * handlers flush at once, while a new push id waits for a later flush. The two match notifications
 * share one helper, as do Facebook failure and logout.
 */
#include "app/NativeCallbacks.h"

#include "app/JavaWrapperJNI.h"
#include "app/MusicManager.h"
#include "app/PushNotificationInfo.h"
#include "app/SettingsManager.h"
#include "app/ShellHooks.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "NativeCallbacks";

void info(const char* text) { engine::platform::log(LogLevel::Info, kTag, text); }

void post(const char* name, engine::Ref* object = nullptr) {
    engine::NotificationCenter::getInstance()->postNotification(name, object);
}

SettingsManager& settings() { return *SettingsManager::sharedInstance(); }

// Blanks the four session fields and flushes once at the end. The keys stay in the store with new
// values; they are not removed.
void clearFacebookSession() {
    SettingsManager& s = settings();
    s.setFBAccessToken("");
    s.setFBExpirationDate("");
    s.setFBID("");
    s.setFBName("");
    s.Flush();
}

void matchListNotification(bool playSound) {
    // The effect is named as a ".wav"; playSoundEffect rewrites it to this platform's file. The
    // list is refreshed whether or not the sound is wanted.
    if (playSound) MusicManager::sharedInstance()->playSoundEffect(NativeCallbacks::kChallengeEffect);
    ShellHooks::refreshMatchListSilently();
}

}  // namespace

void NativeCallbacks::callForFacebookLoginSuccess(const std::string& userId, const std::string& userName,
                                                  const std::string& accessToken, const std::string& expiry) {
    info("FB Login Success CallBack");
    SettingsManager& s = settings();
    s.setFBID(userId.c_str());
    s.setFBName(userName.c_str());
    s.setFBAccessToken(accessToken.c_str());
    s.setFBExpirationDate(expiry.c_str());
    s.Flush();
    // Never the token.
    engine::platform::logf(LogLevel::Info, kTag, "FBID: %s", s.FBID().c_str());
    engine::platform::logf(LogLevel::Info, kTag, "FBName: %s", s.FBName().c_str());
    engine::platform::logf(LogLevel::Info, kTag, "FBExpirationDate: %s", s.FBExpirationDate().c_str());
    // Posted last, after the flush, so an observer of "fbinit" can already read the id, name,
    // token and expiry from the settings.
    post("fbinit");
}

void NativeCallbacks::callForFacebookLoginFailure() {
    info("FB Login Failed CallBack");
    // A failed login also wipes a session stored by an earlier successful one, before
    // "fbcancelled" is posted.
    clearFacebookSession();
    post("fbcancelled");
}

void NativeCallbacks::callForFacebookLogoutCompletion() {
    info("FB Logout Completion");
    clearFacebookSession();
}

void NativeCallbacks::setRegistrationID(const std::string& registrationId) {
    // Compared before the new id is stored; afterwards the two would be equal and a change could
    // not be seen.
    const bool changed = settings().APNToken() != registrationId;
    // The id itself stays out of the log.
    info(changed ? "Push registration id changed" : "Push registration id unchanged");
    // Reaches the disk at the next flush.
    settings().setAPNToken(registrationId.c_str());
    // The server is told only of a changed id while a player is logged in. An id arriving while
    // logged out is stored and not sent from here.
    if (changed && ShellHooks::isLoggedIn()) {
        info("Updating new token to ZKN server");
        ShellHooks::sendPushRegistration(registrationId);
    }
}

void NativeCallbacks::youGotChatNotification(int matchId) {
    info("Chat Notification");
    auto* notice = new PushNotificationInfo(matchId, 0, true);
    post("PushNotificationChat", notice);
    // Gives up the creating reference once the post has returned. An observer that needs the
    // object for longer must retain it itself.
    notice->release();
}

void NativeCallbacks::youGotChallengedNotification(bool playSound) {
    info("Challenge Notification");
    matchListNotification(playSound);
}

void NativeCallbacks::yourTurnNotification(bool playSound) {
    info("Your Turn Notification");
    matchListNotification(playSound);
}

// The outcome travels in the notification's name, not in an object, so a listener interested in
// both endings has to observe both names.
void NativeCallbacks::vungleAdCompletionNotification(bool playedBack) {
    if (playedBack) {
        info("Vungle Ad Completion Notificationplaybacktrue");
        post("AdRemovedWithPlayback");
    } else {
        info("Vungle Ad Completion Notificationplaybackfalse");
        post("AdRemovedWithoutPlayback");
    }
}

void NativeCallbacks::googleRatingCompletionNotification(bool rated, const std::string& version) {
    SettingsManager& s = settings();
    // A rating also clears an earlier refusal. This is flushed before the branch, so the early
    // return for a refusal loses nothing.
    s.setHasDeclinedToRate(!rated);
    s.Flush();
    if (!rated) {
        info("Player declined to rate.");
        return;
    }
    // An empty version would leave the prompt asking again, as if never answered.
    std::string stored = version;
    if (stored.empty()) stored = JavaWrapperJNI::getVersionStringJni();
    if (stored.empty()) stored = kUnknownVersion;
    // The text is non-empty by now, which is what makes shouldShowRatingAlert answer false from
    // here on.
    s.setVersionRated(stored.c_str());
    s.Flush();
    engine::platform::logf(LogLevel::Info, kTag, "Player has rated |%s| .", s.getVersionRated().c_str());
}

void NativeCallbacks::closeApp() {
    // The unused textures and the file lookups (the engine keeps no bitmap-font
    // configurations).
    engine::Director::sharedDirector()->purgeCachedData();
    // With one scene left the director ends at the next frame.
    engine::Director::sharedDirector()->popScene();
}

void NativeCallbacks::pauseCCDir() { engine::Director::sharedDirector()->pause(); }
