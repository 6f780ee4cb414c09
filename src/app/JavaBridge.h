#pragma once

#include <jni.h>

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The kinds of value the bridge carries to Java and back.
enum class JavaType { Void, Boolean, Int, Float, String, IntArray, StringArray };

// A value handed to or returned by a static Java method. monostate stands
// for "no value": a void result or a null object.
using JavaValue =
    std::variant<std::monostate, bool, int, float, std::string, std::vector<int>, std::vector<std::string>>;

// Parameter and result types of a JNI method signature such as
// "(Ljava/lang/String;I)Z".
struct JavaSignature {
    std::vector<JavaType> params;
    JavaType result = JavaType::Void;

    // Nothing for a malformed signature or a type the bridge does not carry.
    static std::optional<JavaSignature> parse(std::string_view signature);
};

struct JavaMethod {
    const char* className;  // "com/marrowlight/vosk/Vosk"
    const char* name;
    const char* signature;
};

// Whatever answers static Java calls: the JVM, nothing, or a test fake.
class JavaBackend {
public:
    virtual ~JavaBackend() = default;
    // Looks the static method up and calls it with args (already checked
    // against the signature). Nothing when the class or the method is
    // missing or the call threw; a backend leaves no Java exception pending.
    virtual std::optional<JavaValue> callStatic(const JavaMethod& method, const JavaSignature& signature,
                                                std::span<const JavaValue> args) = 0;
};

// The one way the library calls Java. Each call is looked up afresh, so a
// method that appears later is found at the next call. Arguments and results
// are never logged: some of them are credentials.
class JavaBridge {
public:
    // JNI_OnLoad hands the VM over here; from then on calls go to the JVM.
    static void setJavaVM(JavaVM* vm);
    static JavaVM* javaVM();
    // The current thread's environment, attaching the thread when needed;
    // null without a VM.
    static JNIEnv* env();

    // Replaces the backend (not owned); null goes back to the JVM when one
    // was handed over, otherwise to no Java at all.
    static void setBackend(JavaBackend* backend);
    static JavaBackend& backend();
    // Whether there is a Java side to ask at all (a JVM or a set backend).
    static bool hasJava();

    // Nothing when the call did not happen: missing class or method, a
    // throwing method, arguments or a result that do not fit the signature.
    static std::optional<JavaValue> call(const char* className, const char* name, const char* signature,
                                         std::initializer_list<JavaValue> args = {});

    // The same, answering a default when the call did not happen.
    static void callVoid(const char* className, const char* name, const char* signature,
                         std::initializer_list<JavaValue> args = {});
    static bool callBool(const char* className, const char* name, const char* signature, bool fallback,
                         std::initializer_list<JavaValue> args = {});
    static float callFloat(const char* className, const char* name, const char* signature, float fallback,
                           std::initializer_list<JavaValue> args = {});
    // A null string answers the fallback as well.
    static std::string callString(const char* className, const char* name, const char* signature,
                                  const std::string& fallback, std::initializer_list<JavaValue> args = {});
    // Nothing when the call did not happen or answered null.
    static std::optional<std::vector<int>> callIntArray(const char* className, const char* name, const char* signature,
                                                        std::initializer_list<JavaValue> args = {});
};

// The backend of a process without Java: every lookup fails.
class NoJavaBackend : public JavaBackend {
public:
    std::optional<JavaValue> callStatic(const JavaMethod&, const JavaSignature&, std::span<const JavaValue>) override {
        return std::nullopt;
    }
};

// Whether a value is of the given type (monostate fits every object type
// and Void).
bool javaValueFits(const JavaValue& value, JavaType type);
