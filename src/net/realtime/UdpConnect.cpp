/*
 * Opens the IPv4 UDP socket and supplies a receive buffer that is allocated on first use and
 * reused while the caller keeps it.
 */
#include "net/realtime/UdpConnect.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "net/realtime/SocketSystem.h"

namespace RT {

int UdpConnect::socket() {
    int error = 0;
    return SocketSystem::current().openSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP, error);
}

int UdpConnect::recvBuffer(std::unique_ptr<nByte[]>& bytes, int& length) {
    if (!bytes) bytes = std::make_unique_for_overwrite<nByte[]>(kReceiveSize);
    return recvBuffer(bytes.get(), kReceiveSize, length);
}

}  // namespace RT
