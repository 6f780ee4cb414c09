#pragma once

#include <string>

// What must survive a restart: the player's options, the account and
// Facebook session, the push id, the rating-prompt state and the choice of
// game server, all kept in the engine's user-default store. Writes reach the
// disk at the next Flush. The session key, password and Facebook token are
// stored enciphered by the Java side and never logged.
class SettingsManager {
public:
    // Stored keys.
    static constexpr const char* kLocalSettingsVersion = "KVQ_LOCAL_SETTINGS_VERSION";
    static constexpr const char* kSoundVolume = "KVQ_SOUNDVOL";
    static constexpr const char* kMusicVolume = "KVQ_MUSICVOL";
    static constexpr const char* kBattleSpeed = "KVQ_BATTLESPEED";
    static constexpr const char* kDefaultGridDisplay = "KVQ_DEFAULTGRIDDISPLAY";
    static constexpr const char* kServerType = "KVQ_SERVER_TYPE";
    static constexpr const char* kAutoLogin = "KVQ_AUTOLOGIN";
    static constexpr const char* kZKNSessionKey = "THORNVALE_ZKNACCOUNT_SESSIONKEY";
    static constexpr const char* kZKNUserId = "THORNVALE_ZKNACCOUNT_USERID";
    static constexpr const char* kZKNEmail = "THORNVALE_ZKNACCOUNT_EMAIL";
    static constexpr const char* kZKNPassword = "THORNVALE_ZKNACCOUNT_PASSWORD";
    static constexpr const char* kFBAccessToken = "THORNVALE_ZKNACCOUNT_FBACCESSTOKEN";
    static constexpr const char* kFBExpirationDate = "THORNVALE_ZKNACCOUNT_FBEXPIRATIONDATE";
    static constexpr const char* kFBID = "THORNVALE_ZKNACCOUNT_FBID";
    static constexpr const char* kFBName = "THORNVALE_ZKNACCOUNT_FBNAME";
    static constexpr const char* kAPNToken = "THORNVALE_APN_TOKEN";
    static constexpr const char* kEveryplayEnabled = "THORNVALE_EVERYPLAY_ENABLED";
    static constexpr const char* kDeclinedToRate = "THORNVALE_DECLINED_TO_RATE";
    static constexpr const char* kVersionRated = "THORNVALE_VERSION_RATED";
    static constexpr const char* kNumMatchesExited = "THORNVALE_NUM_MATCHES_EXITED";

    static constexpr float kDefaultVolume = 0.6f;
    static constexpr int kDefaultServerType = 2;

    static SettingsManager* sharedInstance();
    // Drops the instance, so the next sharedInstance runs the first-use
    // steps again (tests).
    static void purgeSharedInstance();

    void Flush();

    void SetSoundVolume(float volume);
    float GetSoundVolume();
    void SetMusicVolume(float volume);
    float GetMusicVolume();
    void SetBattleSpeed(int speed);
    int GetBattleSpeed();
    void SetDefaultGridDisplay(int display);
    int GetDefaultGridDisplay();
    void setServerType(int type);
    int serverType();
    void setAutoLogin(bool on);
    bool autoLogin();

    void setZKNSessionKey(const char* key);
    std::string ZKNSessionKey();
    void setZKNUserId(const char* id);
    std::string ZKNUserId();
    void setZKNEmail(const char* email);
    std::string ZKNEmail();
    void setZKNPass(const char* password);
    std::string ZKNPass();

    void setFBAccessToken(const char* token);
    std::string FBAccessToken();
    void setFBExpirationDate(const char* date);
    std::string FBExpirationDate();
    void setFBID(const char* id);
    std::string FBID();
    void setFBName(const char* name);
    std::string FBName();

    void setAPNToken(const char* token);
    std::string APNToken();
    void setEveryplayEnabled(bool on);
    bool getEveryplayEnabled();
    void setHasDeclinedToRate(bool declined);
    bool hasDeclinedToRate();
    void setVersionRated(const char* version);
    std::string getVersionRated();
    void setNumMatchExited(int count);
    int getNumMatchExited();

    bool canZKNAutoLogin();
    bool canFacebookAutoLogin();
    bool shouldShowRatingAlert();

    static bool IsValidEmail(const std::string& address);
    static bool IsValidPassword(const std::string& password);
    static bool IsValidUsername(const std::string& name);

    // Asked of the Java side at every call.
    float getDeviceBasedUIScale();
    float getDeviceBasedDesignResolutionScale();
    bool shouldDeviceUseLowResUnits();

private:
    SettingsManager();
    ~SettingsManager();

    void setEnciphered(const char* key, const char* plain);
    std::string getEnciphered(const char* key);
};
