package com.marrowlight.vosk;

/** Stand-in for the GL renderer: starts the native core and pumps the network once per frame. */
public final class EngineRenderer {
    private EngineRenderer() {}

    public static void onSurfaceCreated(int width, int height) { nativeInit(width, height); }

    /** The Java side's answers due this frame, then the network pump. */
    public static void onDrawFrame() {
        Vosk.runFrame();
        UpdateNetwork();
    }

    private static native void nativeInit(int width, int height);

    private static native void UpdateNetwork();
}
