// The key exchange and enciphered messages through the peer: against a
// scripted server for the wire forms and the failures, and against the
// development server on both transports.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackRig.h"
#include "TransportSupport.h"
#include "net/realtime/KeyExchange.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/MessageCodec.h"
#include "net/realtime/RealtimePlatformLayer.h"
#include "net/realtime/UdpProtocol.h"
#include "net/realtime/ValueObject.h"

namespace transporttest {
namespace {

using RT::KeyExchange;
using RT::MessageCodec;
using RT::RealtimePlatformLayer;

// The count goes in as a short, so a value passed here must stay below 32768 bytes.
RT::Hashtable byteArrayParameter(int key, const Bytes& bytes) {
    RT::Hashtable table;
    table.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)),
              RT::ValueObject<RT::nByte*>(bytes.data(), static_cast<short>(bytes.size())));
    return table;
}

// Returns a whole message, marker and type byte included, which is why callers can pass it
// straight to a datagram. Operation code 0 is the key exchange; the abandoned-exchange test passes
// another code to answer with an operation that was not asked for.
Bytes internalAnswer(short returnCode, const RT::Hashtable& parameters, RT::nByte operationCode = 0) {
    Bytes out;
    MessageCodec::writeResponse(RT::OperationResponse(operationCode, returnCode, RT::JString(), parameters),
                                MessageCodec::kInternalOperationResponse, out);
    return out;
}

// The marker and type byte with the top bit set, then the body enciphered.
Bytes enciphered(const Bytes& message, const KeyExchange::Key& key) {
    Bytes cipher;
    // The first two bytes stay in the clear, so encryption starts at offset 2. EXPECT is used in
    // these helpers because ASSERT needs a function that returns void.
    EXPECT_TRUE(RealtimePlatformLayer::encrypt(message.data() + 2, message.size() - 2, key.data(), cipher));
    // A response of type 0x03 goes out as 0x83; the rest of the type byte still tells what kind of
    // message it is.
    Bytes out{message[0], static_cast<unsigned char>(message[1] | 0x80)};
    out.insert(out.end(), cipher.begin(), cipher.end());
    return out;
}

// A connected offline peer and the server's side of the exchange, played by the test.
struct ScriptedExchange {
    // The client's request: on channel 0, reliable, internal type 6, code 0.
    Bytes sendRequest() {
        // Remembers how many datagrams went out before, so the search below sees only what this
        // call caused. Without it, a second request in the same test would find an earlier
        // reliable command.
        const std::size_t before = p.sockets.sent.size();
        EXPECT_TRUE(p.peer.establishEncryption());
        EXPECT_TRUE(p.peer.getCore()->isKeyExchangeUnderWay());
        p.service();
        for (const SentCommand& c : sentCommands(p.sockets, before))
            if (c.type == 6) return c.payload;
        ADD_FAILURE() << "no key-exchange request sent";
        return {};
    }
    // Uses up the next server sequence number on channel 0 and services once, so the message has
    // been dispatched when this returns. A test that builds its own datagrams on the same peer
    // must move nextSeq itself before calling this again.
    void answer(const Bytes& message) {
        p.deliver(Datagram(p.challenge()).reliable(0, p.nextSeq++, message));
        p.service();
    }
    // The server's answer to a request, as the server would make it; key
    // is what the server then holds.
    static Bytes answerTo(const Bytes& request, KeyExchange::Key& key) {
        // Reads the request as a server would: the body starts after marker and type byte, and
        // parameter 1 holds the client's public value.
        RT::OperationRequest parsed(0);
        std::string error;
        EXPECT_TRUE(MessageCodec::readRequest(request.data() + 2, request.size() - 2, parsed, error)) << error;
        const RT::ValueObject<RT::nByte*> clientValue(parsed.getParameterForCode(1));
        EXPECT_NE(clientValue.getDataAddress(), nullptr);
        // A fresh exchange on each call, so two requests answered through here get separate server
        // values and separate keys. start() comes before deriveKey() and publicValue(), which work
        // on the state it sets up.
        KeyExchange server;
        EXPECT_TRUE(server.start());
        EXPECT_TRUE(
            server.deriveKey(clientValue.getDataAddress(), static_cast<std::size_t>(clientValue.getCount()), key));
        return internalAnswer(0, byteArrayParameter(1, server.publicValue()));
    }
    // Exchanges keys as the server would; the key the server holds.
    KeyExchange::Key establish() {
        // The calls run from the inside out: the request is sent, the server side fills key, and
        // then the answer reaches the peer. The returned key can therefore encipher messages for
        // the peer, or decipher its own.
        KeyExchange::Key key{};
        answer(answerTo(sendRequest(), key));
        return key;
    }

    OfflinePeer p;
};

TEST(EncryptionPeerTest, TheRequestCarriesThePublicValueCompactly) {
    ScriptedExchange s;
    const Bytes request = s.sendRequest();
    // Seven fixed bytes, a four-byte count and at least one value byte make 12. The assertion also
    // guards the fixed offsets read below.
    ASSERT_GE(request.size(), 12u);
    // Marker, type 6, code 0, one parameter: key 1, 'x' and a 32-bit count.
    EXPECT_EQ(Bytes(request.begin(), request.begin() + 7), (Bytes{0xF3, 0x06, 0x00, 0x00, 0x01, 0x01, 'x'}));
    // The count sits in bytes 7 to 10 and the value starts at byte 11, so nothing may follow the
    // value: a 96-byte value gives a message of 107 bytes.
    const std::size_t count = RT::UdpProtocol::read32(&request[7]);
    EXPECT_EQ(request.size(), 11 + count);
    EXPECT_LE(count, 96u);
    EXPECT_GT(count, 20u);
    // Sending the request alone gives no key; that takes the server's answer.
    EXPECT_FALSE(s.p.peer.getIsEncryptionAvailable());
    // One exchange at a time.
    EXPECT_FALSE(s.p.peer.establishEncryption());
}

TEST(EncryptionPeerTest, AnEstablishedKeyEnciphersRequestsAndDeciphersWhatComesBack) {
    ScriptedExchange s;
    const KeyExchange::Key key = s.establish();
    EXPECT_EQ(s.p.listener.statuses.back(), 1048);
    EXPECT_TRUE(s.p.peer.getIsEncryptionAvailable());
    EXPECT_FALSE(s.p.peer.getCore()->isKeyExchangeUnderWay());

    // The request on the wire: type 0x82, its body in whole blocks.
    const std::size_t before = s.p.sockets.sent.size();
    // On the wire the body is 15 bytes: one for the code, two for the parameter count and six for
    // each int parameter. Enciphered it fills one block of 16.
    const RT::Hashtable parameters = params({{1, 0x55667788}, {2, 3}});
    ASSERT_TRUE(s.p.peer.opCustom(RT::OperationRequest(14, parameters), true, 0, true));
    s.p.service();
    Bytes sent;
    for (const SentCommand& c : sentCommands(s.p.sockets, before))
        if (c.type == 6) sent = c.payload;
    // Two clear bytes and at least one 16-byte block make 18.
    ASSERT_GE(sent.size(), 18u);
    EXPECT_EQ(sent[0], 0xF3);
    EXPECT_EQ(sent[1], 0x82);
    EXPECT_EQ((sent.size() - 2) % 16, 0u);
    Bytes plain;
    ASSERT_TRUE(RealtimePlatformLayer::decrypt(sent.data() + 2, sent.size() - 2, key.data(), plain, false));
    Bytes expected;
    MessageCodec::writeRequest(RT::OperationRequest(14, parameters), MessageCodec::kOperation, expected);
    // Only the length of the expected body is compared, so whatever the decryption leaves behind
    // it to fill the block does not matter.
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + static_cast<long>(expected.size() - 2)),
              Bytes(expected.begin() + 2, expected.end()));

    // An answer of exactly one block that ends in 0x01, which looks like padding.
    RT::Hashtable answerParameters = byteArrayParameter(2, Bytes{9, 9});
    answerParameters.put(RT::KeyObject<RT::nByte>(3), RT::ValueObject<bool>(true));
    const Bytes answer = responseMessage(14, 1, answerParameters);
    // Both assertions guard the premise of this case: 18 bytes less the two clear ones is a single
    // block, and the last byte is the bool true. Were that 0x01 taken off as padding, the bool
    // would be lost and the comparison of parameters below would fail.
    ASSERT_EQ(answer.size(), 18u);
    ASSERT_EQ(answer.back(), 0x01);
    const int seq = s.p.nextSeq;
    // Both messages travel in one datagram under seq and seq + 1, so nextSeq moves by two to keep
    // the later answer() in sequence.
    s.p.nextSeq += 2;
    s.p.deliver(Datagram(s.p.challenge())
                    .reliable(0, seq, enciphered(answer, key))
                    .reliable(0, seq + 1, enciphered(eventMessage(7, params({{1, 5}})), key)));
    s.p.service();
    ASSERT_EQ(s.p.listener.responses.size(), 1u);
    EXPECT_EQ(s.p.listener.responses[0].getParameters(), answerParameters);
    ASSERT_EQ(s.p.listener.events.size(), 1u);
    EXPECT_EQ(intParam(s.p.listener.events[0].getParameters(), 1), 5);

    // A body of no whole blocks is dropped; the connection goes on.
    Bytes broken = enciphered(answer, key);
    // One byte less leaves a body whose length is no multiple of 16. The response count stays at 1
    // and the state at 3.
    broken.pop_back();
    s.answer(broken);
    EXPECT_EQ(s.p.listener.responses.size(), 1u);
    EXPECT_EQ(s.p.peer.getPeerState(), 3);

    // The key goes with the connection.
    s.p.peer.getCore()->stopConnection();
    // A key belongs to one connection; a new connection needs its own exchange before it can
    // encipher.
    EXPECT_FALSE(s.p.peer.getIsEncryptionAvailable());
}

struct FailedAnswerCase {
    const char* name;
    Bytes message;
};

// Lets the test framework print a failing case by its name instead of dumping the bytes of the
// structure.
void PrintTo(const FailedAnswerCase& c, std::ostream* out) { *out << c.name; }

class FailedExchangeTest : public ::testing::TestWithParam<FailedAnswerCase> {};

// Each bad answer must end the exchange completely: one status, no key, nothing under way, and a
// request that asks for encryption refused rather than sent in the clear. The connection itself
// survives in state 3.
TEST_P(FailedExchangeTest, Reports1049AndLeavesNoKey) {
    ScriptedExchange s;
    s.sendRequest();
    // Drops what connecting reported, so the comparison below sees just the statuses the answer
    // caused.
    s.p.listener.statuses.clear();
    s.answer(GetParam().message);
    EXPECT_EQ(s.p.listener.statuses, (std::vector<int>{1049}));
    EXPECT_FALSE(s.p.peer.getIsEncryptionAvailable());
    EXPECT_FALSE(s.p.peer.getCore()->isKeyExchangeUnderWay());
    EXPECT_FALSE(s.p.peer.opCustom(RT::OperationRequest(1), true, 0, true));
    EXPECT_EQ(s.p.peer.getPeerState(), 3);
}

// The value is the last thing in the message, so the cut leaves a count that still says 40 with 30
// bytes behind it.
Bytes truncatedAnswer() {
    Bytes out = internalAnswer(0, byteArrayParameter(1, Bytes(40, 7)));
    out.resize(out.size() - 10);
    return out;
}

// The 97-byte value is one byte over the 96 that the request test allows for the client's own
// value. The cases with no value and with an int carry return code 0, so a zero code alone must
// not count as success.
INSTANTIATE_TEST_SUITE_P(
    Answers, FailedExchangeTest,
    ::testing::Values(FailedAnswerCase{"return code 1", internalAnswer(1, byteArrayParameter(1, Bytes{2}))},
                      FailedAnswerCase{"a 97-byte value", internalAnswer(0, byteArrayParameter(1, Bytes(97, 2)))},
                      FailedAnswerCase{"the value 1", internalAnswer(0, byteArrayParameter(1, Bytes{1}))},
                      FailedAnswerCase{"no value", internalAnswer(0, RT::Hashtable())},
                      FailedAnswerCase{"an int in place of the bytes", internalAnswer(0, params({{1, 2}}))},
                      FailedAnswerCase{"a malformed answer", truncatedAnswer()}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "a 97-byte value" becomes
        // a_97_byte_value. Case names must still differ after this replacement.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// An exchange the server leaves unanswered, or answers with another internal
// operation, ends so a new one can start; the old exchange's answer, should
// it still come, is not taken for the new one's.
class AbandonedExchangeTest : public ::testing::TestWithParam<bool> {};

// The parameter picks how the first exchange ends: true lets it time out, false answers it with
// operation 5. From there both cases run the same way: a second request, the late answer to the
// first, then the real answer.
TEST_P(AbandonedExchangeTest, Reports1049AndTheNextExchangeSkipsTheLateAnswer) {
    const bool timesOut = GetParam();
    ScriptedExchange s;
    const Bytes first = s.sendRequest();
    s.p.acknowledgeAll();
    s.p.service();
    s.p.listener.statuses.clear();
    if (timesOut) {
        // The limit itself still counts as waiting: with exactly the timeout elapsed the exchange
        // is under way, and one millisecond more ends it.
        s.p.clock.advance(s.p.peer.getCore()->getKeyExchangeTimeout());
        s.p.service();
        EXPECT_TRUE(s.p.peer.getCore()->isKeyExchangeUnderWay());
        s.p.clock.advance(1);
        s.p.service();
    } else {
        // Return code 0 does not help here; the operation code differs from the exchange's 0, and
        // that ends the exchange with 1049.
        s.answer(internalAnswer(0, RT::Hashtable(), 5));
    }
    EXPECT_EQ(s.p.listener.statuses, (std::vector<int>{1049}));
    EXPECT_FALSE(s.p.peer.getCore()->isKeyExchangeUnderWay());

    const Bytes second = s.sendRequest();
    KeyExchange::Key oldKey{}, newKey{};
    // This answer is well formed and carries a usable public value, but it was made from the first
    // request. Were it accepted, the peer would report 1048 with a key that the server does not
    // hold for the second request.
    s.answer(ScriptedExchange::answerTo(first, oldKey));
    EXPECT_TRUE(s.p.peer.getCore()->isKeyExchangeUnderWay());
    EXPECT_FALSE(s.p.peer.getIsEncryptionAvailable());
    s.answer(ScriptedExchange::answerTo(second, newKey));
    EXPECT_EQ(s.p.listener.statuses, (std::vector<int>{1049, 1048}));
    // The key is the one the server made for the second request.
    s.answer(enciphered(responseMessage(8, 1), newKey));
    ASSERT_EQ(s.p.listener.responses.size(), 1u);
    EXPECT_EQ(s.p.listener.responses[0].getOperationCode(), 8);
    EXPECT_EQ(s.p.peer.getPeerState(), 3);
}

INSTANTIATE_TEST_SUITE_P(Causes, AbandonedExchangeTest, ::testing::Values(true, false), [](const auto& info) {
    return info.param ? std::string("NoAnswer") : std::string("AnotherOperation");
});

TEST(EncryptionPeerTest, WhatComesWithoutAnExchangeOrAKeyIsDropped) {
    OfflinePeer p;
    p.listener.statuses.clear();
    // A real public value, so the answer can be turned down only because no exchange was started,
    // not because the value is bad.
    KeyExchange stranger;
    ASSERT_TRUE(stranger.start());
    KeyExchange::Key key{};
    key.fill(3);
    // All three messages share a datagram, and the plain one comes last: its arrival shows that
    // the two dropped before it do not hold up the channel.
    const int seq = p.nextSeq;
    p.deliver(Datagram(p.challenge())
                  .reliable(0, seq, internalAnswer(0, byteArrayParameter(1, stranger.publicValue())))
                  .reliable(0, seq + 1, enciphered(responseMessage(5, 1), key))
                  .reliable(0, seq + 2, responseMessage(6, 1)));
    p.service();
    EXPECT_TRUE(p.listener.statuses.empty());
    EXPECT_FALSE(p.peer.getIsEncryptionAvailable());
    ASSERT_EQ(p.listener.responses.size(), 1u);
    EXPECT_EQ(p.listener.responses[0].getOperationCode(), 6);

    // Not connected: no exchange starts.
    RecordingListener idleListener;
    // This peer never calls connect(), so the refusal comes from its state alone.
    RT::RealtimePeer idle(&idleListener);
    EXPECT_FALSE(idle.establishEncryption());
}

// ---- against the development server

class DevServerEncryptionTest : public ::testing::TestWithParam<bool> {};

// Runs once over UDP and once over TCP; the parameter is the rig's tcp flag.
TEST_P(DevServerEncryptionTest, AKeyExchangeAndAnEncipheredOperationMakeTheRoundTrip) {
    LoopbackRig rig({}, GetParam());
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.peer->establishEncryption());
    // Waits for failure as well as success, so a failed exchange shows up in the status comparison
    // at once instead of after all the steps of runUntil().
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.saw(1048) || rig.listener.saw(1049); }));
    EXPECT_EQ(rig.listener.statuses, (std::vector<int>{1024, 1048}));
    EXPECT_TRUE(rig.peer->getIsEncryptionAvailable());
    EXPECT_EQ(rig.server.stats().keyExchanges, 1);

    RT::Hashtable parameters = params({{90, 1}, {3, 44}});
    // The accented letter takes two bytes in UTF-8, so the round trip also covers text whose byte
    // length differs from its character count.
    parameters.put(RT::KeyObject<RT::nByte>(100), RT::ValueObject<RT::JString>(RT::JString(L"secret \u00e9")));
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(14, parameters), true, 0, true));
    // A plain request right behind an enciphered one on the same channel: a key being present does
    // not force encryption, and the order of the two is kept.
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(15, params({{1, 2}})), true, 0, false));
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.responses.size() == 2; }));
    ASSERT_EQ(rig.handler.seen.size(), 2u);
    // Compares what the handler received, so the server must have deciphered the request; the
    // echoed response then checks the way back.
    EXPECT_EQ(rig.handler.seen[0].parameters, parameters);
    EXPECT_EQ(rig.listener.responses[0].getOperationCode(), 14);
    EXPECT_EQ(rig.listener.responses[0].getParameters(), parameters);
    EXPECT_EQ(rig.listener.responses[1].getOperationCode(), 15);
    EXPECT_EQ(rig.server.stats().malformedMessages, 0);

    // A second exchange replaces the key; what follows uses the new one.
    ASSERT_TRUE(rig.peer->establishEncryption());
    // The old key is out of use as soon as the new exchange begins, so enciphered requests have to
    // wait for the third status.
    EXPECT_FALSE(rig.peer->getIsEncryptionAvailable());
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.statuses.size() == 3; }));
    EXPECT_EQ(rig.listener.statuses.back(), 1048);
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(16, params({{1, 3}})), true, 0, true));
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.responses.size() == 3; }));
    EXPECT_EQ(intParam(rig.listener.responses[2].getParameters(), 1), 3);
}

TEST_P(DevServerEncryptionTest, AnExchangeGivenUpBeforeItsAnswerLeavesTheNextOneItsOwnKey) {
    LoopbackRig rig({}, GetParam());
    ASSERT_TRUE(rig.connect());
    // The request leaves and the exchange is given up before the server is
    // polled; its answer comes later.
    rig.peer->getCore()->setKeyExchangeTimeout(5);
    ASSERT_TRUE(rig.peer->establishEncryption());
    rig.peer->service();
    // Six milliseconds are one past the timeout of 5.
    rig.clock.advance(6);
    rig.peer->service();
    EXPECT_EQ(rig.listener.statuses, (std::vector<int>{1024, 1049}));
    // An idle step of the rig moves the clock by 20 ms, so with a timeout of 5 the second exchange
    // could end before its answer arrived.
    rig.peer->getCore()->setKeyExchangeTimeout(10000);
    ASSERT_TRUE(rig.peer->establishEncryption());
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.saw(1048) || rig.listener.statuses.size() > 2; }));
    EXPECT_EQ(rig.listener.statuses, (std::vector<int>{1024, 1049, 1048}));
    // The server has answered both requests, so the first answer did reach the client and was
    // passed over.
    EXPECT_EQ(rig.server.stats().keyExchanges, 2);

    // The echo works only if both sides hold the key of the second exchange; with the first one's
    // key the server could not read the request.
    ASSERT_TRUE(rig.peer->opCustom(RT::OperationRequest(14, params({{1, 7}})), true, 0, true));
    ASSERT_TRUE(rig.runUntil([&] { return rig.listener.responses.size() == 1; }));
    EXPECT_EQ(intParam(rig.listener.responses[0].getParameters(), 1), 7);
    EXPECT_EQ(rig.server.stats().malformedMessages, 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, DevServerEncryptionTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Tcp") : std::string("Udp"); });

// A client of the server's TCP listener written by hand, so it can send
// what the peer never would.
class RawStream {
public:
    // The connection completes in the system's listen queue, so connecting does not wait for the
    // server to be polled. The object owns the socket and closes it when destroyed.
    explicit RawStream(LoopbackRig& rig) : rig_(rig), socket_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(rig.server.tcpPort());
        EXPECT_EQ(::connect(socket_, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    }
    ~RawStream() { ::close(socket_); }
    void send(const Bytes& message) {
        // A seven-byte header whose bytes 1 to 4 hold the length of the whole frame, header
        // included: a 41-byte init message gives 48.
        Bytes frame{0xFB, 0, 0, 0, 0, 0, 1};
        RT::UdpProtocol::write32(frame.data() + 1, static_cast<std::uint32_t>(7 + message.size()));
        frame.insert(frame.end(), message.begin(), message.end());
        ASSERT_EQ(::send(socket_, frame.data(), frame.size(), 0), static_cast<long>(frame.size()));
    }
    // The next frame's message, the server polled meanwhile.
    Bytes receive() {
        // The buffer lives for this call only, so bytes that arrive behind the first frame are
        // lost. Callers should have a single answer outstanding.
        Bytes buffer;
        for (int i = 0; i < 20000; ++i) {
            // The server runs on this same thread. A blocking recv() would wait forever for a
            // server that nobody polls, hence MSG_DONTWAIT and a poll on each turn.
            rig_.server.poll();
            unsigned char chunk[4096];
            const long got = ::recv(socket_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0) buffer.insert(buffer.end(), chunk, chunk + got);
            // The length can be read only once the seven header bytes are there; until the full
            // frame has arrived, the loop keeps collecting partial reads.
            if (buffer.size() >= 7 && buffer.size() >= RT::UdpProtocol::read32(&buffer[1]))
                return Bytes(buffer.begin() + 7, buffer.begin() + RT::UdpProtocol::read32(&buffer[1]));
            ::usleep(1000);
        }
        ADD_FAILURE() << "no frame came";
        return {};
    }

private:
    LoopbackRig& rig_;
    int socket_;
};

TEST(DevServerEncryptionTest, TheServerRefusesAnUnusableValueAndDropsEncipheredRequestsWithoutAKey) {
    LoopbackRig rig({}, true);
    RawStream raw(rig);
    // The same 41 bytes in length as the peer's own init message, but with zeros after the first
    // two. It has to be answered before the messages under test are sent.
    Bytes init{0xF3, 0x00};
    init.resize(41, 0);
    raw.send(init);
    EXPECT_EQ(raw.receive(), initAnswer());

    KeyExchange::Key key{};
    key.fill(1);
    raw.send(enciphered(responseMessage(2, 0), key));  // any body: no key to read it with
    Bytes request;
    MessageCodec::writeRequest(RT::OperationRequest(0, byteArrayParameter(1, Bytes{1})),
                               MessageCodec::kInternalOperation, request);
    raw.send(request);
    // The next frame must already be the refusal: the enciphered message before it gets no answer,
    // and it does not close the connection.
    const Bytes refusal = raw.receive();
    RT::OperationResponse response;
    std::string error;
    ASSERT_GE(refusal.size(), 2u);
    EXPECT_EQ(refusal[1], MessageCodec::kInternalOperationResponse);
    ASSERT_TRUE(MessageCodec::readResponse(refusal.data() + 2, refusal.size() - 2, response, error)) << error;
    // Any code but 0 will do; the client treats each of them as a failed exchange. A refused value
    // does not count in keyExchanges.
    EXPECT_NE(response.getReturnCode(), 0);
    EXPECT_EQ(rig.server.stats().malformedMessages, 1);
    EXPECT_EQ(rig.server.stats().keyExchanges, 0);
}

}  // namespace
}  // namespace transporttest
