/*
 * Starts a Java virtual machine inside the process and drives the game's Java classes through
 * static calls. start() has to succeed first, since it fills in the environment pointer that the
 * other calls use without a test. Each call goes through one template that looks up the class and
 * method by name and turns a Java exception into a false result.
 */
#include "HostJvm.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/JavaNames.h"
#include "app/startup/NativeEntry.h"

bool HostJvm::start(const std::string& dataFolder) {
    const char* home = std::getenv("JAVA_HOME");
    std::string path = home ? std::string(home) + "/lib/server/libjvm.so" : std::string(VOSK_JVM_LIBRARY);
    void* jvm = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!jvm) {
        std::fprintf(stderr, "vosk-host: no JVM at %s (%s)\n", path.c_str(), dlerror());
        return false;
    }
    using CreateVm = jint (*)(JavaVM**, void**, void*);
    // Looked up by name rather than linked, so the program has no load-time need of libjvm.
    auto create = reinterpret_cast<CreateVm>(dlsym(jvm, "JNI_CreateJavaVM"));
    if (!create) return false;
    const char* jar = std::getenv("VOSK_JAR");
    std::string classPath = std::string("-Djava.class.path=") + (jar ? jar : VOSK_JAR);
    // -Xrs leaves SIGTERM and SIGINT to the host, which cleans up on them.
    JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr}, {const_cast<char*>("-Xrs"), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    if (create(&vm_, reinterpret_cast<void**>(&env_), &args) != JNI_OK) {
        std::fprintf(stderr, "vosk-host: the JVM did not start\n");
        return false;
    }
    jstring folder = env_->NewStringUTF(dataFolder.c_str());
    // The folder is named before the library is loaded, so it is already set when the library's
    // JNI_OnLoad runs.
    const bool named = callStatic(javanames::kGameActivity, "setDataFolder", "(Ljava/lang/String;)V", folder);
    env_->DeleteLocalRef(folder);
    if (!named) return false;
    // The stand-in loads this very libvosk.so, so its JNI_OnLoad hands the
    // VM to the bridge the host drives.
    Dl_info info{};
    // dladdr finds the file that holds a given address. Asking about one of the library's own
    // functions gives the path it was really loaded from.
    if (!dladdr(reinterpret_cast<void*>(&NativeEntry::updateNetwork), &info) || !info.dli_fname) return false;
    jstring library = env_->NewStringUTF(info.dli_fname);
    const bool loaded = callStatic(javanames::kGameActivity, "loadLibrary", "(Ljava/lang/String;)V", library);
    env_->DeleteLocalRef(library);
    return loaded;
}

bool HostJvm::surfaceCreated(int width, int height) {
    return callStatic(javanames::kRenderer, "onSurfaceCreated", "(II)V", width, height);
}

bool HostJvm::drawFrame() { return callStatic(javanames::kRenderer, "onDrawFrame", "()V"); }

template <class... A>
bool HostJvm::callStatic(const char* className, const char* name, const char* sig, A... args) {
    // A failed lookup leaves a null and a pending exception, and the steps below are skipped on
    // the null. The exception must be cleared before return, because most JNI functions may not be
    // called while one is pending.
    jclass c = env_->FindClass(className);
    jmethodID m = c ? env_->GetStaticMethodID(c, name, sig) : nullptr;
    if (m) env_->CallStaticVoidMethod(c, m, args...);
    const bool ok = m && !env_->ExceptionCheck();
    if (env_->ExceptionCheck()) {
        env_->ExceptionDescribe();
        env_->ExceptionClear();
    }
    if (c) env_->DeleteLocalRef(c);
    if (!ok) std::fprintf(stderr, "vosk-host: Java call %s.%s failed\n", className, name);
    return ok;
}
