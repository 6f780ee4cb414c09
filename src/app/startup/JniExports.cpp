// The natives of libvosk.so, as the Java side declares them (JavaNames.h).
// Each converts its arguments and calls the plain handler.
#include <jni.h>

#include "app/JavaNames.h"
#include "app/JavaStrings.h"
#include "app/NativeCallbacks.h"
#include "app/StoreWrapper_JNI.h"
#include "app/startup/NativeEntry.h"

namespace {

// A jstring is a local reference that is valid only during the native call, so the handlers get
// their own std::string and may keep it.
std::string text(JNIEnv* env, jstring s) { return javastrings::toUtf8(env, s); }

// A jboolean is an unsigned byte, so it is compared with JNI_FALSE: any value but zero, 2 for
// instance, counts as true.
bool flag(jboolean b) { return b != JNI_FALSE; }

}  // namespace

extern "C" {

// The VM calls this when the library is loaded, before any other native here can run. The result
// is the JNI version the library needs; the VM refuses to load a library that asks for one it
// doesn't support.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) { return NativeEntry::onLoad(vm); }

// The exported symbol must match the Java class and method name, since the VM finds the function
// by it; a mismatch shows only when Java first calls the method. The jclass parameter means that
// the Java method is static.
JNIEXPORT void JNICALL VOSK_RENDERER_NATIVE(nativeInit)(JNIEnv* /*env*/, jclass /*cls*/, jint width, jint height) {
    NativeEntry::rendererInit(width, height);
}

JNIEXPORT void JNICALL VOSK_RENDERER_NATIVE(UpdateNetwork)(JNIEnv* /*env*/, jclass /*cls*/) {
    NativeEntry::updateNetwork();
}

// --- social services, push and the rest ---

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(callForFacebookLoginSuccess)(JNIEnv* env, jclass /*cls*/, jstring userId,
                                                                     jstring userName, jstring accessToken,
                                                                     jstring expiry) {
    // All four arguments are strings, so the compiler would not notice two of them swapped: the
    // order is user id, name, access token, expiry.
    NativeCallbacks::callForFacebookLoginSuccess(text(env, userId), text(env, userName), text(env, accessToken),
                                                 text(env, expiry));
}

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(callForFacebookLoginFailure)(JNIEnv* /*env*/, jclass /*cls*/) {
    NativeCallbacks::callForFacebookLoginFailure();
}

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(callForFacebookLogoutCompletion)(JNIEnv* /*env*/, jclass /*cls*/) {
    NativeCallbacks::callForFacebookLogoutCompletion();
}

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(setRegistrationID)(JNIEnv* env, jclass /*cls*/, jstring registrationId) {
    NativeCallbacks::setRegistrationID(text(env, registrationId));
}

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(youGotChatNotification)(JNIEnv* /*env*/, jclass /*cls*/, jint matchId) {
    // A jint passes straight through as an int; only strings and booleans need the helpers above.
    NativeCallbacks::youGotChatNotification(matchId);
}

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(youGotChallengedNotification)(JNIEnv* /*env*/, jclass /*cls*/,
                                                                      jboolean playSound) {
    NativeCallbacks::youGotChallengedNotification(flag(playSound));
}

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(yourTurnNotification)(JNIEnv* /*env*/, jclass /*cls*/, jboolean playSound) {
    NativeCallbacks::yourTurnNotification(flag(playSound));
}

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(vungleAdCompletionNotification)(JNIEnv* /*env*/, jclass /*cls*/,
                                                                        jboolean playedBack) {
    NativeCallbacks::vungleAdCompletionNotification(flag(playedBack));
}

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(closeApp)(JNIEnv* /*env*/, jclass /*cls*/) { NativeCallbacks::closeApp(); }

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(pauseCCDir)(JNIEnv* /*env*/, jclass /*cls*/) { NativeCallbacks::pauseCCDir(); }

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(googleRatingCompletionNotification)(JNIEnv* env, jclass /*cls*/, jboolean rated,
                                                                            jstring version) {
    NativeCallbacks::googleRatingCompletionNotification(flag(rated), text(env, version));
}

// --- billing ---

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(initIAPPricesFromJava)(JNIEnv* env, jclass /*cls*/, jobjectArray prices) {
    // The signature says nothing about what the array holds, so the compiler can't check it
    // against the Java side. The whole array is converted before the store code sees it.
    StoreWrapper_JNI::initIAPPricesFromJava(javastrings::toUtf8Rows(env, prices));
}

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(verifyPurchaseFromJava)(JNIEnv* env, jclass /*cls*/, jstring productId,
                                                                jstring transactionId) {
    // Product first, then transaction; both are strings, so a swap would compile.
    StoreWrapper_JNI::verifyPurchaseFromJava(text(env, productId), text(env, transactionId));
}

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(transactionFailedWithErrorFromJava)(JNIEnv* env, jclass /*cls*/,
                                                                            jstring error) {
    // The text is all that arrives: no product or transaction comes with the failure.
    StoreWrapper_JNI::transactionFailedWithErrorFromJava(text(env, error));
}

JNIEXPORT void JNICALL VOSK_GAME_NATIVE(consumptionCompletedFromJava)(JNIEnv* /*env*/, jclass /*cls*/) {
    StoreWrapper_JNI::consumptionCompletedFromJava();
}

}  // extern "C"
