#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace devservertest {

using Bytes = std::vector<unsigned char>;

// A client that writes the wire layout by hand, one socket and so one
// session each, for floods a real client would never send.
class WireClient {
public:
    explicit WireClient(int serverPort, int challenge);
    ~WireClient();
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool ok() const { return socket_ >= 0; }
    void send(const Bytes& datagram);
    // The next datagram from the server, or nothing within timeoutMs.
    std::optional<Bytes> receive(int timeoutMs);

    // A datagram holding one connect command.
    void sendConnect();
    // Acknowledges the server's verify-connect once it comes.
    bool acknowledgeVerify(int timeoutMs);
    // Connects and acknowledges: the handshake done.
    bool handshake(int timeoutMs);
    // One reliable message.
    void sendReliable(int channel, int seq, const Bytes& message);
    // One fragment of a message on channel 0.
    void sendFragment(int seq, int start, int count, int number, int total, const Bytes& bytes);
    // Reads what has come; true once the server has ended the session.
    bool drainReplies(int timeoutMs);

private:
    Bytes header(int commands) const;
    int socket_ = -1;
    int challenge_;
    bool ended_ = false;
};

}  // namespace devservertest
