/*
 * Reads and writes the player's persistent settings through the engine's user-default store and
 * answers questions derived from them. No value is cached in the object, so getters go to the
 * store each time and setters change it without flushing. Credentials take a detour through the
 * Java cipher in both directions. The rest decides about automatic login and the rating prompt,
 * checks the text typed into account forms, and passes device questions on to the Java side.
 */
#include "app/SettingsManager.h"

#include <cstdio>
#include <cstring>

#include "app/AppServices.h"
#include "app/FacebookWrapper.h"
#include "app/JavaWrapperJNI.h"
#include "engine/Platform.h"
#include "engine/UserDefault.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "SettingsManager";

engine::UserDefault& store() { return *engine::UserDefault::getInstance(); }

// Turns a null pointer into an empty string, so the setters taking C strings accept null and store
// empty text.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// The text up to the first NUL, as the account screens hand it over.
std::string_view cText(const std::string& s) { return std::string_view(s.c_str(), std::strlen(s.c_str())); }

// Byte values 33 to 126.
bool isPrintable(unsigned char c) { return c >= 33 && c <= 126; }

// strchr also finds the terminating NUL of its list, so NUL has to be excluded separately.
bool isSpecial(unsigned char c) { return std::strchr("()<>@,;:\\\"[]", c) != nullptr && c != '\0'; }

// The dot is not in the special list and counts as ordinary; the email check treats it separately
// where its position matters.
bool isOrdinary(unsigned char c) { return isPrintable(c) && !isSpecial(c); }

}  // namespace

SettingsManager* SettingsManager::sharedInstance() {
    // This class is not reference counted, so it is deleted. The destructor is private, which
    // works because the lambda sits inside a member function.
    return AppServices::current().get<SettingsManager>([] { return new SettingsManager(); },
                                                       [](SettingsManager* settings) { delete settings; });
}

void SettingsManager::purgeSharedInstance() { AppServices::current().drop<SettingsManager>(); }

SettingsManager::SettingsManager() {
    std::printf("Settings Manager Constructor\n");
    std::fflush(stdout);
    // Zero stands for a store without a version, as on the first run, which is then marked 1. A
    // version already present is left alone.
    if (store().getIntegerForKey(kLocalSettingsVersion, 0) == 0) store().setIntegerForKey(kLocalSettingsVersion, 1);
    store().flush();
}

SettingsManager::~SettingsManager() {
    std::printf("Settings Manager Destructor\n");
    std::fflush(stdout);
}

void SettingsManager::Flush() { store().flush(); }

// Values are stored as given, without a range check. The second argument of each getter is what a
// never-written key yields: 0.6 for both volumes, 2 for the server type, and automatic login
// switched on.
void SettingsManager::SetSoundVolume(float v) { store().setFloatForKey(kSoundVolume, v); }
float SettingsManager::GetSoundVolume() { return store().getFloatForKey(kSoundVolume, kDefaultVolume); }
void SettingsManager::SetMusicVolume(float v) { store().setFloatForKey(kMusicVolume, v); }
float SettingsManager::GetMusicVolume() { return store().getFloatForKey(kMusicVolume, kDefaultVolume); }
void SettingsManager::SetBattleSpeed(int s) { store().setIntegerForKey(kBattleSpeed, s); }
int SettingsManager::GetBattleSpeed() { return store().getIntegerForKey(kBattleSpeed, 0); }
void SettingsManager::SetDefaultGridDisplay(int d) { store().setIntegerForKey(kDefaultGridDisplay, d); }
int SettingsManager::GetDefaultGridDisplay() { return store().getIntegerForKey(kDefaultGridDisplay, 0); }
void SettingsManager::setServerType(int t) { store().setIntegerForKey(kServerType, t); }
int SettingsManager::serverType() { return store().getIntegerForKey(kServerType, kDefaultServerType); }
void SettingsManager::setAutoLogin(bool on) { store().setBoolForKey(kAutoLogin, on); }
bool SettingsManager::autoLogin() { return store().getBoolForKey(kAutoLogin, true); }

void SettingsManager::setEnciphered(const char* key, const char* plain) {
    // Without a cipher the answer is empty, and empty is what gets stored:
    // a credential is never kept in the clear.
    store().setStringForKey(key, JavaWrapperJNI::encryptStringJni(text(plain).c_str(), key));
}

// The key's name is handed to the cipher as well as to the store, so a value must be read under
// the same key it was written with. Renaming a key affects both uses.
std::string SettingsManager::getEnciphered(const char* key) {
    const std::string stored = store().getStringForKey(key, "");
    return JavaWrapperJNI::decryptStringJni(stored.c_str(), key);
}

// The session key and password take the enciphered path; the user id and email are stored as plain
// text.
void SettingsManager::setZKNSessionKey(const char* key) { setEnciphered(kZKNSessionKey, key); }
std::string SettingsManager::ZKNSessionKey() { return getEnciphered(kZKNSessionKey); }
void SettingsManager::setZKNUserId(const char* id) { store().setStringForKey(kZKNUserId, text(id)); }
std::string SettingsManager::ZKNUserId() { return store().getStringForKey(kZKNUserId, ""); }
void SettingsManager::setZKNEmail(const char* email) { store().setStringForKey(kZKNEmail, text(email)); }
std::string SettingsManager::ZKNEmail() { return store().getStringForKey(kZKNEmail, ""); }
void SettingsManager::setZKNPass(const char* password) { setEnciphered(kZKNPassword, password); }
std::string SettingsManager::ZKNPass() { return getEnciphered(kZKNPassword); }

// Of the Facebook fields only the token is enciphered; expiry date, id and name are stored as they
// come.
void SettingsManager::setFBAccessToken(const char* token) { setEnciphered(kFBAccessToken, token); }
std::string SettingsManager::FBAccessToken() { return getEnciphered(kFBAccessToken); }
void SettingsManager::setFBExpirationDate(const char* d) { store().setStringForKey(kFBExpirationDate, text(d)); }
std::string SettingsManager::FBExpirationDate() { return store().getStringForKey(kFBExpirationDate, ""); }
void SettingsManager::setFBID(const char* id) { store().setStringForKey(kFBID, text(id)); }
std::string SettingsManager::FBID() { return store().getStringForKey(kFBID, ""); }
void SettingsManager::setFBName(const char* name) { store().setStringForKey(kFBName, text(name)); }
std::string SettingsManager::FBName() { return store().getStringForKey(kFBName, ""); }

void SettingsManager::setAPNToken(const char* token) { store().setStringForKey(kAPNToken, text(token)); }
std::string SettingsManager::APNToken() { return store().getStringForKey(kAPNToken, ""); }
void SettingsManager::setEveryplayEnabled(bool on) { store().setBoolForKey(kEveryplayEnabled, on); }
bool SettingsManager::getEveryplayEnabled() { return store().getBoolForKey(kEveryplayEnabled, true); }
void SettingsManager::setHasDeclinedToRate(bool d) { store().setBoolForKey(kDeclinedToRate, d); }
bool SettingsManager::hasDeclinedToRate() { return store().getBoolForKey(kDeclinedToRate, false); }
void SettingsManager::setVersionRated(const char* v) { store().setStringForKey(kVersionRated, text(v)); }
std::string SettingsManager::getVersionRated() { return store().getStringForKey(kVersionRated, ""); }
void SettingsManager::setNumMatchExited(int n) { store().setIntegerForKey(kNumMatchesExited, n); }
int SettingsManager::getNumMatchExited() { return store().getIntegerForKey(kNumMatchesExited, 0); }

// Only checks that both credentials are present; the autoLogin option is not consulted. The
// password is deciphered only when an email is stored.
bool SettingsManager::canZKNAutoLogin() { return !ZKNEmail().empty() && !ZKNPass().empty(); }

bool SettingsManager::canFacebookAutoLogin() {
    // Asks the Facebook wrapper for the session instead of reading this class's own Facebook
    // fields.
    return !FacebookWrapper::FBSessionKey().empty() && !FacebookWrapper::FBID().empty();
}

bool SettingsManager::shouldShowRatingAlert() {
    const bool declined = hasDeclinedToRate();
    const std::string rated = getVersionRated();
    if (declined) {
        engine::platform::log(LogLevel::Info, kTag, "Player has declined to rate before.");
    } else if (!rated.empty()) {
        engine::platform::logf(LogLevel::Info, kTag, "Player has rated |%s| before.", rated.c_str());
    } else {
        engine::platform::log(LogLevel::Info, kTag, "Player has not made a choice.");
    }
    // Either answer, a refusal or a rated version, silences the prompt for good as long as it
    // stays stored. The version is not compared with the running one.
    if (declined || !rated.empty()) return false;
    const int exited = getNumMatchExited();
    // True at 5, 10, 15 and so on; 0 is excluded because it is divisible by 5 too. The answer
    // stays true on repeated calls until the count changes.
    return exited != 0 && exited % 5 == 0;
}

bool SettingsManager::IsValidEmail(const std::string& address) {
    const std::string_view s = address;
    const std::size_t n = s.size();
    std::size_t i = 0;

    // Local part, up to the first at sign outside a quoted string.
    while (i < n && s[i] != '@') {
        if (s[i] != '"') {
            if (!isOrdinary(static_cast<unsigned char>(s[i]))) return false;
            ++i;
            continue;
        }
        // A quoted part may open only at the start or right after a dot, so ab"c"@x.y fails.
        if (i != 0 && s[i - 1] != '.' && s[i - 1] != '"') return false;
        ++i;
        while (i < n && s[i] != '"') {
            if (s[i] == '\\') {
                ++i;
                if (i >= n) return false;
                if (s[i] != ' ' && !isPrintable(static_cast<unsigned char>(s[i]))) return false;
            } else if (!isPrintable(static_cast<unsigned char>(s[i]))) {
                return false;
            }
            ++i;
        }
        if (i >= n) return false;  // the quoted string never closed
        ++i;
        // A closing quote must be followed by something: the at sign, which ends the local part,
        // or a dot, which is consumed so that the next part can begin.
        if (i >= n) return false;
        if (s[i] == '@') break;
        if (s[i] != '.') return false;
        ++i;
    }
    if (i >= n) return false;  // no unquoted at sign
    if (i == 0 || s[i - 1] == '.') return false;

    const std::string_view domain = s.substr(i + 1);
    if (domain.empty()) return false;
    bool sawDot = false;
    for (std::size_t j = 0; j < domain.size(); ++j) {
        const auto c = static_cast<unsigned char>(domain[j]);
        // The at sign is a special character, so a second one in the domain fails here.
        if (!isOrdinary(c)) return false;
        if (c == '.') {
            // Rejects a leading dot and two dots in a row. The test for j == 0 comes first, which
            // keeps domain[j - 1] from reading before the start.
            if (j == 0 || domain[j - 1] == '.') return false;
            sawDot = true;
        }
    }
    return sawDot;
}

// Requires only one character before the first NUL; length and content are not restricted.
bool SettingsManager::IsValidPassword(const std::string& password) { return !cText(password).empty(); }

bool SettingsManager::IsValidUsername(const std::string& name) {
    const std::string_view s = cText(name);
    if (s.empty()) return false;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        // Explicit ASCII ranges, so the result does not depend on the locale. Spaces, underscores
        // and the bytes of accented letters are refused.
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

// This and the two device answers below bypass the store: nothing is saved for them, and Flush has
// no bearing on them.
float SettingsManager::getDeviceBasedUIScale() { return JavaWrapperJNI::getDeviceBasedUIScaleJni(); }

float SettingsManager::getDeviceBasedDesignResolutionScale() {
    return JavaWrapperJNI::getDeviceBasedDesignResolutionScaleJni();
}

bool SettingsManager::shouldDeviceUseLowResUnits() { return JavaWrapperJNI::shouldDeviceUseLowResUnitsJni(); }
