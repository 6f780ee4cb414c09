#pragma once

#include <jni.h>

#include <string>

// The JVM with the Java stand-in, when asked for: libjvm is opened only then,
// so the host runs on a machine without Java. The JVM is never torn down; as
// on a device, the process just ends.
class HostJvm {
public:
    // Opens libjvm ($JAVA_HOME's, else the one found at build time), starts
    // it on the stand-in's jar ($VOSK_JAR, else the built one), names the
    // data folder to the stand-in (its credential key lives there) and has
    // the stand-in load this libvosk.so. False, said on standard error, when
    // any step fails.
    bool start(const std::string& dataFolder);

    // The renderer's calls as the activity makes them.
    bool surfaceCreated(int width, int height);
    bool drawFrame();

private:
    template <class... A>
    bool callStatic(const char* className, const char* name, const char* sig, A... args);

    JavaVM* vm_ = nullptr;
    JNIEnv* env_ = nullptr;
};
