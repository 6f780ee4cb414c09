#pragma once

#include <utility>

#include "net/realtime/Hashtable.h"
#include "net/realtime/JString.h"
#include "net/realtime/Object.h"

namespace RT {

// A request to the server: an operation code and a table of byte-keyed
// parameters, sent in the table's order. Copies are deep.
class OperationRequest {
public:
    OperationRequest(nByte operationCode, Hashtable parameters = Hashtable())
        : mOperationCode(operationCode), mParameters(std::move(parameters)) {}

    nByte getOperationCode() const { return mOperationCode; }
    const Hashtable& getParameters() const { return mParameters; }
    void setParameters(const Hashtable& parameters) { mParameters = parameters; }
    // The value under byte key code, or null.
    const Object* getParameterForCode(nByte code) const;
    // The index-th value.
    const Object& operator[](unsigned index) const { return mParameters[index]; }

    // "OperationRequest - operationCode: " code [", parameters: " table].
    JString toString(bool withParameters = false, bool withTypes = false) const;

private:
    nByte mOperationCode;
    Hashtable mParameters;
};

}  // namespace RT
