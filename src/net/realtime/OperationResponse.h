#pragma once

#include <utility>

#include "net/realtime/Hashtable.h"
#include "net/realtime/JString.h"
#include "net/realtime/Object.h"

namespace RT {

// The server's answer to a request: its operation code, a signed 16-bit
// return code, an optional debug message and byte-keyed parameters.
class OperationResponse {
public:
    OperationResponse() = default;
    OperationResponse(nByte operationCode, short returnCode, JString debugMessage = JString(),
                      Hashtable parameters = Hashtable())
        : mOperationCode(operationCode), mReturnCode(returnCode), mDebugMessage(std::move(debugMessage)),
          mParameters(std::move(parameters)) {}

    nByte getOperationCode() const { return mOperationCode; }
    short getReturnCode() const { return mReturnCode; }
    const JString& getDebugMessage() const { return mDebugMessage; }
    const Hashtable& getParameters() const { return mParameters; }
    void setParameters(const Hashtable& parameters) { mParameters = parameters; }
    const Object* getParameterForCode(nByte code) const;
    const Object& operator[](unsigned index) const { return mParameters[index]; }

    // "OperationResponse - operationCode: " code ", returnCode: " code
    // [" (" debug message ")"] [", parameters: " table].
    JString toString(bool withDebugMessage = false, bool withParameters = false, bool withTypes = false) const;

private:
    nByte mOperationCode = 0;
    short mReturnCode = 0;
    JString mDebugMessage;
    Hashtable mParameters;
};

}  // namespace RT
