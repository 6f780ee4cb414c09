// The binary value reader on arbitrary bytes. The first byte picks the mode
// (bit 0: write back with compact arrays; bit 1: one typed value rather than
// a parameter table); the rest is read. Whatever reads must write back, unless
// it holds something the writer may not carry, and reading what was written
// must give an equal value that writes the same bytes again. (The compact
// form has no empty string array: one reads back as a missing value, so such
// a table is compared from its second round on.)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/realtime/GpOperation.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/JVector.h"
#include "net/realtime/Object.h"
#include "net/realtime/TextConversions.h"

namespace {

using RT::Hashtable;
using RT::Object;
namespace TC = RT::TypeCode;

void require(bool condition) {
    if (!condition) std::abort();
}

struct Findings {
    bool hasNaN = false;
    bool lossy = false;
};

bool writableTable(const Hashtable& table, bool compact, Findings& found);

// What the writer's rules allow, checked independently of the writer.
bool writable(const Object& value, bool compact, Findings& found) {
    const std::size_t n = value.getElementCount();
    switch (value.getType()) {
    case TC::VECTOR: return false;
    case TC::FLOAT:
        for (std::size_t i = 0; i < n; ++i) found.hasNaN |= std::isnan(value.elements<float>()[i]);
        break;
    case TC::DOUBLE:
        for (std::size_t i = 0; i < n; ++i) found.hasNaN |= std::isnan(value.elements<double>()[i]);
        break;
    case TC::STRING:
        for (std::size_t i = 0; i < n; ++i) {
            const RT::JString& s = value.elements<RT::JString>()[i];
            if (RT::SizeOfWStrAsUTF8(s.cstr(), s.length()) > 32767) return false;
        }
        found.lossy |= compact && value.getDimensions() == 1 && n == 0;
        break;
    case TC::HASHTABLE:
        for (std::size_t i = 0; i < n; ++i)
            if (!writableTable(value.elements<Hashtable>()[i], compact, found)) return false;
        break;
    case TC::OBJECT:
        for (std::size_t i = 0; i < n; ++i)
            if (!writable(value.elements<Object>()[i], compact, found)) return false;
        break;
    default: break;
    }
    if (compact && value.getDimensions() > 0) {
        const RT::nByte t = value.getType();
        return value.getDimensions() == 1 && (t == TC::BYTE || t == TC::INTEGER || t == TC::STRING);
    }
    return true;
}

bool writableTable(const Hashtable& table, bool compact, Findings& found) {
    for (unsigned i = 0; i < table.size(); ++i)
        if (!writable(table.getKeyAt(i), compact, found) || !writable(table[i], compact, found)) return false;
    return true;
}

// Writes the table (or its one value) and reads it back.
bool roundTrip(const Hashtable& table, bool single, bool compact, std::vector<RT::nByte>& bytes, Hashtable& back) {
    RT::GpOperation writer;
    const bool wrote = single ? writer.serialize(table[0], true, true, compact)
                              : writer.serializeParameters(table, compact);
    if (!wrote) return false;
    bytes = writer.takeOutput();
    RT::GpOperation reader;
    reader.setInput(bytes.data(), bytes.size());
    if (single) {
        Object value;
        require(reader.deserialize(value));
        back.put(Object(), value);
    } else {
        require(reader.deserializeParameters(back));
    }
    require(reader.getBytesLeft() == 0);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool compact = data[0] & 1;
    const bool single = data[0] & 2;

    RT::GpOperation reader;
    reader.setInput(data + 1, size - 1);
    Hashtable table;
    if (single) {
        Object value;
        if (!reader.deserialize(value)) return 0;
        table.put(Object(), value);  // checked as a one-entry table
    } else if (!reader.deserializeParameters(table)) {
        return 0;
    }
    require(!reader.isMalformed() && reader.getReadPosition() <= size - 1);

    Findings found;
    const bool expectWritable = writableTable(table, compact, found);
    std::vector<RT::nByte> first, second;
    Hashtable back, again;
    require(roundTrip(table, single, compact, first, back) == expectWritable);
    if (!expectWritable) return 0;
    if (found.lossy) {
        table = back;
        require(roundTrip(table, single, compact, first, back));
    }
    if (!found.hasNaN) require(back == table);
    require(roundTrip(back, single, compact, second, again));
    require(second == first);
    return 0;
}
