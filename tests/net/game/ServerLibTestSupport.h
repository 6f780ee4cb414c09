/*
 * Drives a ServerLib in tests without a network. The fixture hands the lib a FakeConnection and
 * keeps a raw pointer to it, through which a test sets the state, reads the requests in sent and
 * queues answers in inbox. Delivery goes back through the listener pointer, which must be set
 * before service() has anything to report. A Recorder serves as callback target and copies what
 * each answer looked like at the moment it arrived.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SettingsManager.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/NotificationCenter.h"
#include "engine/testing/Harness.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerConnection.h"
#include "net/game/ServerLib.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/OperationRequest.h"
#include "net/realtime/OperationResponse.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace servertest {

inline RT::KeyObject<RT::nByte> key(RT::nByte k) { return RT::KeyObject<RT::nByte>(k); }
inline RT::Object intValue(int v) { return RT::ValueObject<int>(v); }
inline RT::Object stringValue(const std::string& v) { return RT::ValueObject<RT::JString>(RT::JString(v)); }
inline RT::Object tableValue(const RT::Hashtable& t) { return RT::ValueObject<RT::Hashtable>(t); }

// Passes -999999 as the fallback, so a missing number is not mistaken for a real 0.
inline int intParam(const RT::Hashtable& t, RT::nByte k) { return RT::readValue<int>(t, key(k), -999999); }
inline std::string stringParam(const RT::Hashtable& t, RT::nByte k) {
    return RT::readValue<RT::JString>(t, key(k)).UTF8Representation().cstr();
}

// A connection that does what the test says: connect() starts connecting and
// the next service() completes it (state 3) unless told otherwise; requests
// handed over are kept; answers put in the inbox are delivered by the next
// service().
class FakeConnection : public ServerConnection {
public:
    ServerLib* listener = nullptr;
    int state = 0;
    bool completesConnect = true;
    bool refusesRequests = false;
    int connects = 0;
    int disconnects = 0;
    std::string lastAddress;
    std::string lastApplicationId;
    std::vector<RT::OperationRequest> sent;
    std::vector<RT::OperationResponse> inbox;
    std::vector<int> statusToReport;
    int queuedIncoming = 0;
    int queuedOutgoing = 0;
    int incomingReliable = 0;
    // Called for every request handed over, to answer it at once.
    std::function<void(const RT::OperationRequest&)> onSend;

    // Counts and records the call before deciding, so a second connect() in state 1 or 3 returns
    // false yet still raises connects and replaces lastAddress.
    bool connect(const RT::JString& address, const char* applicationId) override {
        ++connects;
        lastAddress = address.UTF8Representation().cstr();
        lastApplicationId = applicationId ? applicationId : "";
        if (state != 0) return false;
        state = 1;
        return true;
    }
    // Works from any state and lets the next connect() succeed. Answers and status codes already
    // queued stay queued, and a later service() still delivers them.
    void disconnect() override {
        ++disconnects;
        state = 0;
    }
    // The order matters: the state moves from 1 to 3 first, then status codes go out, then
    // answers, so the listener sees the finished state during its callbacks.
    void service() override {
        if (state == 1 && completesConnect) state = 3;
        std::vector<int> status;
        // Emptied into a local because the listener may queue more codes while the loop runs;
        // those wait for the next call.
        status.swap(statusToReport);
        for (int code : status) listener->onStatusChanged(code);
        std::vector<RT::OperationResponse> answers;
        // Taken only after the status callbacks, so an answer queued by one of them still goes out
        // in this call, while one queued from onOperationResponse() waits for the next.
        answers.swap(inbox);
        for (const auto& a : answers) listener->onOperationResponse(a);
    }
    // A refused request is kept too, so sent counts attempts. The request is stored before onSend
    // runs, which lets onSend call answerLast().
    bool opCustom(const RT::OperationRequest& request) override {
        sent.push_back(request);
        if (refusesRequests) return false;
        if (onSend) onSend(request);
        return true;
    }
    int getPeerState() override { return state; }
    int getQueuedIncomingCommands() override { return queuedIncoming; }
    int getQueuedOutgoingCommands() override { return queuedOutgoing; }
    int getIncomingReliableCommandsCount() override { return incomingReliable; }

    // An answer to the request with that id.
    void answer(RT::nByte code, short returnCode, int requestId, RT::Hashtable parameters = {}) {
        // The id travels inside the parameter table, under the same key that answerLast() reads
        // from the request.
        parameters.put(key(ServerLib::kKeyRequestId), intValue(requestId));
        inbox.emplace_back(code, returnCode, RT::JString(), parameters);
    }
    // An answer to the last request handed over.
    void answerLast(short returnCode, RT::Hashtable parameters = {}) {
        // Needs at least one request in sent, since back() of an empty vector is undefined.
        const RT::OperationRequest& r = sent.back();
        answer(r.getOperationCode(), returnCode, intParam(r.getParameters(), ServerLib::kKeyRequestId),
               std::move(parameters));
    }
};

// A callback target that writes down every delivery and every notification.
class Recorder : public engine::Ref {
public:
    // Copied inside the callback, so a test can read it after the operation is gone. hadParameters
    // tells a null table from an empty one, as both leave parameters empty.
    struct Delivery {
        int requestId;
        int operationCode;
        int returnCode;
        bool hadParameters;
        RT::Hashtable parameters;
        // The stored session as the callback saw it.
        std::string storedSessionKey;
        std::string storedUserId;
    };

    std::vector<Delivery> deliveries;
    std::vector<std::string> notifications;
    // Optional step run inside the callback, after the delivery is recorded, so it can already
    // look at deliveries.back().
    std::function<void(SentOperation*)> then;

    void onAnswer(engine::Ref* object) {
        auto* op = static_cast<SentOperation*>(object);
        SettingsManager* s = SettingsManager::sharedInstance();
        deliveries.push_back({op->requestId, op->operationCode, op->returnCode, op->parameters != nullptr,
                              op->parameters ? *op->parameters : RT::Hashtable(), s->ZKNSessionKey(), s->ZKNUserId()});
        if (then) then(op);
    }
    void onNotification(engine::Ref*) {}

    // Makes one Observer per name, because seen() is not told which notification fired. Holding
    // them by pointer keeps the registered addresses valid when the vector grows.
    void observe(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            observers_.push_back(std::make_unique<Observer>(this, name));
            engine::NotificationCenter::getInstance()->addObserver(
                observers_.back().get(), engine::callfuncO_selector(&Observer::seen), name, nullptr);
        }
    }
    // Unregisters before the vector frees the observers, or the center would keep pointers to dead
    // objects.
    ~Recorder() override {
        for (auto& o : observers_) engine::NotificationCenter::getInstance()->removeAllObservers(o.get());
    }

    engine::SEL_CallFuncO callback() const { return engine::callfuncO_selector(&Recorder::onAnswer); }

private:
    struct Observer : engine::Ref {
        Observer(Recorder* r, std::string n) : recorder(r), name(std::move(n)) {}
        void seen(engine::Ref*) { recorder->notifications.push_back(name); }
        Recorder* recorder;
        std::string name;
    };
    std::vector<std::unique_ptr<Observer>> observers_;
};

// A ServerLib over a fake connection, a headless engine (manual clock,
// captured log, in-memory store) and the test cipher on the Java side, so the
// session key can be stored.
class ServerLibTest : public ::testing::Test {
protected:
    ServerLibTest() {
        java_.defineCipher();
        auto connection = std::make_unique<FakeConnection>();
        // The raw pointer has to be taken before the move, which leaves connection empty.
        fake_ = connection.get();
        lib_ = std::make_unique<ServerLib>(std::move(connection));
        fake_->listener = lib_.get();
        recorder_ = new Recorder();
    }
    ~ServerLibTest() override {
        // The lib goes before the recorder its callbacks may target. The settings are purged in
        // the body, while harness_ and java_ still exist, since members are destroyed after it.
        lib_.reset();
        recorder_->release();
        SettingsManager::purgeSharedInstance();
    }

    ServerLib& lib() { return *lib_; }
    FakeConnection& fake() { return *fake_; }
    Recorder& recorder() { return *recorder_; }
    engine::testing::Harness& harness() { return harness_; }
    SettingsManager& settings() { return *SettingsManager::sharedInstance(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) lib_->update();
    }
    // Frames until one more request has been handed over (at most five).
    bool sendNext() {
        // Exactly one new request counts: from 2 to 3 gives true, while none in five updates, or
        // two in a single update, gives false.
        const std::size_t before = fake_->sent.size();
        for (int i = 0; i < 5 && fake_->sent.size() == before; ++i) lib_->update();
        return fake_->sent.size() == before + 1;
    }
    // Connected, so the next update sends.
    void connectNow() { fake_->state = 3; }
    void storeSession(const char* userId, const char* sessionKey) {
        settings().setZKNUserId(userId);
        settings().setZKNSessionKey(sessionKey);
    }

private:
    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    FakeConnection* fake_ = nullptr;
    std::unique_ptr<ServerLib> lib_;
    Recorder* recorder_ = nullptr;
};

}  // namespace servertest
