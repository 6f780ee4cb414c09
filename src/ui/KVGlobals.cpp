/*
 * Supplies the plainer helpers of the screens' shared kit: nation names and colours, text editing
 * passed on to the app's text functions, time formatting and achievement reports. The functions
 * can be called in any order. Between calls only the banner flag is kept here; achievements are
 * worked out from the shared profile each time.
 */
#include "ui/KVGlobals.h"

#include <cstdio>
#include <ctime>

#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/TextUtils.h"
#include "profile/PlayerProfile.h"

namespace {
bool g_cacheBannerFlag = false;
}  // namespace

void KVGlobals::setCacheBannerFlag(bool flag) { g_cacheBannerFlag = flag; }

bool KVGlobals::getCacheBannerFlag() { return g_cacheBannerFlag; }

// --- nations ---

std::string KVGlobals::nationName(int nation) {
    // 0 and unknown numbers keep this key, much as nationColour falls back to white.
    const char* key = "NatAny";
    switch (nation) {
        case 1: key = "NatQuorvania"; break;
        case 2: key = "NatDromel"; break;
        case 3: key = "NatPalwyn"; break;
        case 4: key = "NatMinor"; break;
        default: break;
    }
    return Localization()("Nations", key, "Name", nullptr);
}

engine::Color3B KVGlobals::nationColour(int nation) {
    switch (nation) {
        case 1: return {255, 0, 0};
        case 2: return {255, 255, 0};
        case 3: return {30, 160, 160};
        case 4: return {90, 165, 88};
        default: return {255, 255, 255};
    }
}

bool KVGlobals::isSameColor(const engine::Color3B& a, const engine::Color3B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// --- text ---

void KVGlobals::replaceSlashNWithNewLines(std::string& text) { ::replaceSlashNWithNewLines(text); }

int KVGlobals::stringByReplacingOccurrencesString(std::string& text, const std::string& pattern,
                                                  const std::string& replacement) {
    // The leading :: picks the global function; unqualified, the name would find this member and
    // call itself without end. The other wrappers need it too.
    return ::stringByReplacingOccurrencesString(text, pattern, replacement);
}

int KVGlobals::stringByReplacingOccurrencesString(std::wstring& text, const std::wstring& pattern,
                                                  const std::wstring& replacement) {
    return ::stringByReplacingOccurrencesString(text, pattern, replacement);
}

void KVGlobals::trim(std::string& text, const std::string& characters) { ::trim(text, characters); }

void KVGlobals::split(const std::string& text, char separator, std::vector<std::string>& pieces) {
    ::split(text, separator, pieces);
}

std::vector<std::string> KVGlobals::split(const std::string& text, char separator) { return ::split(text, separator); }

std::string KVGlobals::getDurationString(long seconds) {
    struct Unit {
        long seconds;
        const char* one;
        const char* many;
    };
    static constexpr Unit kUnits[] = {
        {86400, "%ld day", "%ld days"},
        {3600, "%ld hour", "%ld hours"},
        {60, "%ld minute", "%ld minutes"},
        {1, "%ld second", "%ld seconds"},
    };
    // Serves 0 and negative counts, which reach no unit in the table: 0 gives "0 seconds".
    const Unit* unit = &kUnits[3];
    for (const Unit& u : kUnits) {
        if (seconds >= u.seconds) {
            unit = &u;
            break;
        }
    }
    // Division drops the remainder: 7199 picks the hour unit, 7199 / 3600 is 1, and the text is "1
    // hour".
    const long count = seconds / unit->seconds;
    char text[256];
    std::snprintf(text, sizeof text, count == 1 ? unit->one : unit->many, count);
    return text;
}

std::string KVGlobals::getFormattedTimeString(long seconds) {
    const std::time_t moment = seconds;
    std::tm local{};
    if (!localtime_r(&moment, &local)) return {};
    char text[100];
    const std::size_t length = std::strftime(text, sizeof text, "%d %b %Y, %I:%M%p", &local);
    // strftime answers 0 when the text does not fit, which gives an empty string, just as a failed
    // conversion does above.
    return std::string(text, length);
}

// --- achievements ---

void KVGlobals::checkGCAchievements() {
    const PlayerProfile& profile = PlayerProfile::sharedProfile();
    std::size_t earned = 0;
    if (profile.tutorialState == 700 || profile.getRenown()) earned = 3;
    else if (profile.tutorialState == 600) earned = 2;
    else if (profile.tutorialState == 500) earned = 1;
    // Everything earned is reported again on each call. The count takes ids from the front, so
    // state 600 sends entries 0 and 1; the array must stay in earning order.
    for (std::size_t i = 0; i < earned; ++i) JavaWrapperJNI::reportGooglePlayAchievementJni(kTutorialAchievementIds[i]);
}
