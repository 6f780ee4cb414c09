#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/JavaBridge.h"

// An in-process Java side for unit tests: methods are defined with a
// handler or a fixed answer, can be told to throw, and every call that
// reaches a defined method is logged with its arguments. Calls to anything
// undefined fail their lookup, as with a real JVM.
class FakeJavaBackend : public JavaBackend {
public:
    using Handler = std::function<JavaValue(const std::vector<JavaValue>& args)>;

    struct Call {
        std::string className;
        std::string name;
        std::string signature;
        std::vector<JavaValue> args;
    };

    // Installs itself as the bridge's backend for its lifetime.
    FakeJavaBackend();
    ~FakeJavaBackend() override;

    // A method answering what the handler returns (or no value).
    void define(const std::string& className, const std::string& name, const std::string& signature,
                Handler handler = {});
    void answer(const std::string& className, const std::string& name, const std::string& signature, JavaValue value);
    void remove(const std::string& className, const std::string& name, const std::string& signature);
    // A throwing method is logged as called and then fails like a missing one.
    void setThrows(const std::string& className, const std::string& name, const std::string& signature,
                   bool throws = true);

    // The game's activity with a reversible test cipher: "enc:" followed by
    // the text reversed; deciphering anything else answers "".
    void defineCipher();
    static std::string testEncipher(const std::string& plain);

    const std::vector<Call>& calls() const { return calls_; }
    int callCount(const std::string& name) const;
    void clearCalls() { calls_.clear(); }

    std::optional<JavaValue> callStatic(const JavaMethod& method, const JavaSignature& signature,
                                        std::span<const JavaValue> args) override;

private:
    struct Method {
        Handler handler;
        bool throws = false;
    };
    using Key = std::tuple<std::string, std::string, std::string>;

    std::map<Key, Method> methods_;
    std::vector<Call> calls_;
};
