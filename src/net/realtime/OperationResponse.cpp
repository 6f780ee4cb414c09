/*
 * Finds one parameter of a response by its byte code and renders the response as text.
 */
#include "net/realtime/OperationResponse.h"

#include "net/realtime/KeyObject.h"

namespace RT {

const Object* OperationResponse::getParameterForCode(nByte code) const {
    return mParameters.getValue(KeyObject<nByte>(code));
}

JString OperationResponse::toString(bool withDebugMessage, bool withParameters, bool withTypes) const {
    JString out = JString(L"OperationResponse - operationCode: ") + JString(std::to_string(mOperationCode)) +
                  JString(L", returnCode: ") + JString(std::to_string(mReturnCode));
    // An empty debug message is left out even when asked for, so no bare pair of brackets appears.
    if (withDebugMessage && !mDebugMessage.empty()) out += JString(L" (") + mDebugMessage + JString(L")");
    if (withParameters) {
        out += JString(L", parameters: ");
        mParameters.toString(out, withTypes);
    }
    return out;
}

}  // namespace RT
