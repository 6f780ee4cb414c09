/*
 * Carries out a static Java method call from C++: it finds the thread's JNI environment, looks up
 * class and method, converts the arguments, makes the call and converts the result back.
 * callStatic drives these steps, with toJava filling the argument slots and the two read functions
 * copying arrays out. A LocalRefs object holds the references made on the way until callStatic
 * returns. An empty optional means that the call could not be made or threw, while an empty
 * JavaValue stands for void, a Java null or a refused array.
 */
#include "app/JniBackend.h"

#include <utility>

#include "app/JavaStrings.h"
#include "engine/Platform.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "JavaBridge";

// Deletes the local references it was given when the call is over.
class LocalRefs {
public:
    explicit LocalRefs(JNIEnv* env) : env_(env) {}
    // A copy would delete the same local references a second time.
    LocalRefs(const LocalRefs&) = delete;
    LocalRefs& operator=(const LocalRefs&) = delete;
    // Native threads attached to the VM have no Java frame to return to, so their local references
    // would pile up if they were not deleted here. DeleteLocalRef is among the few JNI calls
    // permitted while an exception is pending.
    ~LocalRefs() {
        for (jobject ref : refs_) env_->DeleteLocalRef(ref);
    }
    // Returns the reference with its own type, so a creating call can be wrapped in place; null
    // passes through unrecorded and the caller still has to test for it.
    template <class T>
    T keep(T ref) {
        if (ref) refs_.push_back(ref);
        return ref;
    }

private:
    JNIEnv* env_;
    std::vector<jobject> refs_;
};

// Clears a pending exception; true when there was one.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// The signature's type selects the conversion, and std::get throws when the value holds another
// alternative, so the arguments must already agree with the signature. A monostate is accepted as
// null for texts and arrays only. False means that the argument could not be built.
bool toJava(JNIEnv* env, LocalRefs& refs, const JavaValue& value, JavaType type, jvalue& out) {
    switch (type) {
        case JavaType::Boolean: out.z = std::get<bool>(value) ? JNI_TRUE : JNI_FALSE; return true;
        case JavaType::Int: out.i = std::get<int>(value); return true;
        case JavaType::Float: out.f = std::get<float>(value); return true;
        case JavaType::String:
            if (std::holds_alternative<std::monostate>(value)) {
                out.l = nullptr;
                return true;
            }
            out.l = refs.keep(javastrings::toJava(env, std::get<std::string>(value)));
            return out.l != nullptr;
        case JavaType::IntArray: {
            if (std::holds_alternative<std::monostate>(value)) {
                out.l = nullptr;
                return true;
            }
            const auto& ints = std::get<std::vector<int>>(value);
            jintArray array = refs.keep(env->NewIntArray(static_cast<jsize>(ints.size())));
            if (!array) {
                // A failed allocation leaves an OutOfMemoryError pending, which must go before
                // further JNI calls are made.
                clearException(env);
                return false;
            }
            // Copied element by element because jint is a platform typedef that need not be the
            // same type as int.
            std::vector<jint> copy(ints.begin(), ints.end());
            env->SetIntArrayRegion(array, 0, static_cast<jsize>(copy.size()), copy.data());
            out.l = array;
            return true;
        }
        case JavaType::StringArray: {
            if (std::holds_alternative<std::monostate>(value)) {
                out.l = nullptr;
                return true;
            }
            const auto& texts = std::get<std::vector<std::string>>(value);
            jclass stringClass = refs.keep(env->FindClass("java/lang/String"));
            if (!stringClass) {
                clearException(env);
                return false;
            }
            jobjectArray array = refs.keep(env->NewObjectArray(static_cast<jsize>(texts.size()), stringClass, nullptr));
            if (!array) {
                clearException(env);
                return false;
            }
            for (std::size_t i = 0; i < texts.size(); ++i) {
                jstring s = javastrings::toJava(env, texts[i]);
                if (!s) return false;
                env->SetObjectArrayElement(array, static_cast<jsize>(i), s);
                // Released at once, as the array now refers to the string; a long list then needs
                // one element reference at a time instead of one for each text.
                env->DeleteLocalRef(s);
            }
            out.l = array;
            return true;
        }
        case JavaType::Void: break;
    }
    return false;
}

std::optional<JavaValue> readIntArray(JNIEnv* env, jintArray array) {
    if (!array) return JavaValue{};
    const jsize length = env->GetArrayLength(array);
    // Checked before anything is allocated: 65536 entries are still read, 65537 are refused.
    if (length < 0 || length > JniBackend::kMaxArrayLength) {
        engine::platform::logf(LogLevel::Warn, kTag, "Java int array of %d entries refused", static_cast<int>(length));
        return JavaValue{};
    }
    std::vector<jint> values(static_cast<std::size_t>(length));
    env->GetIntArrayRegion(array, 0, length, values.data());
    return JavaValue{std::vector<int>(values.begin(), values.end())};
}

std::optional<JavaValue> readStringArray(JNIEnv* env, jobjectArray array) {
    if (!array) return JavaValue{};
    const jsize length = env->GetArrayLength(array);
    if (length < 0 || length > JniBackend::kMaxArrayLength) {
        engine::platform::logf(LogLevel::Warn, kTag, "Java string array of %d entries refused",
                               static_cast<int>(length));
        return JavaValue{};
    }
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(length));
    for (jsize i = 0; i < length; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        texts.push_back(javastrings::toUtf8(env, s));
        // Keeps the number of live local references constant however long the array is.
        if (s) env->DeleteLocalRef(s);
    }
    return JavaValue{std::move(texts)};
}

}  // namespace

// A JNIEnv belongs to one thread, so it is fetched afresh for each call instead of being stored. A
// thread attached here takes the JNI_OK path the next time.
JNIEnv* JniBackend::env() {
    if (!vm_) return nullptr;
    void* env = nullptr;
    const jint status = vm_->GetEnv(&env, JNI_VERSION_1_4);
    if (status == JNI_OK) return static_cast<JNIEnv*>(env);
    if (status == JNI_EDETACHED) {
        JNIEnv* attached = nullptr;
        if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr) == JNI_OK) return attached;
        engine::platform::log(LogLevel::Error, kTag, "could not attach this thread to the Java VM");
        return nullptr;
    }
    engine::platform::logf(LogLevel::Error, kTag, "Java VM has no environment (%d)", static_cast<int>(status));
    return nullptr;
}

std::optional<JavaValue> JniBackend::callStatic(const JavaMethod& method, const JavaSignature& signature,
                                                std::span<const JavaValue> args) {
    JNIEnv* e = env();
    if (!e) return std::nullopt;
    // The VM must not be called with an exception pending.
    if (clearException(e)) engine::platform::log(LogLevel::Warn, kTag, "cleared a Java exception left pending");

    // Declared before the first lookup so that every return below releases what was collected.
    LocalRefs refs(e);
    jclass cls = refs.keep(e->FindClass(method.className));
    if (!cls) {
        // FindClass reports a missing class by a pending exception as well as null, and
        // GetStaticMethodID does the same for a missing method.
        clearException(e);
        engine::platform::logf(LogLevel::Debug, kTag, "no Java class %s", method.className);
        return std::nullopt;
    }
    jmethodID id = e->GetStaticMethodID(cls, method.name, method.signature);
    if (!id) {
        clearException(e);
        engine::platform::logf(LogLevel::Debug, kTag, "no Java method %s.%s%s", method.className, method.name,
                               method.signature);
        return std::nullopt;
    }

    std::vector<jvalue> jargs(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Both descriptions of the method must agree: the signature text found the method, while
        // the parsed params choose the conversions and need an entry for each argument.
        if (!toJava(e, refs, args[i], signature.params[i], jargs[i])) {
            engine::platform::logf(LogLevel::Error, kTag, "could not pass argument %zu to %s.%s", i + 1, method.name,
                                   method.signature);
            return std::nullopt;
        }
    }
    const jvalue* a = jargs.data();

    std::optional<JavaValue> result;
    switch (signature.result) {
        case JavaType::Void:
            e->CallStaticVoidMethodA(cls, id, a);
            // Engages the optional with an empty value, so a finished void call differs from one
            // that failed.
            result.emplace();
            break;
        case JavaType::Boolean: result.emplace(e->CallStaticBooleanMethodA(cls, id, a) != JNI_FALSE); break;
        case JavaType::Int: result.emplace(static_cast<int>(e->CallStaticIntMethodA(cls, id, a))); break;
        case JavaType::Float: result.emplace(static_cast<float>(e->CallStaticFloatMethodA(cls, id, a))); break;
        case JavaType::String: {
            auto s = refs.keep(static_cast<jstring>(e->CallStaticObjectMethodA(cls, id, a)));
            // With an exception pending the string must not be read through JNI, so the result
            // stays empty and the check after the switch reports the throw.
            if (!e->ExceptionCheck()) result = s ? JavaValue{javastrings::toUtf8(e, s)} : JavaValue{};
            break;
        }
        case JavaType::IntArray: {
            auto array = refs.keep(static_cast<jintArray>(e->CallStaticObjectMethodA(cls, id, a)));
            if (!e->ExceptionCheck()) result = readIntArray(e, array);
            break;
        }
        case JavaType::StringArray: {
            auto array = refs.keep(static_cast<jobjectArray>(e->CallStaticObjectMethodA(cls, id, a)));
            if (!e->ExceptionCheck()) result = readStringArray(e, array);
            break;
        }
    }
    // For boolean, int and float the switch has already stored a value, which means nothing if the
    // method threw; returning nullopt here discards it.
    if (clearException(e)) {
        engine::platform::logf(LogLevel::Warn, kTag, "Java method %s.%s%s threw", method.className, method.name,
                               method.signature);
        return std::nullopt;
    }
    return result;
}
