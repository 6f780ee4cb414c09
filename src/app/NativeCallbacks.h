#pragma once

#include <string>

// What the game's activity tells the library about events outside it: the
// end of a Facebook login or logout, a new push registration id, push
// notifications, the end of a video ad, the answer to the rating prompt and
// requests to close or pause. The exported natives (JniExports.cpp) convert
// their Java arguments and call these, on the renderer's thread. The billing
// callbacks are StoreWrapper_JNI's.
class NativeCallbacks {
public:
    static constexpr const char* kChallengeEffect = "BRFD_SFX_Dirur_Attack_01.wav";
    // Stored as the rated version when the Java side names none and has no
    // version text either.
    static constexpr const char* kUnknownVersion = "unknown";

    static void callForFacebookLoginSuccess(const std::string& userId, const std::string& userName,
                                            const std::string& accessToken, const std::string& expiry);
    static void callForFacebookLoginFailure();
    static void callForFacebookLogoutCompletion();

    static void setRegistrationID(const std::string& registrationId);
    static void youGotChatNotification(int matchId);
    static void youGotChallengedNotification(bool playSound);
    static void yourTurnNotification(bool playSound);

    static void vungleAdCompletionNotification(bool playedBack);
    static void googleRatingCompletionNotification(bool rated, const std::string& version);

    static void closeApp();
    static void pauseCCDir();
};
