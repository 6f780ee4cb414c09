#pragma once

#include <string>

// The Java side's Facebook calls. The results of a login or logout arrive
// later through the native callbacks (NativeCallbacks).
class FacebookLibJNI {
public:
    static void authorizeJni();
    static void logoutJni();
    // A stored access token and a stored expiry; the expiry is not compared
    // with the clock.
    static bool isLoggedInJni();
    static void postMatchMessageJni(const std::string& text1, const std::string& text2, const std::string& text3,
                                    const std::string& text4);
};
