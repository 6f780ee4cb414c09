/*
 * Forwards login, logout and match posts to static methods of the game activity through
 * JavaBridge, and answers the login question from SettingsManager without calling Java. callVoid
 * drops the outcome, so a caller cannot tell whether a request reached Java.
 */
#include "app/FacebookLibJNI.h"

#include "app/JavaBridge.h"
#include "app/JavaNames.h"
#include "app/SettingsManager.h"
#include "engine/Platform.h"

namespace {
constexpr const char* kTag = "FacebookLibJNI";
void info(const char* text) { engine::platform::log(engine::platform::LogLevel::Info, kTag, text); }
}  // namespace

void FacebookLibJNI::authorizeJni() {
    info("FacebookAuthorizeJni");
    JavaBridge::callVoid(javanames::kGameActivity, "facebookLogin", "()V");
}

void FacebookLibJNI::logoutJni() {
    info("LogoutFacebookLibJNI");
    JavaBridge::callVoid(javanames::kGameActivity, "facebookLogout", "()V");
}

bool FacebookLibJNI::isLoggedInJni() {
    SettingsManager* settings = SettingsManager::sharedInstance();
    // A token stored without an expiry counts as logged out.
    return !settings->FBAccessToken().empty() && !settings->FBExpirationDate().empty();
}

void FacebookLibJNI::postMatchMessageJni(const std::string& text1, const std::string& text2, const std::string& text3,
                                         const std::string& text4) {
    info("postMatchMessageJni");
    // The signature must list as many String parameters as there are texts; otherwise JavaBridge
    // logs an error and Java is not called.
    JavaBridge::callVoid(javanames::kGameActivity, "facebookPostMatchMessage",
                         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                         {text1, text2, text3, text4});
}
