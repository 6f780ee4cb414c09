#pragma once

#include <jni.h>

// What the exported natives do, callable without a JVM (the desktop host
// and the tests call these directly).
class NativeEntry {
public:
    static constexpr jint kJniVersion = 0x00010004;  // JNI 1.4

    // JNI_OnLoad: hands the VM to the Java bridge.
    static jint onLoad(JavaVM* vm);
    // The renderer's native init: sets the view up and launches the
    // application, unless the director already has a view.
    static void rendererInit(int width, int height);
    // The per-frame network pump.
    static void updateNetwork();
};
