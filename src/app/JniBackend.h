#pragma once

#include <jni.h>

#include "app/JavaBridge.h"

// Calls static methods of a real JVM through JNI.
class JniBackend : public JavaBackend {
public:
    explicit JniBackend(JavaVM* vm) : vm_(vm) {}

    std::optional<JavaValue> callStatic(const JavaMethod& method, const JavaSignature& signature,
                                        std::span<const JavaValue> args) override;

    // The current thread's environment, attaching it when needed; null when
    // that fails.
    JNIEnv* env();
    JavaVM* vm() const { return vm_; }

    // Arrays from Java longer than this are refused (the call's result is then
    // taken as null).
    static constexpr jsize kMaxArrayLength = 1 << 16;

private:
    JavaVM* vm_;
};
