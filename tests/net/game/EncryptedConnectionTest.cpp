// The game's connection enciphers what it sends: ServerLib over the realtime
// peer against the development server, through a relay that sees every
// datagram, all in this process on the harness's manual clock. Every loop is
// bounded in frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "FaultyRelay.h"
#include "ServerLibTestSupport.h"
#include "devserver/DevServer.h"
#include "devserver/ops/GameServerOptions.h"
#include "devserver/ops/GameService.h"
#include "net/realtime/MessageCodec.h"

namespace servertest {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr const char* kEmail = "player@example.com";
// Not ASCII, so the UTF-8 and UTF-16 forms differ from plain bytes.
constexpr const char* kPassword = "Mark und Eisen \xc3\xa9\xe2\x82\xac";
constexpr const char* kNewPassword = "Eisen und Mark \xc3\xb8\xe2\x80\xa0";

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Every form a secret could take in a datagram: its UTF-8 bytes, the value
// format's string ('s', a 16-bit byte count, the bytes), UTF-16 in either
// byte order and, for a hex text such as the session key, the bytes it spells.
std::vector<Bytes> wireForms(const std::string& secret) {
    std::vector<Bytes> forms{bytesOf(secret)};
    Bytes typed{'s', static_cast<unsigned char>(secret.size() >> 8), static_cast<unsigned char>(secret.size())};
    typed.insert(typed.end(), secret.begin(), secret.end());
    forms.push_back(typed);
    const RT::JString wide(secret);
    Bytes big, little;
    for (unsigned i = 0; i < wide.length(); ++i) {
        const auto unit = static_cast<unsigned>(wide[i]);
        big.insert(big.end(), {static_cast<unsigned char>(unit >> 8), static_cast<unsigned char>(unit)});
        little.insert(little.end(), {static_cast<unsigned char>(unit), static_cast<unsigned char>(unit >> 8)});
    }
    forms.push_back(big);
    forms.push_back(little);
    const bool hex = !secret.empty() && secret.size() % 2 == 0 && std::all_of(secret.begin(), secret.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
    if (hex) {
        Bytes spelled;
        for (std::size_t i = 0; i < secret.size(); i += 2)
            spelled.push_back(static_cast<unsigned char>(std::stoi(secret.substr(i, 2), nullptr, 16)));
        forms.push_back(spelled);
    }
    return forms;
}

bool holds(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The first form of the secret found in the bytes, or -1.
int formFound(const Bytes& bytes, const std::string& secret) {
    const std::vector<Bytes> forms = wireForms(secret);
    for (std::size_t i = 0; i < forms.size(); ++i)
        if (holds(bytes, forms[i])) return static_cast<int>(i);
    return -1;
}

// ServerLib over the realtime peer, through a relay, to a development server
// with its accounts in memory and no world. Every frame moves the clock by
// 1/60 s (or the step given) and runs the client, the relay and the server.
class EncryptedConnectionTest : public ::testing::Test {
protected:
    void start(devserver::DevServerOptions transport, const testsupport::RelayFaults& faults) {
        java_.defineCipher();
        devserver::GameServerOptions options;
        options.db = ":memory:";
        std::string error;
        ASSERT_TRUE(service_.open(options, error)) << error;
        transport.port = 0;
        server_ = std::make_unique<devserver::DevServer>(service_.operations(), transport);
        ASSERT_TRUE(server_->start());
        relay_ = std::make_unique<testsupport::FaultyRelay>(server_->port(), faults);
        ASSERT_TRUE(relay_->start());
        relay_->setTap([this](bool toServer, const unsigned char* data, std::size_t length) {
            captured_.push_back({toServer, Bytes(data, data + length)});
        });
        lib_ = ServerLib::createOverPeer();
        ASSERT_TRUE(lib_->replaceServerAddress(2, "127.0.0.1:" + std::to_string(relay_->port())));
        settings().setServerType(2);
        recorder_ = new Recorder();
    }

    void TearDown() override {
        lib_.reset();
        if (server_) server_->stop();
        if (recorder_) recorder_->release();
        SettingsManager::purgeSharedInstance();
    }

    void frame(double seconds) {
        harness_.clock().advance(seconds);
        lib_->update();
        relay_->pump();
        server_->poll();
    }
    bool delivered(std::size_t n, int maxFrames = 60 * 60, double step = 1.0 / 60) {
        for (int i = 0; i < maxFrames; ++i) {
            if (recorder_->deliveries.size() >= n) return true;
            frame(step);
        }
        return recorder_->deliveries.size() >= n;
    }
    int lastReturnCode() const { return recorder_->deliveries.back().returnCode; }

    struct Datagram {
        bool toServer;
        Bytes bytes;
    };

    SettingsManager& settings() { return *SettingsManager::sharedInstance(); }
    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    devserver::GameService service_;
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<testsupport::FaultyRelay> relay_;
    std::unique_ptr<ServerLib> lib_;
    Recorder* recorder_ = nullptr;
    std::vector<Datagram> captured_;
};

TEST_F(EncryptedConnectionTest, NoDatagramEitherWayShowsAPasswordOrTheSessionKey) {
    testsupport::RelayFaults faults;
    faults.dropRate = 0.1;
    faults.duplicateRate = 0.15;
    faults.delayRate = 0.2;
    faults.maxDelayMs = 40;
    faults.seed = 4501;
    start({}, faults);

    lib_->callRegisterOperationWithCommanderName("", kEmail, kPassword, recorder_, recorder_->callback());
    ASSERT_TRUE(delivered(1));
    ASSERT_EQ(lastReturnCode(), 1);
    lib_->callLoginOperation(kEmail, kPassword, recorder_, recorder_->callback());
    ASSERT_TRUE(delivered(2));
    ASSERT_EQ(lastReturnCode(), 1);
    const std::string firstKey = settings().ZKNSessionKey();
    ASSERT_FALSE(firstKey.empty());
    lib_->callChangePassword(kPassword, kNewPassword, recorder_, recorder_->callback());
    lib_->callRetrieveStat(recorder_, recorder_->callback());
    ASSERT_TRUE(delivered(4));
    EXPECT_EQ(recorder_->deliveries[2].returnCode, 1);
    EXPECT_EQ(recorder_->deliveries[3].returnCode, 1);
    // The new password works, and its login hands out a new session key.
    lib_->callLoginOperation(kEmail, kNewPassword, recorder_, recorder_->callback());
    ASSERT_TRUE(delivered(5));
    ASSERT_EQ(lastReturnCode(), 1);
    lib_->callRetrieveStat(recorder_, recorder_->callback());
    ASSERT_TRUE(delivered(6));
    EXPECT_EQ(lastReturnCode(), 1);
    const std::string secondKey = settings().ZKNSessionKey();

    // Every connection agreed on its own key; the faults were at work.
    EXPECT_GE(server_->stats().keyExchanges, 1);
    EXPECT_EQ(server_->stats().keyExchanges, server_->stats().sessionsOpened);
    EXPECT_EQ(server_->stats().malformedMessages, 0);
    EXPECT_GT(relay_->counters().dropped, 0);
    EXPECT_GT(relay_->counters().duplicated, 0);
    EXPECT_GT(relay_->counters().delayed, 0);

    // A secret split between two datagrams shows in the run of each direction.
    Bytes toServer, toClient;
    for (const Datagram& d : captured_) {
        Bytes& run = d.toServer ? toServer : toClient;
        run.insert(run.end(), d.bytes.begin(), d.bytes.end());
    }
    ASSERT_FALSE(toServer.empty());
    ASSERT_FALSE(toClient.empty());
    for (const std::string& secret : {std::string(kPassword), std::string(kNewPassword), firstKey, secondKey}) {
        for (std::size_t i = 0; i < captured_.size(); ++i)
            EXPECT_EQ(formFound(captured_[i].bytes, secret), -1) << "datagram " << i << " shows " << secret;
        EXPECT_EQ(formFound(toServer, secret), -1) << secret;
        EXPECT_EQ(formFound(toClient, secret), -1) << secret;
    }

    // The search itself finds them where they travel in the clear.
    RT::Hashtable login;
    login.put(key(100), stringValue(kEmail));
    login.put(key(101), stringValue(kPassword));
    login.put(key(102), stringValue(firstKey));
    Bytes plain;
    ASSERT_TRUE(RT::MessageCodec::writeRequest(RT::OperationRequest(5, login), RT::MessageCodec::kOperation, plain));
    for (const std::string& secret : {std::string(kPassword), firstKey}) {
        EXPECT_TRUE(holds(plain, wireForms(secret)[0])) << secret;
        EXPECT_TRUE(holds(plain, wireForms(secret)[1])) << secret;
    }
}

// A connection whose exchange is refused or never answered ends: nothing
// the request carries goes out, and its caller hears the time-out.
class KeyExchangeFailureTest : public EncryptedConnectionTest,
                               public ::testing::WithParamInterface<devserver::DevServerOptions::KeyExchanges> {};

TEST_P(KeyExchangeFailureTest, EndsTheConnectionWithoutSendingTheRequest) {
    devserver::DevServerOptions transport;
    transport.keyExchanges = GetParam();
    start(transport, {});
    ASSERT_EQ(service_.accounts().registerWithEmail(kEmail, kPassword, ""), 1);

    lib_->callLoginOperation(kEmail, kPassword, recorder_, recorder_->callback());
    ASSERT_TRUE(delivered(1, 400, 0.25));
    EXPECT_EQ(lastReturnCode(), ServerLib::kTimeoutReturnCode);
    EXPECT_FALSE(lib_->isZKNLoggedIn());
    EXPECT_EQ(lib_->getPendingCount(), 0);
    EXPECT_EQ(lib_->queuedRequestCount(), 0u);
    EXPECT_EQ(server_->stats().operations, 0);
    EXPECT_EQ(server_->stats().keyExchanges, 0);
    EXPECT_GE(server_->stats().sessionsOpened, 1);
    EXPECT_TRUE(harness_.logContains("key exchange failed: the connection ends"));
    for (const Datagram& d : captured_) EXPECT_EQ(formFound(d.bytes, kPassword), -1);
}

INSTANTIATE_TEST_SUITE_P(ServerAnswers, KeyExchangeFailureTest,
                         ::testing::Values(devserver::DevServerOptions::KeyExchanges::Refused,
                                           devserver::DevServerOptions::KeyExchanges::Unanswered),
                         [](const auto& info) {
                             return info.param == devserver::DevServerOptions::KeyExchanges::Refused
                                        ? std::string("Refused")
                                        : std::string("Unanswered");
                         });

}  // namespace
}  // namespace servertest
