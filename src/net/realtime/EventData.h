#pragma once

#include <utility>

#include "net/realtime/Hashtable.h"
#include "net/realtime/JString.h"
#include "net/realtime/Object.h"

namespace RT {

// A message the server sends on its own: an event code and byte-keyed parameters.
class EventData {
public:
    EventData() = default;
    EventData(nByte code, Hashtable parameters = Hashtable()) : mCode(code), mParameters(std::move(parameters)) {}

    nByte getCode() const { return mCode; }
    const Hashtable& getParameters() const { return mParameters; }
    void setParameters(const Hashtable& parameters) { mParameters = parameters; }
    const Object* getParameterForCode(nByte code) const;
    const Object& operator[](unsigned index) const { return mParameters[index]; }

    // "EventData - code: " code [", parameters: " table].
    JString toString(bool withParameters = false, bool withTypes = false) const;

private:
    nByte mCode = 0;
    Hashtable mParameters;
};

}  // namespace RT
