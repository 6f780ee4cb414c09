#pragma once

#include <cstddef>
#include <cstdint>

// The wire constants of the reliable-UDP protocol and its big-endian fields,
// shared by the client and the development server. Each side keeps its own
// command and session state.
namespace RT {
using nByte = unsigned char;
}

namespace RT::UdpProtocol {

// Command types.
inline constexpr nByte kAcknowledge = 1;
inline constexpr nByte kConnect = 2;
inline constexpr nByte kVerifyConnect = 3;
inline constexpr nByte kDisconnect = 4;
inline constexpr nByte kPing = 5;
inline constexpr nByte kSendReliable = 6;
inline constexpr nByte kSendUnreliable = 7;
inline constexpr nByte kSendFragment = 8;
inline constexpr nByte kServerTime = 12;

// Command flags.
inline constexpr nByte kFlagUnreliable = 0;
inline constexpr nByte kFlagReliable = 1;
inline constexpr nByte kFlagUnsequenced = 2;  // a disconnect sent while not connected

inline constexpr nByte kControlChannel = 255;
inline constexpr int kChannelCount = 20;

inline constexpr int kDatagramHeaderSize = 12;
// The size the connect announces, of the send buffer and of a received
// datagram; what is built stays one byte below it.
inline constexpr int kDatagramBufferSize = 1200;
inline constexpr int kMaxDatagramSize = kDatagramBufferSize - 1;
inline constexpr int kCommandHeaderSize = 12;
inline constexpr int kUnreliableHeaderSize = 16;
inline constexpr int kFragmentHeaderSize = 32;
inline constexpr int kAcknowledgeSize = 20;
inline constexpr int kConnectSize = 44;
inline constexpr int kVerifyConnectSize = 44;
inline constexpr int kMaxCommandsPerDatagram = 255;
// The longest message that goes whole; longer ones go in fragments of this size.
inline constexpr int kFragmentSize = 1155;
// Joined messages are bounded, and so the fragments one may have.
inline constexpr int kMaxFragmentedLength = 1 << 20;
inline constexpr int kMaxFragmentCount = (kMaxFragmentedLength + kFragmentSize - 1) / kFragmentSize;
inline constexpr std::uint16_t kNoPeerId = 0xFFFF;

inline std::uint32_t read32(const nByte* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
inline std::int32_t readInt(const nByte* p) { return static_cast<std::int32_t>(read32(p)); }
inline std::uint16_t read16(const nByte* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline void write32(nByte* p, std::uint32_t v) {
    p[0] = static_cast<nByte>(v >> 24);
    p[1] = static_cast<nByte>(v >> 16);
    p[2] = static_cast<nByte>(v >> 8);
    p[3] = static_cast<nByte>(v);
}
inline void writeInt(nByte* p, std::int32_t v) { write32(p, static_cast<std::uint32_t>(v)); }
inline void write16(nByte* p, std::uint16_t v) {
    p[0] = static_cast<nByte>(v >> 8);
    p[1] = static_cast<nByte>(v);
}

}  // namespace RT::UdpProtocol
