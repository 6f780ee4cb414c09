#pragma once

#include <cstdint>

#include "net/realtime/UdpProtocol.h"

// The wire units of the TCP variant, shared by the client and the development
// server: frames around operation messages, and pings that travel bare.
namespace RT::TcpProtocol {

inline constexpr int kDefaultPort = 4530;

// A frame: the marker, its whole length with this header (32-bit), 0x00,
// 0x01, then one message.
inline constexpr nByte kFrameMarker = 0xFB;
inline constexpr int kFrameHeaderSize = 7;
// A ping: the marker and the sender's clock; the answer adds the server's
// clock before the echoed one.
inline constexpr nByte kPingMarker = 0xF0;
inline constexpr int kPingSize = 5;
inline constexpr int kPingAnswerSize = 9;
// Frames are bounded as joined UDP messages are; a longer length on the
// stream cannot be a frame.
inline constexpr int kMaxFrameLength = kFrameHeaderSize + UdpProtocol::kMaxFragmentedLength;

inline void writeFrameHeader(nByte* header, std::uint32_t frameLength) {
    header[0] = kFrameMarker;
    UdpProtocol::write32(header + 1, frameLength);
    header[5] = 0x00;
    header[6] = 0x01;
}

}  // namespace RT::TcpProtocol
