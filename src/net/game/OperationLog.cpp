/*
 * Builds one log line for a request or an answer: a prefix with the operation code, then the
 * parameters as key=value pairs, with secret values masked and long text cut.
 */
#include "net/game/OperationLog.h"

#include "net/game/OperationTable.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"

namespace {

std::string utf8(const RT::JString& text) { return text.UTF8Representation().cstr(); }

}  // namespace

// The caller supplies the secrecy test because a key's meaning depends on code and direction: for
// code 5, 101 is masked in a request, 102 in an answer.
std::string OperationLog::describe(const RT::Hashtable& parameters, int code, bool (*secret)(int, int)) {
    std::string out = "{";
    for (unsigned i = 0; i < parameters.size(); ++i) {
        if (i) out += ", ";
        const RT::Object& key = parameters.getKeyAt(i);
        if (key.getType() != RT::TypeCode::BYTE || key.getDimensions() != 0) {
            // Not a parameter key: its value cannot be judged, so it is hidden.
            out += utf8(key.toString()) + "=" + kMask;
            continue;
        }
        const int k = RT::KeyObject<RT::nByte>(key).getDataCopy();
        out += std::to_string(k) + "=";
        out += secret(code, k) ? std::string(kMask) : utf8(parameters[i].toString());
        // Further entries would fall past the cut below anyway.
        if (out.size() > kMaxLength) break;
    }
    out += "}";
    if (out.size() > kMaxLength) {
        out.resize(kMaxLength);
        // Not in the middle of a UTF-8 sequence.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
        // With its continuation bytes stripped above, a lead byte left at the end must go too. A
        // complete character ending exactly at the cut is also lost: C3 A9 drops A9, then C3.
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
        out += "...";
    }
    return out;
}

std::string OperationLog::describeRequest(int code, const RT::Hashtable& parameters) {
    return "operation " + std::to_string(code) + " request " +
           describe(parameters, code, &OperationTable::isSecretRequestKey);
}

std::string OperationLog::describeResponse(int code, int returnCode, const RT::Hashtable& parameters) {
    return "operation " + std::to_string(code) + " answer " + std::to_string(returnCode) + " " +
           describe(parameters, code, &OperationTable::isSecretAnswerKey);
}
