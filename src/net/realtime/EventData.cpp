/*
 * Finds event parameters by wrapping the code in a byte key object for the table lookup, and adds
 * the table to the debug text only on request.
 */
#include "net/realtime/EventData.h"

#include "net/realtime/KeyObject.h"

namespace RT {

const Object* EventData::getParameterForCode(nByte code) const { return mParameters.getValue(KeyObject<nByte>(code)); }

JString EventData::toString(bool withParameters, bool withTypes) const {
    JString out = JString(L"EventData - code: ") + JString(std::to_string(mCode));
    if (withParameters) {
        out += JString(L", parameters: ");
        mParameters.toString(out, withTypes);
    }
    return out;
}

}  // namespace RT
