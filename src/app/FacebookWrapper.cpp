/*
 * Passes login, logout and match posts on to FacebookLibJNI and reads the user's id, name and
 * token from SettingsManager at each call, so no session state is kept here.
 */
#include "app/FacebookWrapper.h"

#include "app/FacebookLibJNI.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"

void FacebookWrapper::FacebookAuthorize() { FacebookLibJNI::authorizeJni(); }
void FacebookWrapper::LogoutFacebook() { FacebookLibJNI::logoutJni(); }
bool FacebookWrapper::IsFBLoggedIn() { return FacebookLibJNI::isLoggedInJni(); }

std::string FacebookWrapper::FBID() { return SettingsManager::sharedInstance()->FBID(); }
std::string FacebookWrapper::FBName() { return SettingsManager::sharedInstance()->FBName(); }
std::string FacebookWrapper::FBSessionKey() { return SettingsManager::sharedInstance()->FBAccessToken(); }

void FacebookWrapper::createFacebookMatchMessage(const std::string& text1, const std::string& text2) {
    // The description is looked up at each post, before the Java call is made.
    FacebookLibJNI::postMatchMessageJni(text1, text2, kFacebookPageAddress,
                                        Localization()("BattleScene", "Rewards", "FacebookDesc", nullptr));
}

// Makes the same post as createFacebookMatchMessage, so a change there shows here too.
void FacebookWrapper::createIOS6FacebookMatchMessage(const std::string& text1, const std::string& text2) {
    createFacebookMatchMessage(text1, text2);
}
