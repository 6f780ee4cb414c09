/*
 * Translates commands to and from their bytes in a datagram. The constructor derives the flags
 * from the type, size tells a sender how much room to keep, and serialize fills just that room, so
 * these two have to change together. In the other direction read checks lengths before it touches
 * the bytes they cover, and reports how far the caller must advance to reach the next command.
 */
#include "net/realtime/UdpCommand.h"

#include <cstring>

namespace RT {

using namespace UdpProtocol;

UdpCommand::UdpCommand(UdpPeer* owner, nByte type, const nByte* bytes, std::size_t byteCount, nByte channel)
    : peer(owner), commandType(type), channelId(channel) {
    // The flag decides what happens after sending: a reliable command is kept until it is
    // acknowledged, an acknowledgement or unreliable one is forgotten once written.
    switch (type) {
        case kAcknowledge:
        case kSendUnreliable: commandFlags = kFlagUnreliable; break;
        default: commandFlags = kFlagReliable; break;
    }
    if (bytes && byteCount) payload.assign(bytes, bytes + byteCount);
}

int UdpCommand::size() const {
    const int bytes = static_cast<int>(payload.size());
    switch (commandType) {
        case kAcknowledge: return kAcknowledgeSize;
        case kSendUnreliable: return kUnreliableHeaderSize + bytes;
        case kSendFragment: return kFragmentHeaderSize + bytes;
        default: return kCommandHeaderSize + bytes;
    }
}

void UdpCommand::serialize(nByte* out) const {
    const int total = size();
    out[0] = commandType;
    out[1] = channelId;
    out[2] = commandFlags;
    out[3] = 4;
    writeInt(out + 4, total);
    // An acknowledgement has no number of its own; the number it confirms goes in its body.
    writeInt(out + 8, commandType == kAcknowledge ? 0 : reliableSequenceNumber);
    nByte* rest = out + kCommandHeaderSize;
    switch (commandType) {
        case kAcknowledge:
            writeInt(rest, ackedReliableSequenceNumber);
            writeInt(rest + 4, ackedSentTime);
            return;
        case kSendUnreliable:
            writeInt(rest, unreliableSequenceNumber);
            rest += 4;
            break;
        case kSendFragment:
            writeInt(rest, startSequenceNumber);
            writeInt(rest + 4, fragmentCount);
            writeInt(rest + 8, fragmentNumber);
            writeInt(rest + 12, totalLength);
            writeInt(rest + 16, fragmentOffset);
            rest += 20;
            break;
        default: break;
    }
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!payload.empty()) std::memcpy(rest, payload.data(), payload.size());
}

// Parses into a local command and moves it to out at the end, so a failure leaves out and consumed
// untouched.
bool UdpCommand::read(const nByte* at, std::size_t left, int sentTime, UdpCommand& out, std::size_t& consumed,
                      std::string& error) {
    if (left < static_cast<std::size_t>(kCommandHeaderSize)) {
        error = "command header cut off";
        return false;
    }
    UdpCommand c;
    c.commandType = at[0];
    c.channelId = at[1];
    c.commandFlags = at[2];
    c.reservedByte = at[3];
    // Held in 64 bits and signed, so a negative length compares as too short instead of turning
    // into a huge unsigned size.
    const std::int64_t stated = readInt(at + 4);
    c.reliableSequenceNumber = readInt(at + 8);
    c.commandSentTime = sentTime;

    std::size_t length = kCommandHeaderSize;
    std::size_t header = kCommandHeaderSize;
    switch (c.commandType) {
        case kAcknowledge: length = header = kAcknowledgeSize; break;
        case kVerifyConnect: length = header = kVerifyConnectSize; break;
        case kSendReliable:
        case kSendUnreliable:
        case kSendFragment:
            header = c.commandType == kSendReliable     ? kCommandHeaderSize
                     : c.commandType == kSendUnreliable ? kUnreliableHeaderSize
                                                        : kFragmentHeaderSize;
            // Without this check the later length - header would wrap around.
            if (stated < static_cast<std::int64_t>(header)) {
                error = "command length " + std::to_string(stated) + " shorter than its header";
                return false;
            }
            if (stated > static_cast<std::int64_t>(left)) {
                error = "command length " + std::to_string(stated) + " past the datagram";
                return false;
            }
            length = static_cast<std::size_t>(stated);
            break;
        default: break;
    }
    // Catches the types whose length is fixed here, whatever length they state; the three send
    // types have already been compared with left.
    if (length > left) {
        error = "command of type " + std::to_string(c.commandType) + " cut off";
        return false;
    }

    const nByte* rest = at + kCommandHeaderSize;
    switch (c.commandType) {
        case kAcknowledge:
            c.ackedReliableSequenceNumber = readInt(rest);
            c.ackedSentTime = readInt(rest + 4);
            break;
        case kSendUnreliable: c.unreliableSequenceNumber = readInt(rest); break;
        case kSendFragment:
            c.startSequenceNumber = readInt(rest);
            c.fragmentCount = readInt(rest + 4);
            c.fragmentNumber = readInt(rest + 8);
            c.totalLength = readInt(rest + 12);
            c.fragmentOffset = readInt(rest + 16);
            break;
        default: break;
    }
    // A verify connect keeps its whole body (the peer id is its first two bytes).
    const nByte* body = c.commandType == kVerifyConnect ? rest : at + header;
    // For a verify connect header equals length, so length - header would give an empty body; the
    // common command header is subtracted instead.
    const std::size_t bodyLength = c.commandType == kVerifyConnect ? length - kCommandHeaderSize : length - header;
    if (c.commandType != kAcknowledge && bodyLength) c.payload.assign(body, body + bodyLength);
    out = std::move(c);
    consumed = length;
    return true;
}

}  // namespace RT
