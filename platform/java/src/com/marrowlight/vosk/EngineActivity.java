package com.marrowlight.vosk;

/**
 * Stand-in for the engine's activity: links, the feedback mail, the cache
 * folder, effect durations and the native alert. Calls go to the same log as
 * {@link Vosk}'s.
 */
public final class EngineActivity {
    private EngineActivity() {}

    /** The cache folder answered; null answers null. */
    public static String cachesFolderPath;
    /** Seconds answered for every effect; -1 when unknown. */
    public static float effectDuration;

    static void reset() {
        cachesFolderPath = null;
        effectDuration = -1.0f;
    }

    public static void openURL(String address) { Vosk.enter("openURL", address); }
    public static void openFeedbackEmail(String text) { Vosk.enter("openFeedbackEmail", text); }
    public static void openFeedbackEmail() { Vosk.enter("openFeedbackEmail"); }
    public static String getAndroidCachesFolderPath() {
        Vosk.enter("getAndroidCachesFolderPath");
        return cachesFolderPath;
    }
    public static void showNativeAlert(String message, String title) { Vosk.enter("showNativeAlert", message, title); }
    public static float durationOfEffect(String name) {
        Vosk.enter("durationOfEffect", name);
        return effectDuration;
    }
}
