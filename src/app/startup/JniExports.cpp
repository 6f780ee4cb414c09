// The natives of libvosk.so, as the Java side declares them (JavaNames.h).
#include <jni.h>

#include "app/JavaNames.h"
#include "app/startup/NativeEntry.h"

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) { return NativeEntry::onLoad(vm); }

JNIEXPORT void JNICALL VOSK_RENDERER_NATIVE(nativeInit)(JNIEnv* /*env*/, jclass /*cls*/, jint width, jint height) {
    NativeEntry::rendererInit(width, height);
}

JNIEXPORT void JNICALL VOSK_RENDERER_NATIVE(UpdateNetwork)(JNIEnv* /*env*/, jclass /*cls*/) {
    NativeEntry::updateNetwork();
}

}  // extern "C"
