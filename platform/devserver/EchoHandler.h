#pragma once

#include "OperationHandler.h"

namespace devserver {

// Answers every request with return code 1 and its own parameters, so the
// transport can be exercised before the server knows any operation.
class EchoHandler : public OperationHandler {
public:
    bool handle(int peerId, RT::nByte operationCode, const RT::Hashtable& parameters, OperationReply& reply) override;
};

}  // namespace devserver
