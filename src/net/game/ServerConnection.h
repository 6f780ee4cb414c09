#pragma once

namespace RT {
class JString;
class OperationRequest;
}  // namespace RT

// What ServerLib uses of the realtime peer, so tests can put a scripted
// connection in its place. The connection reports answers and status changes
// to ServerLib's listener operations from inside service().
class ServerConnection {
public:
    virtual ~ServerConnection() = default;

    // Starts connecting to "host:port"; false when refused.
    virtual bool connect(const RT::JString& address, const char* applicationId) = 0;
    virtual void disconnect() = 0;
    // Receives, dispatches every complete incoming message, sends.
    virtual void service() = 0;
    // Reliable on channel 0; false when not queued. The game's connection
    // enciphers it.
    virtual bool opCustom(const RT::OperationRequest& request) = 0;

    // 0 disconnected, 1 connecting, 2 connected but not yet ready (no init
    // answer, or the game's connection still without its key),
    // 3 connected, 4 disconnecting.
    virtual int getPeerState() = 0;
    virtual int getQueuedIncomingCommands() = 0;
    virtual int getQueuedOutgoingCommands() = 0;
    virtual int getIncomingReliableCommandsCount() = 0;
};
