#pragma once

#include <deque>
#include <vector>

#include "net/realtime/UdpCommand.h"

namespace RT {

// One channel's queues and sequence numbers. Incoming queues are kept in
// ascending sequence order; outgoing ones in the order queued.
class UdpChannel {
public:
    explicit UdpChannel(int number) : channelNumber(number) {}

    UdpCommand* getReliableCommandFromQueue(int reliableSequenceNumber);
    UdpCommand* getUnreliableCommandFromQueue(int unreliableSequenceNumber);
    bool removeReliableCommandFromQueue(int reliableSequenceNumber);
    bool removeUnreliableCommandFromQueue(int unreliableSequenceNumber);
    // Where a command of that number goes to keep the order.
    std::size_t reliableInsertPosition(int reliableSequenceNumber) const;
    std::size_t unreliableInsertPosition(int unreliableSequenceNumber) const;
    void clearAll();

    int channelNumber;
    std::vector<UdpCommand> incomingReliableCommands;
    std::vector<UdpCommand> incomingUnreliableCommands;
    int incomingReliableSequenceNumber = 0;
    int incomingUnreliableSequenceNumber = 0;
    std::deque<UdpCommand> outgoingReliableCommands;
    std::deque<UdpCommand> outgoingUnreliableCommands;
    int outgoingReliableSequenceNumber = 0;
    int outgoingUnreliableSequenceNumber = 0;
};

}  // namespace RT
