/*
 * Keeps a channel's two incoming queues sorted by sequence number without duplicates having to be
 * searched for one by one. A binary search gives the insert position, and the lookups and removals
 * start from that same position and then check for an exact match. The order holds only if callers
 * insert at the position given here.
 */
#include "net/realtime/UdpChannel.h"

#include <algorithm>

namespace RT {

// With 3, 5 and 8 queued, 5 gives index 1, 6 gives 2 and 9 gives 3, the size, so callers compare
// with the size before indexing.
std::size_t UdpChannel::reliableInsertPosition(int n) const {
    const auto it = std::lower_bound(incomingReliableCommands.begin(), incomingReliableCommands.end(), n,
                                     [](const UdpCommand& c, int v) { return c.reliableSequenceNumber < v; });
    return static_cast<std::size_t>(it - incomingReliableCommands.begin());
}

std::size_t UdpChannel::unreliableInsertPosition(int n) const {
    const auto it = std::lower_bound(incomingUnreliableCommands.begin(), incomingUnreliableCommands.end(), n,
                                     [](const UdpCommand& c, int v) { return c.unreliableSequenceNumber < v; });
    return static_cast<std::size_t>(it - incomingUnreliableCommands.begin());
}

// The pointer goes into the vector, so an insert or erase on that queue makes it invalid.
UdpCommand* UdpChannel::getReliableCommandFromQueue(int n) {
    const std::size_t at = reliableInsertPosition(n);
    if (at < incomingReliableCommands.size() && incomingReliableCommands[at].reliableSequenceNumber == n)
        return &incomingReliableCommands[at];
    return nullptr;
}

UdpCommand* UdpChannel::getUnreliableCommandFromQueue(int n) {
    const std::size_t at = unreliableInsertPosition(n);
    if (at < incomingUnreliableCommands.size() && incomingUnreliableCommands[at].unreliableSequenceNumber == n)
        return &incomingUnreliableCommands[at];
    return nullptr;
}

bool UdpChannel::removeReliableCommandFromQueue(int n) {
    const std::size_t at = reliableInsertPosition(n);
    if (at >= incomingReliableCommands.size() || incomingReliableCommands[at].reliableSequenceNumber != n) return false;
    incomingReliableCommands.erase(incomingReliableCommands.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool UdpChannel::removeUnreliableCommandFromQueue(int n) {
    const std::size_t at = unreliableInsertPosition(n);
    if (at >= incomingUnreliableCommands.size() || incomingUnreliableCommands[at].unreliableSequenceNumber != n)
        return false;
    incomingUnreliableCommands.erase(incomingUnreliableCommands.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

// The sequence numbers stay as they are, so the next command queued continues the numbering.
void UdpChannel::clearAll() {
    incomingReliableCommands.clear();
    incomingUnreliableCommands.clear();
    outgoingReliableCommands.clear();
    outgoingUnreliableCommands.clear();
}

}  // namespace RT
