/*
 * Short builders for keys and values, and a listener that records debug text, shared by the value
 * tests. The builders wrap plain C++ data in the library's types so that a test can state its
 * tables in a line or two; utf8 turns library strings back into std::string for comparison.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "net/realtime/Base.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace rttest {

using Bytes = std::vector<RT::nByte>;

inline RT::KeyObject<RT::nByte> byteKey(int k) { return RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(k)); }
inline RT::KeyObject<int> intKey(int k) { return RT::KeyObject<int>(k); }
inline RT::ValueObject<int> intValue(int v) { return RT::ValueObject<int>(v); }
inline RT::ValueObject<RT::JString> stringValue(const char* utf8) {
    return RT::ValueObject<RT::JString>(RT::JString(utf8));
}
inline RT::ValueObject<RT::Hashtable> tableValue(const RT::Hashtable& t) { return RT::ValueObject<RT::Hashtable>(t); }

// A two-dimensional int array from rows of equal length.
inline RT::Object intGrid(const std::vector<std::vector<int>>& rows) {
    // Rows are laid end to end and the width is taken from the first row: {{1, 2, 3}, {4, 5, 6}}
    // becomes 1 to 6 with sizes {2, 3}. A shorter later row would leave too few elements for those
    // sizes.
    std::vector<int> flat;
    for (const auto& row : rows) flat.insert(flat.end(), row.begin(), row.end());
    const short sizes[2] = {static_cast<short>(rows.size()), static_cast<short>(rows.empty() ? 0 : rows[0].size())};
    return RT::Object::fromElements(RT::TypeCode::INTEGER, 2, sizes, flat.data());
}

inline RT::Object intArray(const std::vector<int>& values) {
    return RT::ValueObject<int*>(values.data(), static_cast<short>(values.size()));
}

inline std::string utf8(const RT::JString& s) { return s.UTF8Representation().cstr(); }

// Collects what the value layer sends to the debug listener.
class DebugCapture : public RT::BaseListener {
public:
    // There is one listener slot: a second capture would replace the first, and either destructor
    // clears the slot, so use one at a time.
    DebugCapture() { RT::Base::setListener(this); }
    ~DebugCapture() override { RT::Base::setListener(nullptr); }
    void debugReturn(const RT::JString& text) override { lines.push_back(utf8(text)); }
    std::vector<std::string> lines;
};

}  // namespace rttest
