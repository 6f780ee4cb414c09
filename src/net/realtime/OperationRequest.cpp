/*
 * Finds one parameter of a request by its byte code and renders the request as text.
 */
#include "net/realtime/OperationRequest.h"

#include "net/realtime/KeyObject.h"

namespace RT {

const Object* OperationRequest::getParameterForCode(nByte code) const {
    return mParameters.getValue(KeyObject<nByte>(code));
}

JString OperationRequest::toString(bool withParameters, bool withTypes) const {
    // std::to_string takes the byte as a number, so code 65 prints as 65, not as a letter.
    JString out = JString(L"OperationRequest - operationCode: ") + JString(std::to_string(mOperationCode));
    if (withParameters) {
        out += JString(L", parameters: ");
        mParameters.toString(out, withTypes);
    }
    return out;
}

}  // namespace RT
