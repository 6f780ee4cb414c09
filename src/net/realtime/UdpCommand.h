#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "net/realtime/UdpProtocol.h"

namespace RT {

class UdpPeer;

// One protocol command, outgoing or received. A value: copies are deep.
class UdpCommand {
public:
    UdpCommand() = default;
    // An outgoing command with a copy of payload.
    UdpCommand(UdpPeer* peer, nByte commandType, const nByte* payload, std::size_t payloadSize, nByte channelId);

    // Bytes the command takes in a datagram.
    int size() const;
    // Writes size() bytes at out.
    void serialize(nByte* out) const;
    // Reads one command of a received datagram from at (left bytes remain).
    // False when its header or its length does not fit in what is left or its
    // stated length is shorter than its header; consumed is then unset.
    static bool read(const nByte* at, std::size_t left, int sentTime, UdpCommand& out, std::size_t& consumed,
                     std::string& error);

    bool isReliable() const { return commandFlags == UdpProtocol::kFlagReliable; }
    bool isFragment() const { return commandType == UdpProtocol::kSendFragment; }
    bool isFirstFragment() const { return isFragment() && reliableSequenceNumber == startSequenceNumber; }

    UdpPeer* peer = nullptr;
    nByte commandFlags = UdpProtocol::kFlagUnreliable;
    nByte commandType = 0;
    nByte channelId = 0;
    int startSequenceNumber = 0;
    int fragmentCount = 0;
    int fragmentNumber = 0;
    int totalLength = 0;
    int fragmentOffset = 0;
    int fragmentsRemaining = 0;
    int reliableSequenceNumber = 0;
    int unreliableSequenceNumber = 0;
    nByte reservedByte = 4;
    std::vector<nByte> payload;
    int commandSentTime = 0;
    int firstSentTime = 0;
    nByte commandSentCount = 0;
    int ackedReliableSequenceNumber = 0;
    int ackedSentTime = 0;
    int roundTripTimeout = 0;
};

}  // namespace RT
