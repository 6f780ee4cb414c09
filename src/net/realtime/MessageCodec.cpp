/*
 * Translates requests, responses and events to and from their binary messages, with a fresh
 * GpOperation as the buffer for each call. Writers emit the marker, the type byte and then the
 * fields; readers expect a body that already lacks those two header bytes and take the fields in
 * the same order. Results reach the caller only after every step has succeeded.
 */
#include "net/realtime/MessageCodec.h"

#include <utility>

#include "net/realtime/GpOperation.h"
#include "net/realtime/ValueObject.h"

namespace RT {
namespace {
// Internal messages (the key exchange) write their arrays compactly.
bool compactFor(nByte messageType) {
    return messageType == MessageCodec::kInternalOperation || messageType == MessageCodec::kInternalOperationResponse;
}

// Appends to out and keeps what is already there. Writers call it last, after each fallible step,
// which is why a failed write leaves out alone.
bool finish(GpOperation& op, std::vector<nByte>& out) {
    auto bytes = op.takeOutput();
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}
}  // namespace

bool MessageCodec::writeRequest(const OperationRequest& request, nByte messageType, std::vector<nByte>& out) {
    GpOperation op;
    op.writeByte(kMarker);
    op.writeByte(messageType);
    op.writeByte(request.getOperationCode());
    if (!op.serializeParameters(request.getParameters(), compactFor(messageType))) return false;
    return finish(op, out);
}

bool MessageCodec::writeResponse(const OperationResponse& response, nByte messageType, std::vector<nByte>& out) {
    GpOperation op;
    op.writeByte(kMarker);
    op.writeByte(messageType);
    op.writeByte(response.getOperationCode());
    op.writeShort(response.getReturnCode());
    // An empty debug message is sent as a bare NIL type code in place of a string, so the field is
    // always present and the parameters after it keep their position.
    if (response.getDebugMessage().empty()) {
        op.writeByte(TypeCode::NIL);
    } else if (!op.serializeString(response.getDebugMessage(), true)) {
        return false;
    }
    if (!op.serializeParameters(response.getParameters(), compactFor(messageType))) return false;
    return finish(op, out);
}

// Takes no message type, since events have just one: an event with code 5 begins F3 04 05.
bool MessageCodec::writeEvent(const EventData& event, std::vector<nByte>& out) {
    GpOperation op;
    op.writeByte(kMarker);
    op.writeByte(kEvent);
    op.writeByte(event.getCode());
    if (!op.serializeParameters(event.getParameters(), false)) return false;
    return finish(op, out);
}

bool MessageCodec::readRequest(const nByte* body, std::size_t length, OperationRequest& out, std::string& error) {
    GpOperation op;
    op.setInput(body, length);
    nByte code = 0;
    Hashtable parameters;
    // Reading stops at the first failure, and the fields land in locals, so out keeps its old
    // value unless the whole body could be read.
    if (!op.readByte(code) || !op.deserializeParameters(parameters)) {
        // A malformed body has its own error text; a failure without one means that the input
        // ended too early.
        error = op.isMalformed() ? op.getError() : "truncated request";
        return false;
    }
    out = OperationRequest(code, std::move(parameters));
    return true;
}

bool MessageCodec::readResponse(const nByte* body, std::size_t length, OperationResponse& out, std::string& error) {
    GpOperation op;
    op.setInput(body, length);
    nByte code = 0;
    short returnCode = 0;
    Object debug;
    Hashtable parameters;
    // This order mirrors writeResponse: code, return code, debug message, parameters. A change to
    // one of the two has to be made in the other, or the later fields are read from the wrong
    // bytes.
    if (!op.readByte(code) || !op.readShort(returnCode) || !op.deserialize(debug) ||
        !op.deserializeParameters(parameters)) {
        error = op.isMalformed() ? op.getError() : "truncated response";
        return false;
    }
    // Anything but a string counts as no debug message.
    out = OperationResponse(code, returnCode, ValueObject<JString>(debug).getDataCopy(), std::move(parameters));
    return true;
}

bool MessageCodec::readEvent(const nByte* body, std::size_t length, EventData& out, std::string& error) {
    GpOperation op;
    op.setInput(body, length);
    nByte code = 0;
    Hashtable parameters;
    if (!op.readByte(code) || !op.deserializeParameters(parameters)) {
        error = op.isMalformed() ? op.getError() : "truncated event";
        return false;
    }
    out = EventData(code, std::move(parameters));
    return true;
}

}  // namespace RT
