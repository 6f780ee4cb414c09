/*
 * Carries calls to static Java methods: call parses the signature text, checks the arguments
 * against it, hands them to the current backend and checks what comes back. The typed variants go
 * through call and turn a missing or differently typed answer into a fallback or nothing. The
 * backend is chosen afresh for each call from one shared state, so a change of VM or override
 * takes effect at the next call.
 */
#include "app/JavaBridge.h"

#include <memory>

#include "app/JniBackend.h"
#include "engine/Platform.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "JavaBridge";

NoJavaBackend& noJava() {
    static NoJavaBackend none;
    return none;
}

// The JVM backend is owned here. The override is only borrowed, so whoever sets it must keep it
// alive until another backend or null is set.
struct BridgeState {
    std::unique_ptr<JniBackend> jvm;
    JavaBackend* override = nullptr;
};

BridgeState& state() {
    // Built at first use, so the bridge also works when called during static initialization.
    static BridgeState s;
    return s;
}

// One type at the front of the signature text; moves past it.
std::optional<JavaType> parseType(std::string_view& s, bool allowVoid) {
    // Consumes the token only on a full match, so a failed try leaves the text untouched for the
    // next one. When less text is left than the token is long, substr returns the shorter rest,
    // which compares unequal.
    auto take = [&](std::string_view token) {
        if (s.substr(0, token.size()) != token) return false;
        s.remove_prefix(token.size());
        return true;
    };
    // Void is accepted as a result only: "(V)V" does not parse.
    if (allowVoid && take("V")) return JavaType::Void;
    if (take("Z")) return JavaType::Boolean;
    if (take("I")) return JavaType::Int;
    if (take("F")) return JavaType::Float;
    if (take("Ljava/lang/String;")) return JavaType::String;
    if (take("[I")) return JavaType::IntArray;
    if (take("[Ljava/lang/String;")) return JavaType::StringArray;
    return std::nullopt;
}

}  // namespace

// Reads parameter types up to the closing bracket, then exactly one result type.
// "(Ljava/lang/String;I)Z" gives the parameters String and Int and the result Boolean; "(J)V"
// gives nothing, since no token matches J.
std::optional<JavaSignature> JavaSignature::parse(std::string_view s) {
    if (s.empty() || s.front() != '(') return std::nullopt;
    s.remove_prefix(1);
    JavaSignature sig;
    while (!s.empty() && s.front() != ')') {
        auto type = parseType(s, false);
        if (!type) return std::nullopt;
        sig.params.push_back(*type);
    }
    // The text ran out before a closing bracket, as in "(I".
    if (s.empty()) return std::nullopt;
    s.remove_prefix(1);
    auto result = parseType(s, true);
    // Text left over after the result, as in "()VI", makes the whole signature malformed.
    if (!result || !s.empty()) return std::nullopt;
    sig.result = *result;
    return sig;
}

// The held alternative must match exactly, with no conversion between numbers: an int does not fit
// Float. A null fits strings and arrays but not Boolean, Int or Float, which have no null in Java.
bool javaValueFits(const JavaValue& value, JavaType type) {
    switch (type) {
        case JavaType::Void: return std::holds_alternative<std::monostate>(value);
        case JavaType::Boolean: return std::holds_alternative<bool>(value);
        case JavaType::Int: return std::holds_alternative<int>(value);
        case JavaType::Float: return std::holds_alternative<float>(value);
        case JavaType::String:
            return std::holds_alternative<std::string>(value) || std::holds_alternative<std::monostate>(value);
        case JavaType::IntArray:
            return std::holds_alternative<std::vector<int>>(value) || std::holds_alternative<std::monostate>(value);
        case JavaType::StringArray:
            return std::holds_alternative<std::vector<std::string>>(value) ||
                   std::holds_alternative<std::monostate>(value);
    }
    return false;
}

void JavaBridge::setJavaVM(JavaVM* vm) {
    auto& s = state();
    // Replacing the JVM backend destroys the earlier one, so a reference obtained from backend()
    // must not be kept across this call.
    s.jvm = vm ? std::make_unique<JniBackend>(vm) : nullptr;
}

JavaVM* JavaBridge::javaVM() {
    auto& s = state();
    return s.jvm ? s.jvm->vm() : nullptr;
}

JNIEnv* JavaBridge::env() {
    auto& s = state();
    return s.jvm ? s.jvm->env() : nullptr;
}

void JavaBridge::setBackend(JavaBackend* backend) { state().override = backend; }

bool JavaBridge::hasJava() {
    auto& s = state();
    return s.override != nullptr || s.jvm != nullptr;
}

JavaBackend& JavaBridge::backend() {
    auto& s = state();
    // The override wins even when a VM was handed over, which lets a fake stand in front of the
    // JVM.
    if (s.override) return *s.override;
    if (s.jvm) return *s.jvm;
    return noJava();
}

std::optional<JavaValue> JavaBridge::call(const char* className, const char* name, const char* signature,
                                          std::initializer_list<JavaValue> args) {
    const auto sig = JavaSignature::parse(signature);
    if (!sig) {
        engine::platform::logf(LogLevel::Error, kTag, "unsupported Java signature %s for %s", signature, name);
        return std::nullopt;
    }
    bool argsFit = sig->params.size() == args.size();
    // The counts are compared first, so the index stays inside params; the loop ends at the first
    // argument that does not fit.
    for (std::size_t i = 0; argsFit && i < args.size(); ++i) argsFit = javaValueFits(args.begin()[i], sig->params[i]);
    if (!argsFit) {
        engine::platform::logf(LogLevel::Error, kTag, "arguments do not fit %s%s", name, signature);
        return std::nullopt;
    }
    const JavaMethod method{className, name, signature};
    // The span views the caller's argument list, which lives only until the call is over, so a
    // backend must copy whatever it wants to keep.
    auto result = backend().callStatic(method, *sig, std::span<const JavaValue>(args.begin(), args.size()));
    // An empty optional means the call did not happen and passes through without a log line here.
    // A void call that succeeded is different: it holds monostate, which fits Void.
    if (result && !javaValueFits(*result, sig->result)) {
        engine::platform::logf(LogLevel::Error, kTag, "result of %s%s does not fit its signature", name, signature);
        return std::nullopt;
    }
    return result;
}

void JavaBridge::callVoid(const char* className, const char* name, const char* signature,
                          std::initializer_list<JavaValue> args) {
    call(className, name, signature, args);
}

bool JavaBridge::callBool(const char* className, const char* name, const char* signature, bool fallback,
                          std::initializer_list<JavaValue> args) {
    auto r = call(className, name, signature, args);
    // The fallback also covers a call that succeeded with another result type, for example a
    // signature ending in I.
    return r && std::holds_alternative<bool>(*r) ? std::get<bool>(*r) : fallback;
}

float JavaBridge::callFloat(const char* className, const char* name, const char* signature, float fallback,
                            std::initializer_list<JavaValue> args) {
    auto r = call(className, name, signature, args);
    return r && std::holds_alternative<float>(*r) ? std::get<float>(*r) : fallback;
}

std::string JavaBridge::callString(const char* className, const char* name, const char* signature,
                                   const std::string& fallback, std::initializer_list<JavaValue> args) {
    auto r = call(className, name, signature, args);
    // An empty Java string is a real answer and is returned as "", not replaced by the fallback.
    return r && std::holds_alternative<std::string>(*r) ? std::get<std::string>(std::move(*r)) : fallback;
}

std::optional<std::vector<int>> JavaBridge::callIntArray(const char* className, const char* name, const char* signature,
                                                         std::initializer_list<JavaValue> args) {
    auto r = call(className, name, signature, args);
    // An empty Java array comes back as an empty vector, which callers can tell apart from
    // nothing.
    if (r && std::holds_alternative<std::vector<int>>(*r)) return std::get<std::vector<int>>(std::move(*r));
    return std::nullopt;
}
