#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "net/realtime/EventData.h"
#include "net/realtime/OperationRequest.h"
#include "net/realtime/OperationResponse.h"

namespace RT {

// The framing of operation messages, shared by the client and the
// development server: the marker 0xF3, a type byte whose top bit says the
// body is enciphered, then the body in the binary value format.
class MessageCodec {
public:
    static constexpr nByte kMarker = 0xF3;
    static constexpr nByte kEncipheredFlag = 0x80;
    static constexpr nByte kTypeMask = 0x7F;

    enum MessageType : nByte {
        kInit = 0,
        kInitResponse = 1,
        kOperation = 2,
        kOperationResponse = 3,
        kEvent = 4,
        kInternalOperation = 6,
        kInternalOperationResponse = 7,
    };

    // Whole messages, marker and type byte first. False when a parameter
    // cannot be written; out is then unchanged.
    static bool writeRequest(const OperationRequest& request, nByte messageType, std::vector<nByte>& out);
    static bool writeResponse(const OperationResponse& response, nByte messageType, std::vector<nByte>& out);
    static bool writeEvent(const EventData& event, std::vector<nByte>& out);

    // Bodies: the bytes after the two header bytes. False for a malformed
    // body, with what was wrong in error; bytes after the parameters are ignored.
    static bool readRequest(const nByte* body, std::size_t length, OperationRequest& out, std::string& error);
    static bool readResponse(const nByte* body, std::size_t length, OperationResponse& out, std::string& error);
    static bool readEvent(const nByte* body, std::size_t length, EventData& out, std::string& error);
};

}  // namespace RT
