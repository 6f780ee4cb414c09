#pragma once

#include <deque>
#include <vector>

#include "net/realtime/PeerBase.h"
#include "net/realtime/TConnect.h"

namespace RT {

// The TCP transport under the connection core: each message goes in one
// frame on a stream, with a ping of its own for the round-trip time and the
// server time. The stream keeps order and delivery, so there are no
// channels, sequence numbers, acknowledgements or resends.
//
// Choices made here where the protocol leaves room or would misbehave:
// - Frames queued while a send is still draining wait for the next pass, and
//   nothing the socket could not take at once is lost (TConnect).
// - A failed connect stops the connection (1023), so the peer can connect
//   again. A receive failure, a unit that cannot be framed (1039) and the end
//   of the stream (1041) stop it too, then 1025, since a stream cannot be
//   read on past any of them; the messages that arrived before are
//   dispatched first, in the same pass.
// - The handshake (TCP connect and init answer) must finish within the
//   sent-time allowance, and a send must drain within it, or the connection
//   times out (1040, then 1025).
// - A ping answer that echoes a clock from the future or from before the
//   connection is not a round trip and is ignored.
// - A frame longer than the stream carries is not queued.
class TPeer : public PeerBase {
public:
    // The frame header template (its first 7 bytes) and the marker and type
    // of an operation message.
    static const nByte mTcpHeader[9];

    TPeer();
    ~TPeer() override;

    bool startConnection(const char* address) override;
    void disconnect() override;
    void sendOutgoingCommands() override;
    bool dispatchIncomingCommands() override;
    bool fetchServerTimestamp() override;
    int getIncomingReliableCommandsCount() const override { return static_cast<int>(incomingMessages.size()); }
    int getQueuedIncomingCommands() const override { return static_cast<int>(incomingMessages.size()); }
    int getQueuedOutgoingCommands() const override { return static_cast<int>(outgoingFrames.size()); }
    void onConnectCallback(int error) override;
    // A failed stream send is a time-out (1040) in every state, also one that
    // first would have blocked.
    void onSendCommands(int error) override;
    void onReceiveDataCallback(const nByte* bytes, int length, int error) override;
    // Runs the socket layer's pass alone.
    void connectService();

protected:
    void cleanup() override;
    void reset() override;
    // Fills in the frame header of bytes (a frame from serializeOperation)
    // and queues a copy.
    bool send(nByte commandType, const nByte* bytes, int length, nByte channelId) override;
    bool serializeOperation(const OperationRequest& request, std::vector<nByte>& out, bool encrypt,
                            nByte messageType) override;
    void clearAllQueues() override;
    void initCallback() override;

private:
    bool sendInit();
    bool sendPing();
    void readPingFromBuffer(const nByte* bytes);
    void timeOut(const char* why);

    int lastSendTime = 0;
    // The status of a stream that cannot be read on, to be reported at the
    // end of the pass; 0 while it is sound.
    int streamFailure = 0;
    std::vector<std::vector<nByte>> outgoingFrames;
    std::deque<std::vector<nByte>> incomingMessages;
};

}  // namespace RT
