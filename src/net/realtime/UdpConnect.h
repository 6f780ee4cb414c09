#pragma once

#include "net/realtime/RealtimeConnect.h"
#include "net/realtime/UdpProtocol.h"

namespace RT {

// The socket layer for UDP: an IPv4 datagram socket, default port 5055,
// datagrams of at most 1200 bytes (longer ones arrive cut).
class UdpConnect : public RealtimeConnect {
public:
    static constexpr int kDefaultPort = 5055;
    static constexpr int kReceiveSize = UdpProtocol::kDatagramBufferSize;

    explicit UdpConnect(PeerBase* owner) : RealtimeConnect(owner) {}

    using RealtimeConnect::recvBuffer;

protected:
    int socket() override;
    int getDefaultPort() const override { return kDefaultPort; }
    bool checkConnection() override { return true; }
    int recvBuffer(std::unique_ptr<nByte[]>& bytes, int& length) override;
};

}  // namespace RT
