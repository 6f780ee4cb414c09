#pragma once

#include <string>

// The device keychain has no counterpart on this platform: the account lives
// in the settings store. Setters ignore their argument; getters answer one
// fixed word.
class KeychainWrapperJNI {
public:
    static constexpr const char* kPlaceholder = "keychain";

    static void setZKNEmail(const std::string&) {}
    static void setZKNPassword(const std::string&) {}
    static void setZKNUserID(const std::string&) {}
    static void setZKNSessionKey(const std::string&) {}
    static std::string getZKNEmail() { return kPlaceholder; }
    static std::string getZKNPassword() { return kPlaceholder; }
    static std::string getZKNUserID() { return kPlaceholder; }
    static std::string getZKNSessionKey() { return kPlaceholder; }
};
