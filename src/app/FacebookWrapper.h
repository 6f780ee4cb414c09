#pragma once

#include <string>

// The screens' interface to Facebook: login and logout through the Java
// side, the session answered from the settings store.
class FacebookWrapper {
public:
    // The page a match message links to.
    static constexpr const char* kFacebookPageAddress = "https://www.facebook.com/MarrowlightGames";

    static void FacebookAuthorize();
    static void LogoutFacebook();
    static bool IsFBLoggedIn();

    static std::string FBID();
    static std::string FBName();
    // The deciphered access token.
    static std::string FBSessionKey();

    // Posts the two texts with the page address and the localized
    // description.
    static void createFacebookMatchMessage(const std::string& text1, const std::string& text2);
    static void createIOS6FacebookMatchMessage(const std::string& text1, const std::string& text2);

    // Nothing on this platform.
    static void GetFacebookFriends() {}
    static void GetFacebookProfilePicture(const std::string&) {}
};
