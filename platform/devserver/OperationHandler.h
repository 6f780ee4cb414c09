#pragma once

#include "net/realtime/Hashtable.h"
#include "net/realtime/JString.h"

namespace devserver {

// What a handler answers to one request.
struct OperationReply {
    short returnCode = 0;
    RT::Hashtable parameters;
    // Empty: the response carries no debug message.
    RT::JString debugMessage;
};

// Answers the operations the server receives. The server frames the reply as
// an operation response with the request's code, on the request's channel.
class OperationHandler {
public:
    virtual ~OperationHandler() = default;
    // peerId: the session the request came from. False sends no answer.
    virtual bool handle(int peerId, RT::nByte operationCode, const RT::Hashtable& parameters,
                        OperationReply& reply) = 0;
};

}  // namespace devserver
