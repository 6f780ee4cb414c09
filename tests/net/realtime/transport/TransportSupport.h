#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TestSockets.h"
#include "engine/Platform.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/RealtimeListener.h"
#include "net/realtime/RealtimePeer.h"

namespace transporttest {

// The platform clock in whole milliseconds, installed for its lifetime.
// (ManualClock keeps seconds in a double, which does not step by exact ms.)
class MsClock : public engine::platform::Clock {
public:
    explicit MsClock(std::int64_t startMs = 1'700'000'000'000) : ms_(startMs), start_(startMs) {
        engine::platform::setClock(this);
    }
    ~MsClock() override { engine::platform::setClock(nullptr); }
    void advance(std::int64_t ms) { ms_ += ms; }
    std::int64_t now() const { return ms_; }
    double wallSeconds() override { return static_cast<double>(ms_) / 1000.0; }
    std::int64_t wallMilliseconds() override { return ms_; }
    double processSeconds() override { return static_cast<double>(ms_ - start_) / 1000.0; }

private:
    std::int64_t ms_;
    std::int64_t start_;
};

class RecordingListener : public RT::RealtimeListener {
public:
    void debugReturn(RT::RealtimePeer_DebugLevel, const RT::JString&) override { ++debugTexts; }
    void onOperationResponse(const RT::OperationResponse& response) override { responses.push_back(response); }
    void onStatusChanged(int statusCode) override { statuses.push_back(statusCode); }
    void onEvent(const RT::EventData& event) override { events.push_back(event); }

    bool saw(int status) const;
    std::vector<int> statuses;
    std::vector<RT::OperationResponse> responses;
    std::vector<RT::EventData> events;
    int debugTexts = 0;
};

// A datagram as the server would send it, built command by command from the
// wire layout.
class Datagram {
public:
    explicit Datagram(int challenge, int sentTime = 0, std::uint16_t peerId = 1);

    Datagram& ack(int seq, int ackedSentTime, unsigned char channel);
    Datagram& verifyConnect(std::uint16_t peerId, int seq = 1);
    Datagram& disconnect(unsigned char reason, int seq = 2);
    Datagram& reliable(unsigned char channel, int seq, const Bytes& message, unsigned char flags = 1);
    Datagram& unreliable(unsigned char channel, int reliableSeq, int unreliableSeq, const Bytes& message);
    Datagram& fragment(unsigned char channel, int seq, int start, int count, int number, int total, int offset,
                       const Bytes& bytes);
    // Any bytes, counted as one command.
    Datagram& raw(const Bytes& command);
    // Overrides the command count of the header.
    Datagram& announce(int count);
    Bytes bytes() const;

private:
    Datagram& header(unsigned char type, unsigned char channel, unsigned char flags, unsigned char reserved, int length,
                     int seq);
    Bytes bytes_;
    int count_ = 0;
    int announced_ = -1;
};

// A datagram the client sent, read back from the wire layout.
struct SentCommand {
    int type = 0, channel = 0, flags = 0, reserved = 0, length = 0, seq = 0;
    int unreliableSeq = 0;
    int start = 0, count = 0, number = 0, total = 0, offset = 0;
    int ackedSeq = 0, ackedSentTime = 0;
    Bytes payload;
};
struct SentDatagram {
    int peerId = 0, zero = 0, count = 0, sentTime = 0, challenge = 0;
    std::vector<SentCommand> commands;
    bool complete = false;  // every announced command was read, nothing left over
};
SentDatagram parseDatagram(const Bytes& bytes);
// Every command of every datagram sent since index from.
std::vector<SentCommand> sentCommands(const TestSockets& sockets, std::size_t from = 0);

// Whole messages.
Bytes initAnswer();
Bytes responseMessage(unsigned char code, short returnCode, const RT::Hashtable& parameters = RT::Hashtable());
Bytes eventMessage(unsigned char code, const RT::Hashtable& parameters = RT::Hashtable());
// Byte-array parameters whose table (count and entries) takes exactly
// tableBytes bytes (at least 8): a request message is 3 bytes longer, a
// response without debug message 6.
RT::Hashtable blobParameters(std::size_t tableBytes, int seed = 0);
Bytes responseOfLength(std::size_t length, unsigned char code = 7);

RT::Hashtable params(std::initializer_list<std::pair<int, int>> entries);
int intParam(const RT::Hashtable& table, int key);

// A peer connected to no network: the handshake is played through the
// offline sockets, each answer handshakeRtt ms after the client's datagram,
// ending in 1024 with nothing left unacknowledged.
struct OfflinePeer {
    explicit OfflinePeer(int handshakeRtt = 40);
    // Runs one service pass.
    void service() { peer.service(true); }
    // The datagram reaches the client in its next pass.
    void deliver(const Datagram& datagram) { sockets.pushDatagram(datagram.bytes()); }
    int challenge() { return peer.getCore()->getChallenge(); }
    // Acknowledges everything reliable the client has sent so far.
    void acknowledgeAll(int serverTime = 0);

    MsClock clock;
    TestSockets sockets{false};
    RecordingListener listener;
    RT::RealtimePeer peer{&listener};
    // Next reliable sequence number the fake server uses on channel 0.
    int nextSeq = 2;
    std::size_t acknowledged = 0;
};

}  // namespace transporttest
