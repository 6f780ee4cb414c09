#pragma once

#include <string>

// The library's calls to the Java side, one static function per Java method.
// Each looks its method up afresh; when the class or method is missing the
// call is skipped and the documented default is answered.
class JavaWrapperJNI {
public:
    // Device facts.
    static float getDeviceBasedUIScaleJni();                // 1.0
    static float getDeviceBasedDesignResolutionScaleJni();  // 1.0
    static bool shouldDeviceUseLowResUnitsJni();            // true
    static std::string getVersionStringJni();               // ""

    // Social pages and services.
    static bool isFacebookAppInstalledJni();  // false
    static bool isTwitterAppInstalledJni();   // false
    static void openFacebookPageJni();
    static void openTwitterPageJni();
    static void openThornvaleQXAinPlayStoreJni();
    static void openVorksInPlayStoreJni();
    static void showRatingAlertJni();
    static void googlePlusSignInJni();
    static void googlePlusSignOutJni();
    static bool isGooglePlusSignedInJni();               // false
    static bool shouldWeShowGooglePlusLoginPromptJni();  // true
    static void showGooglePlayAchievementsJni();
    static void reportGooglePlayAchievementJni(const char* identifier);
    static void reportGooglePlayIncrementalAchievementJni(const char* identifier, int steps);

    // The credential cipher. Only the value reaches Java; the key name is
    // part of the call for the Java side's benefit on other platforms.
    static std::string encryptStringJni(const char* value, const char* keyName);  // ""
    static std::string decryptStringJni(const char* value, const char* keyName);  // ""

    // Engine activity.
    static void openURLJni(const char* address);
    static void openFeedbackEmailJni(const char* text);
    static void openFeedbackEmailJni();
    // The platform's own alert box, over everything the game draws.
    static void showNativeAlertJni(const char* message, const char* title);
    // The Java side's cache folder, asked once and kept; the engine's
    // writable folder while Java has no answer (an empty answer counts as
    // none).
    static std::string getAndroidCachesFolderPathJni();
    // An effect's length in seconds; -1 when unknown or when the Java side
    // lacks the method. A process without Java asks the engine's audio,
    // which reads it from the file.
    static float durationOfEffectJni(const std::string& name);

    // Links opened through openURLJni.
    static void openForumsJni();
    static void openQXAJni();
    static void openVorksJni();
    static void createTwitterMatchMessageJni(const char* text);

    // Declared by the Java side and never called by the game.
    static void toggleHDStatusJni();
    static void initializeVungleJni();
    static bool vungleAvailableJni(bool flag);  // true
    static void showVungleJni(bool flag);
    static void sendFlurryEventJni(const char* text);

    // Empty on this platform.
    static void stopAllEffectsJni() {}
    static bool everyplaySupportedJni() { return false; }
    static void everyplayStartRecordingJni() {}
    static void everyplayStopRecordingJni() {}
    static void everyplayLastRecordingJni() {}
    static void everyplayShowJni() {}

    // Every occurrence of pattern, left to right, resuming after each
    // replacement; an empty pattern changes nothing.
    static std::string myReplace(std::string text, const std::string& pattern, const std::string& replacement);

    // The link createTwitterMatchMessageJni opens for a text.
    static std::string twitterMatchLink(const char* text);

    // Forgets the kept cache folder (tests).
    static void resetCachesFolderPath();

    static constexpr const char* kForumsAddress = "https://forum.marrowlight.com/vosk";
    static constexpr const char* kQXAAddress = "https://www.marrowlight.com/thornvale-qxa";
    static constexpr const char* kVorksAddress = "https://www.marrowlight.com/vorks";
    static constexpr const char* kSocialHandle = "MarrowlightGames";
};
