/*
 * Plays the Java side from a map keyed by class, name and signature together, so overloads are
 * separate entries. The defining functions fill the map; callStatic() looks a call up, logs it and
 * runs its handler, and the log feeds calls() and callCount().
 */
#include "app/testing/FakeJavaBackend.h"

#include <algorithm>

#include "app/JavaNames.h"

FakeJavaBackend::FakeJavaBackend() { JavaBridge::setBackend(this); }

FakeJavaBackend::~FakeJavaBackend() {
    // Only the fake that is still installed unhooks itself, so an older one going away does not
    // disconnect a newer one.
    if (&JavaBridge::backend() == this) JavaBridge::setBackend(nullptr);
}

void FakeJavaBackend::define(const std::string& className, const std::string& name, const std::string& signature,
                             Handler handler) {
    // Replaces an existing entry and clears its throwing mark, so setThrows() has to come after
    // define().
    methods_[{className, name, signature}] = Method{std::move(handler), false};
}

void FakeJavaBackend::answer(const std::string& className, const std::string& name, const std::string& signature,
                             JavaValue value) {
    define(className, name, signature, [value](const std::vector<JavaValue>&) { return value; });
}

void FakeJavaBackend::remove(const std::string& className, const std::string& name, const std::string& signature) {
    methods_.erase({className, name, signature});
}

void FakeJavaBackend::setThrows(const std::string& className, const std::string& name, const std::string& signature,
                                bool throws) {
    // Creates the entry if there is none: the method then counts as defined, without a handler.
    methods_[{className, name, signature}].throws = throws;
}

std::string FakeJavaBackend::testEncipher(const std::string& plain) {
    // "abc" becomes "enc:cba".
    return "enc:" + std::string(plain.rbegin(), plain.rend());
}

void FakeJavaBackend::defineCipher() {
    const char* sig = "(Ljava/lang/String;)Ljava/lang/String;";
    define(javanames::kGameActivity, "encryptString", sig, [](const std::vector<JavaValue>& args) -> JavaValue {
        return testEncipher(std::get<std::string>(args.at(0)));
    });
    define(javanames::kGameActivity, "decryptString", sig, [](const std::vector<JavaValue>& args) -> JavaValue {
        const auto& s = std::get<std::string>(args.at(0));
        if (s.rfind("enc:", 0) != 0) return std::string();
        // Reversing "enc:cba" gives "abc:cne"; stopping four short of the end drops the reversed
        // prefix and leaves "abc".
        return std::string(s.rbegin(), s.rend() - 4);
    });
}

int FakeJavaBackend::callCount(const std::string& name) const {
    // Matches the name alone, across classes and signatures.
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.name == name; }));
}

std::optional<JavaValue> FakeJavaBackend::callStatic(const JavaMethod& method, const JavaSignature& signature,
                                                     std::span<const JavaValue> args) {
    auto it = methods_.find({method.className, method.name, method.signature});
    if (it == methods_.end()) return std::nullopt;
    // Logged before the throwing check, so a call that throws is counted, while one to an
    // undefined method is not.
    calls_.push_back({method.className, method.name, method.signature, {args.begin(), args.end()}});
    if (it->second.throws) return std::nullopt;
    if (!it->second.handler) {
        // A defined method without a handler answers Java's zero value.
        switch (signature.result) {
            case JavaType::Boolean: return JavaValue{false};
            case JavaType::Int: return JavaValue{0};
            case JavaType::Float: return JavaValue{0.0f};
            default: return JavaValue{};
        }
    }
    return it->second.handler(calls_.back().args);
}
