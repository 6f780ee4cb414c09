#pragma once

#include <string>

// The screens' view of the Facebook session, answered from the settings store.
class FacebookWrapper {
public:
    static std::string FBID();
    static std::string FBName();
    // The deciphered access token.
    static std::string FBSessionKey();
};
