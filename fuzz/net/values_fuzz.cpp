// The binary value reader on arbitrary bytes. The first byte picks the mode
// (bit 0: write back with compact arrays; bit 1: one typed value rather than
// a parameter table; bit 2, with bit 1: write that value in the form used
// inside vectors); the rest is read. Whatever reads must write back, unless
// it holds something the writer may not carry, and reading what was written
// must give an equal value that writes the same bytes again. (The compact
// forms have no empty string array: one reads back as a missing value, so
// such a value is compared from its second round on.)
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

enum class Form { Game, Internal, Vector };

bool writableTable(const Hashtable& table, Form form, Findings& found);

// The type byte a vector element goes under, 0 when it cannot go in one.
RT::nByte vectorType(const Object& e) {
    const RT::nByte t = e.getType();
    const bool scalarType = t == TC::BYTE || t == TC::SHORT || t == TC::INTEGER || t == TC::LONG || t == TC::FLOAT ||
                            t == TC::DOUBLE || t == TC::BOOLEAN || t == TC::STRING || t == TC::HASHTABLE;
    if (e.getDimensions() == 0) return scalarType || t == TC::VECTOR ? t : 0;
    if (e.getDimensions() == 1) {
        if (t == TC::BYTE) return TC::BYTE_ARRAY;
        if (t == TC::INTEGER) return TC::INT_ARRAY;
        if (t == TC::STRING) return TC::STRING_ARRAY;
        if (t == TC::OBJECT) return TC::OBJECT;
    }
    return scalarType ? TC::ARRAY : 0;
}

// What the writer's rules allow, checked independently of the writer.
bool writable(const Object& value, Form form, Findings& found) {
    const std::size_t n = value.getElementCount();
    const bool compact = form != Form::Game;
    switch (value.getType()) {
        case TC::VECTOR: {
            if (form != Form::Vector) return false;
            const RT::JVector<Object>& elements = *value.getVector();
            for (unsigned i = 0; i < elements.size(); ++i) {
                const RT::nByte type = vectorType(elements[i]);
                if (type == 0 || type != vectorType(elements[0]) || !writable(elements[i], form, found)) return false;
            }
            break;
        }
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
                if (!writableTable(value.elements<Hashtable>()[i], form, found)) return false;
            break;
        case TC::OBJECT:
            for (std::size_t i = 0; i < n; ++i)
                if (!writable(value.elements<Object>()[i], form, found)) return false;
            break;
        default: break;
    }
    if (form == Form::Internal && value.getDimensions() > 0) {
        const RT::nByte t = value.getType();
        return value.getDimensions() == 1 && (t == TC::BYTE || t == TC::INTEGER || t == TC::STRING);
    }
    return true;
}

bool writableTable(const Hashtable& table, Form form, Findings& found) {
    for (unsigned i = 0; i < table.size(); ++i)
        if (!writable(table.getKeyAt(i), form, found) || !writable(table[i], form, found)) return false;
    return true;
}

// Writes the table (or its one value) and reads it back.
bool roundTrip(const Hashtable& table, bool single, Form form, std::vector<RT::nByte>& bytes, Hashtable& back) {
    RT::GpOperation writer;
    const bool compact = form == Form::Internal;
    const bool wrote = single ? writer.serialize(table[0], true, form != Form::Vector, compact)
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
    const bool single = data[0] & 2;
    const Form form = single && (data[0] & 4) ? Form::Vector : (data[0] & 1) ? Form::Internal : Form::Game;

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
    const bool expectWritable = writableTable(table, form, found);
    std::vector<RT::nByte> first, second;
    Hashtable back, again;
    require(roundTrip(table, single, form, first, back) == expectWritable);
    if (!expectWritable) return 0;
    if (found.lossy) {
        // A missing value where the empty array was may leave a vector that cannot be written.
        table = back;
        Findings lost;
        const bool stillWritable = writableTable(table, form, lost);
        require(roundTrip(table, single, form, first, back) == stillWritable);
        if (!stillWritable) return 0;
    }
    if (!found.hasNaN) require(back == table);
    require(roundTrip(back, single, form, second, again));
    require(second == first);
    return 0;
}
