/*
 * Copies the request's parameters into the reply and returns true so that it is sent.
 */
#include "EchoHandler.h"

namespace devserver {

bool EchoHandler::handle(int, RT::nByte, const RT::Hashtable& parameters, OperationReply& reply) {
    reply.returnCode = 1;
    reply.parameters = parameters;
    return true;
}

}  // namespace devserver
