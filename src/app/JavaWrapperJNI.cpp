/*
 * Turns plain C++ calls into static Java method calls through JavaBridge, pairing a method name
 * with its JNI signature and, where a value comes back, the fallback to answer. Requests go to one
 * of two Java classes, kGameActivity or kEngineActivity, and C strings pass through text() on the
 * way. The link openers pick or build an address and end in openURLJni. The only state kept
 * between calls is the caches folder path, filled by the first usable Java answer and cleared by
 * resetCachesFolderPath.
 */
#include "app/JavaWrapperJNI.h"

#include <optional>

#include "app/JavaBridge.h"
#include "app/JavaNames.h"
#include "engine/AudioEngine.h"
#include "engine/FileUtils.h"
#include "engine/Platform.h"

namespace {

using engine::platform::LogLevel;
using javanames::kEngineActivity;
using javanames::kGameActivity;
constexpr const char* kTag = "JavaWrapperJNI";

// Building a std::string from a null pointer is undefined behavior, so null becomes an empty text
// before it enters an argument list.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// JNI finds a method by name and signature together, so this fits only Java methods without
// arguments or result; others spell out their own signature.
void callGame(const char* name) { JavaBridge::callVoid(kGameActivity, name, "()V"); }

bool askGame(const char* name, bool fallback) { return JavaBridge::callBool(kGameActivity, name, "()Z", fallback); }

// An empty optional means that Java has not yet given a usable path, which is what makes
// getAndroidCachesFolderPathJni ask again.
std::optional<std::string>& keptCachesFolder() {
    static std::optional<std::string> path;
    return path;
}

}  // namespace

float JavaWrapperJNI::getDeviceBasedUIScaleJni() {
    return JavaBridge::callFloat(kGameActivity, "getDeviceBasedUIScale", "()F", 1.0f);
}

float JavaWrapperJNI::getDeviceBasedDesignResolutionScaleJni() {
    return JavaBridge::callFloat(kGameActivity, "getDeviceBasedDesignResolutionScale", "()F", 1.0f);
}

// The fallback is true, so a device that cannot be asked is treated as one that needs
// low-resolution units.
bool JavaWrapperJNI::shouldDeviceUseLowResUnitsJni() { return askGame("shouldDeviceUseLowResUnits", true); }

std::string JavaWrapperJNI::getVersionStringJni() {
    return JavaBridge::callString(kGameActivity, "getVersionString", "()Ljava/lang/String;", "");
}

bool JavaWrapperJNI::isFacebookAppInstalledJni() { return askGame("isFacebookInstalled", false); }
bool JavaWrapperJNI::isTwitterAppInstalledJni() { return askGame("isTwitterInstalled", false); }
void JavaWrapperJNI::openFacebookPageJni() { callGame("openFacebookPage"); }
void JavaWrapperJNI::openTwitterPageJni() { callGame("openTwitterPage"); }
void JavaWrapperJNI::openThornvaleQXAinPlayStoreJni() { callGame("openThornvaleQXAinPlayStore"); }
void JavaWrapperJNI::openVorksInPlayStoreJni() { callGame("openVorksInPlayStore"); }
void JavaWrapperJNI::showRatingAlertJni() { callGame("showRatingAlert"); }
void JavaWrapperJNI::googlePlusSignInJni() { callGame("googlePlusSignIn"); }
void JavaWrapperJNI::googlePlusSignOutJni() { callGame("googlePlusSignOut"); }
bool JavaWrapperJNI::isGooglePlusSignedInJni() { return askGame("isGooglePlusSignedIn", false); }
bool JavaWrapperJNI::shouldWeShowGooglePlusLoginPromptJni() {
    return askGame("shouldWeShowGooglePlusLoginPrompt", true);
}
void JavaWrapperJNI::showGooglePlayAchievementsJni() { callGame("showGooglePlayAchievements"); }

void JavaWrapperJNI::reportGooglePlayAchievementJni(const char* identifier) {
    JavaBridge::callVoid(kGameActivity, "reportGooglePlayAchievement", "(Ljava/lang/String;)V", {text(identifier)});
}

// The values must follow the order and types of the signature: a text for Ljava/lang/String; and
// then an int for I.
void JavaWrapperJNI::reportGooglePlayIncrementalAchievementJni(const char* identifier, int steps) {
    JavaBridge::callVoid(kGameActivity, "reportGooglePlayIncrementalAchievement", "(Ljava/lang/String;I)V",
                         {text(identifier), steps});
}

// The key name is dropped, so the same value is sent to Java whatever name is given. An empty
// result can also mean that the call failed.
std::string JavaWrapperJNI::encryptStringJni(const char* value, const char* /*keyName*/) {
    return JavaBridge::callString(kGameActivity, "encryptString", "(Ljava/lang/String;)Ljava/lang/String;", "",
                                  {text(value)});
}

std::string JavaWrapperJNI::decryptStringJni(const char* value, const char* /*keyName*/) {
    return JavaBridge::callString(kGameActivity, "decryptString", "(Ljava/lang/String;)Ljava/lang/String;", "",
                                  {text(value)});
}

void JavaWrapperJNI::openURLJni(const char* address) {
    JavaBridge::callVoid(kEngineActivity, "openURL", "(Ljava/lang/String;)V", {text(address)});
}

void JavaWrapperJNI::openFeedbackEmailJni(const char* body) {
    JavaBridge::callVoid(kEngineActivity, "openFeedbackEmail", "(Ljava/lang/String;)V", {text(body)});
}

// Shares its Java name with the overload above; the signature ()V selects the Java method without
// a body.
void JavaWrapperJNI::openFeedbackEmailJni() { JavaBridge::callVoid(kEngineActivity, "openFeedbackEmail", "()V"); }

void JavaWrapperJNI::showNativeAlertJni(const char* message, const char* title) {
    JavaBridge::callVoid(kEngineActivity, "showNativeAlert", "(Ljava/lang/String;Ljava/lang/String;)V",
                         {text(message), text(title)});
}

std::string JavaWrapperJNI::getAndroidCachesFolderPathJni() {
    auto& kept = keptCachesFolder();
    if (kept) {
        engine::platform::log(LogLevel::Info, kTag, "We have the CACHE PATH. Returning it now.");
        return *kept;
    }
    const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    engine::platform::log(LogLevel::Info, kTag, "We do not have the CACHE PATH. Setting it now.");
    engine::platform::log(LogLevel::Info, kTag, writable);
    // Asks through call rather than callString, so that a missing or null answer can be told from
    // a text and only a real path is kept.
    auto answer = JavaBridge::call(kEngineActivity, "getAndroidCachesFolderPath", "()Ljava/lang/String;");
    // Without a usable answer the catalogs would be written relative to the
    // filesystem root, so an empty or null path counts as no answer.
    if (!answer || !std::holds_alternative<std::string>(*answer) || std::get<std::string>(*answer).empty()) {
        // The writable folder is returned but not kept, so the next call asks Java again and can
        // still pick up the real path.
        return writable;
    }
    kept = std::get<std::string>(*answer);
    engine::platform::log(LogLevel::Info, kTag, *kept);
    return *kept;
}

float JavaWrapperJNI::durationOfEffectJni(const std::string& name) {
    // This test comes first because the -1 fallback below would otherwise hide a length that the
    // engine can work out itself.
    if (!JavaBridge::hasJava()) return engine::AudioEngine::sharedEngine()->durationOfEffect(name);
    return JavaBridge::callFloat(kEngineActivity, "durationOfEffect", "(Ljava/lang/String;)F", -1.0f, {name});
}

void JavaWrapperJNI::resetCachesFolderPath() { keptCachesFolder().reset(); }

void JavaWrapperJNI::openForumsJni() { openURLJni(kForumsAddress); }
void JavaWrapperJNI::openQXAJni() { openURLJni(kQXAAddress); }
void JavaWrapperJNI::openVorksJni() { openURLJni(kVorksAddress); }

std::string JavaWrapperJNI::myReplace(std::string s, const std::string& pattern, const std::string& replacement) {
    // An empty pattern matches at every position, so the loop below would never reach npos.
    if (pattern.empty()) return s;
    std::size_t at = 0;
    while ((at = s.find(pattern, at)) != std::string::npos) {
        s.replace(at, pattern.size(), replacement);
        // Skipping the inserted text keeps a replacement that contains the pattern from being
        // replaced again: "aa" with "a" turned into "aa" gives "aaaa" and stops.
        at += replacement.size();
    }
    return s;
}

// Spaces and hashtags are percent-encoded for the link: "gg #win now" becomes "gg+%23win now" and
// then "gg+%23win%20now", followed by "+%40" (an encoded @) and the handle.
std::string JavaWrapperJNI::twitterMatchLink(const char* message) {
    // This pass must run before the plain space one, which would consume the space that " #" needs
    // to match.
    std::string body = myReplace(text(message), " #", "+%23");
    body = myReplace(body, " ", "%20");
    return "twitter://post?message=" + body + "+%40" + kSocialHandle;
}

void JavaWrapperJNI::createTwitterMatchMessageJni(const char* message) {
    // The string is held in a local so that the pointer from c_str() stays valid through
    // openURLJni.
    const std::string link = twitterMatchLink(message);
    engine::platform::log(LogLevel::Info, kTag, link);
    openURLJni(link.c_str());
}

void JavaWrapperJNI::toggleHDStatusJni() { callGame("toggleHDStatus"); }
void JavaWrapperJNI::initializeVungleJni() { callGame("initializeVungle"); }

// The braces pass the flag as a bool, matching the Z in the signature; true is answered when Java
// cannot be asked.
bool JavaWrapperJNI::vungleAvailableJni(bool flag) {
    return JavaBridge::callBool(kGameActivity, "vungleAvailable", "(Z)Z", true, {flag});
}

void JavaWrapperJNI::showVungleJni(bool flag) { JavaBridge::callVoid(kGameActivity, "showVungle", "(Z)V", {flag}); }

void JavaWrapperJNI::sendFlurryEventJni(const char* event) {
    JavaBridge::callVoid(kGameActivity, "sendFlurryEvent", "(Ljava/lang/String;)V", {text(event)});
}
