/*
 * Turns tagged values into big-endian bytes and back. Writing appends to out_, recursing from
 * writeValue through arrays, tables and vectors; serialize and serializeParameters remember where
 * they began and cut the output back there when a part cannot be written. Reading walks the buffer
 * given to setInput and recurses from readBody; the first failure is recorded with its position
 * and stays until the next setInput. Both directions limit nesting to kMaxDepth, and the readers
 * compare counts with the bytes left before allocating for them.
 */
#include "net/realtime/GpOperation.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "net/realtime/TextConversions.h"

namespace RT {
namespace {

// Reversing bytes is its own inverse, so one function serves reading and writing. On a
// little-endian host 0x0102 becomes 0x0201. Only widths of 1, 2, 4 and 8 bytes fit, as any other
// would land in the 64-bit branch.
template <typename U>
U swapToHost(U value) {
    if constexpr (std::endian::native == std::endian::big || sizeof(U) == 1) return value;
    else if constexpr (sizeof(U) == 2) return static_cast<U>(__builtin_bswap16(value));
    else if constexpr (sizeof(U) == 4) return static_cast<U>(__builtin_bswap32(value));
    else return static_cast<U>(__builtin_bswap64(value));
}

// Copies the bytes instead of casting the pointer, because a value can start at any offset and an
// unaligned access is undefined.
template <typename U>
U readBigEndian(const nByte* p) {
    U value;
    std::memcpy(&value, p, sizeof(U));
    return swapToHost(value);
}

template <typename U>
void storeBigEndian(nByte* p, U value) {
    value = swapToHost(value);
    std::memcpy(p, &value, sizeof(U));
}

// The wire bits of a number element.
template <typename T>
auto wireBits(T value) {
    // Integers go through their unsigned twin so that the swap works on plain bits: a short of -2
    // becomes 0xFFFE and is stored as FF FE. Floats keep their bit pattern.
    if constexpr (std::is_same_v<T, float>) return std::bit_cast<std::uint32_t>(value);
    else if constexpr (std::is_same_v<T, double>) return std::bit_cast<std::uint64_t>(value);
    else return static_cast<std::make_unsigned_t<T>>(value);
}

// Inverse of wireBits: the bytes FF FE read as a short give 0xFFFE and then -2. T alone decides
// how many bytes are read.
template <typename T>
T fromWireBits(const nByte* p) {
    if constexpr (std::is_same_v<T, float>) return std::bit_cast<float>(readBigEndian<std::uint32_t>(p));
    else if constexpr (std::is_same_v<T, double>) return std::bit_cast<double>(readBigEndian<std::uint64_t>(p));
    else return static_cast<T>(readBigEndian<std::make_unsigned_t<T>>(p));
}

// Strings this short cannot pass the count limit in UTF-8 (four bytes an
// element at most), so they are written in one pass.
constexpr unsigned kOnePassStringLength = GpOperation::kMaxCount / 4;

// The fewest bytes a bare body of the type takes; 0 for types with no bare body.
std::size_t minBody(nByte type) {
    // Lets a reader reject a count before allocating. A string, table, vector or object array
    // needs at least its two-byte count, a typed array a count and an element type byte, a byte or
    // int array its four-byte count. A value above the true minimum would make valid input fail.
    switch (type) {
        case TypeCode::BYTE:
        case TypeCode::BOOLEAN: return 1;
        case TypeCode::SHORT:
        case TypeCode::STRING:
        case TypeCode::HASHTABLE:
        case TypeCode::VECTOR:
        case TypeCode::STRING_ARRAY:
        case TypeCode::OBJECT: return 2;
        case TypeCode::ARRAY: return 3;
        case TypeCode::INTEGER:
        case TypeCode::FLOAT:
        case TypeCode::BYTE_ARRAY:
        case TypeCode::INT_ARRAY: return 4;
        case TypeCode::LONG:
        case TypeCode::DOUBLE: return 8;
        default: return 0;
    }
}

// The element types that writeBareElements and readBareElements have a case for. A type added here
// needs one in both, and an entry in minBody.
bool isTypedArrayElement(nByte type) {
    switch (type) {
        case TypeCode::BYTE:
        case TypeCode::SHORT:
        case TypeCode::INTEGER:
        case TypeCode::LONG:
        case TypeCode::FLOAT:
        case TypeCode::DOUBLE:
        case TypeCode::BOOLEAN:
        case TypeCode::STRING:
        case TypeCode::HASHTABLE: return true;
        default: return false;
    }
}

// The types a vector can carry: every type with a bare body. Nulls have
// none (a count could claim any number of them for no bytes) and no custom
// type is registered.
bool isVectorElement(nByte type) {
    if (isTypedArrayElement(type)) return true;
    switch (type) {
        case TypeCode::VECTOR:
        case TypeCode::BYTE_ARRAY:
        case TypeCode::INT_ARRAY:
        case TypeCode::STRING_ARRAY:
        case TypeCode::ARRAY:
        case TypeCode::OBJECT: return true;
        default: return false;
    }
}

// The type byte a vector element is written under, 0 when it has none.
nByte vectorWireType(const Object& element) {
    // Has to agree with the body writeValue produces in the old form, because the vector writes
    // this byte once and its elements follow without their own. A one-dimensional int array gives
    // INT_ARRAY, which writeArray writes compactly, while a one-dimensional short array or a
    // two-dimensional int array gives ARRAY.
    if (!element.hasPayload()) return 0;
    const nByte type = element.getType();
    if (element.getDimensions() == 0) return isTypedArrayElement(type) || type == TypeCode::VECTOR ? type : 0;
    if (element.getDimensions() == 1) {
        switch (type) {
            case TypeCode::BYTE: return TypeCode::BYTE_ARRAY;
            case TypeCode::INTEGER: return TypeCode::INT_ARRAY;
            case TypeCode::STRING: return TypeCode::STRING_ARRAY;
            case TypeCode::OBJECT: return TypeCode::OBJECT;
            default: break;
        }
    }
    return isTypedArrayElement(type) ? TypeCode::ARRAY : 0;
}

std::string hexByte(nByte value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string badElementType(nByte type) {
    if (type == TypeCode::CUSTOM) return "custom value";
    if (type == TypeCode::OBJECT) return "typed array of values";
    return "element type " + hexByte(type) + " not allowed in a typed array";
}

// Sticks at SIZE_MAX instead of wrapping, since a product that wrapped to a small number would
// pass the comparison with the bytes left.
std::size_t saturatingMul(std::size_t a, std::size_t b) {
    if (a != 0 && b > SIZE_MAX / a) return SIZE_MAX;
    return a * b;
}

std::size_t saturatingAdd(std::size_t a, std::size_t b) { return b > SIZE_MAX - a ? SIZE_MAX : a + b; }

// Undoes one enter() on whichever path the reading function returns. Create it only after enter()
// has succeeded: a refused enter() leaves depth_ unchanged, and the extra decrement would let
// later input nest too deep.
struct LevelGuard {
    int& depth;
    ~LevelGuard() { --depth; }
};

// A hash that equal values share (value equality of Object): numbers by
// value, with -0.0 as 0.0, and containers through their elements. A NaN,
// which equals nothing, gets a hash of its own, so NaN keys never crowd one
// bucket.
std::uint64_t hashValue(const Object& value) {
    static std::uint64_t nanSerial = 0;
    const auto mix = [](std::uint64_t h, std::uint64_t v) { return (h ^ v) * 1099511628211ull; };
    if (!value.hasPayload()) return 0;  // all such values compare equal to each other
    // Type and dimensions go in first, so a byte 1 and a short 1 hash apart, as do a 2x3 and a 3x2
    // array with the same elements.
    std::uint64_t h = mix(mix(1469598103934665603ull, value.getType()), value.getDimensions());
    for (unsigned k = 0; k < value.getDimensions(); ++k) h = mix(h, static_cast<std::uint16_t>(value.getSize()[k]));
    const std::size_t n = value.getElementCount();
    const auto real = [](double d) {
        return d != d ? ++nanSerial * 0x9E3779B97F4A7C15ull : std::bit_cast<std::uint64_t>(d == 0 ? 0.0 : d);
    };
    switch (value.getType()) {
        case TypeCode::BYTE:
            for (std::size_t i = 0; i < n; ++i) h = mix(h, value.elements<nByte>()[i]);
            break;
        case TypeCode::SHORT:
            for (std::size_t i = 0; i < n; ++i) h = mix(h, static_cast<std::uint64_t>(value.elements<short>()[i]));
            break;
        case TypeCode::INTEGER:
            for (std::size_t i = 0; i < n; ++i) h = mix(h, static_cast<std::uint64_t>(value.elements<int>()[i]));
            break;
        case TypeCode::LONG:
            for (std::size_t i = 0; i < n; ++i)
                h = mix(h, static_cast<std::uint64_t>(value.elements<std::int64_t>()[i]));
            break;
        case TypeCode::BOOLEAN:
            for (std::size_t i = 0; i < n; ++i) h = mix(h, value.elements<bool>()[i] ? 1 : 0);
            break;
        case TypeCode::FLOAT:
            for (std::size_t i = 0; i < n; ++i) h = mix(h, real(value.elements<float>()[i]));
            break;
        case TypeCode::DOUBLE:
            for (std::size_t i = 0; i < n; ++i) h = mix(h, real(value.elements<double>()[i]));
            break;
        case TypeCode::STRING:
            for (std::size_t i = 0; i < n; ++i) {
                const JString& text = value.elements<JString>()[i];
                h = mix(h, text.length());
                for (unsigned c = 0; c < text.length(); ++c) h = mix(h, static_cast<std::uint32_t>(text[c]));
            }
            break;
        case TypeCode::HASHTABLE:
            for (std::size_t i = 0; i < n; ++i) {
                const Hashtable& table = value.elements<Hashtable>()[i];
                h = mix(h, table.size());
                for (unsigned e = 0; e < table.size(); ++e)
                    h = mix(mix(h, hashValue(table.getKeyAt(e))), hashValue(table[e]));
            }
            break;
        case TypeCode::OBJECT:
            for (std::size_t i = 0; i < n; ++i) h = mix(h, hashValue(value.elements<Object>()[i]));
            break;
        case TypeCode::VECTOR: {
            const JVector<Object>& vector = *value.getVector();
            h = mix(h, vector.size());
            for (unsigned i = 0; i < vector.size(); ++i) h = mix(h, hashValue(vector[i]));
            break;
        }
        default: break;
    }
    return h;
}

}  // namespace

// Finds repeated keys while a table is read: linear for small tables, hashed
// for large ones, so a table of 32767 keys of any type costs no quadratic scan.
struct GpOperation::KeyIndex {
    static constexpr unsigned kLinearLimit = 16;

    // Whether key, the count-th key of table, repeats an earlier one. Replies
    // number their entries upwards, so a key of the one integer type of all
    // keys so far that is above all of them is new without a search.
    int findEarlier(const Hashtable& table, unsigned count, const Object& key) {
        // With keys 1, 2, 5 of one integer type, each key is only compared with highest. A
        // following 3 is not above 5, so ascending is dropped for good and 3 and every later key
        // go through find. A first key that is no integer rules the shortcut out from the start.
        std::int64_t n = 0;
        const bool integer = integerKey(key, n);
        if (count == 0) {
            ascending = integer;
            keyType = key.getType();
            highest = n;
            return -1;
        }
        if (ascending && integer && key.getType() == keyType && n > highest) {
            highest = n;
            return -1;
        }
        ascending = false;
        return find(table, count, key);
    }

    // The index among the first count keys of table of one equal to key, or -1.
    int find(const Hashtable& table, unsigned count, const Object& key) {
        // The map is built by the first search over at least kLinearLimit keys, from all keys
        // before count; the shortcut in findEarlier can postpone that. From then on each kept key
        // must be passed to added(), or later repeats of it go unnoticed.
        if (!built) {
            if (count < kLinearLimit) {
                for (unsigned i = 0; i < count; ++i)
                    if (table.getKeyAt(i) == key) return static_cast<int>(i);
                return -1;
            }
            built = true;
            for (unsigned i = 0; i < count; ++i) add(table.getKeyAt(i), i);
        }
        auto [it, end] = hashed.equal_range(hashOf(key));
        for (; it != end; ++it)
            if (table.getKeyAt(it->second) == key) return static_cast<int>(it->second);
        return -1;
    }

    // Only for keys that stay in the table, with their final index. Does nothing before the map
    // exists, because building it picks up the earlier keys.
    void added(const Object& key, unsigned index) {
        if (built) add(key, index);
    }

private:
    static std::uint64_t hashOf(const Object& key) { return hashValue(key) * 0x9E3779B97F4A7C15ull; }
    void add(const Object& key, unsigned index) { hashed.emplace(hashOf(key), index); }

    static bool integerKey(const Object& key, std::int64_t& n) {
        if (key.getDimensions() != 0) return false;
        switch (key.getType()) {
            case TypeCode::BYTE: n = *key.elements<nByte>(); return true;
            case TypeCode::SHORT: n = *key.elements<short>(); return true;
            case TypeCode::INTEGER: n = *key.elements<int>(); return true;
            case TypeCode::LONG: n = *key.elements<std::int64_t>(); return true;
            default: return false;
        }
    }

    bool built = false;
    std::unordered_multimap<std::uint64_t, unsigned> hashed;
    bool ascending = false;
    nByte keyType = 0;
    std::int64_t highest = 0;
};

// A nested typed array being read: the first sub-array of each level fixes
// that level's count and element type; the elements go flat into value once
// the innermost type is known.
struct GpOperation::NestedArray {
    // Entry k of sizes and types describes level k, with 0 the outermost. A 2x3 int array ends
    // with sizes {2, 3} and types {ARRAY, INTEGER}; after its first row, filled is 3.
    std::vector<short> sizes;
    std::vector<nByte> types;
    Object value;
    std::size_t filled = 0;
    bool missing = false;  // a count of 0 above the last level
};

// ---------------------------------------------------------------- writing

nByte* GpOperation::extend(std::size_t n) {
    // The returned pointer is good only until out_ grows again, so fill it before appending more.
    // Doubling the capacity keeps many small appends from copying the buffer each time: a full 100
    // bytes plus 4 more reserves 200, not 104.
    const std::size_t at = out_.size();
    if (out_.capacity() < at + n) out_.reserve(std::max(at + n, 2 * out_.capacity()));
    out_.resize(at + n);
    return out_.data() + at;
}

// Type byte and body are reserved in one step, so one pointer serves both. An int takes 5 bytes
// with its type and 4 without.
template <typename T>
void GpOperation::writeNumber(nByte type, T value, bool writeType) {
    const auto bits = wireBits(value);
    nByte* p = extend(sizeof bits + (writeType ? 1 : 0));
    if (writeType) *p++ = type;
    storeBigEndian(p, bits);
}

// Makes room for the whole run once. Element i starts at i * sizeof(Bits), so the third int lands
// at offset 8.
template <typename T>
void GpOperation::writeNumbers(const T* values, std::size_t count) {
    using Bits = decltype(wireBits(T{}));
    nByte* p = extend(count * sizeof(Bits));
    for (std::size_t i = 0; i < count; ++i) storeBigEndian(p + i * sizeof(Bits), wireBits(values[i]));
}

void GpOperation::writeShort(short value) { writeNumber(TypeCode::SHORT, value, false); }
void GpOperation::writeInt(int value) { writeNumber(TypeCode::INTEGER, value, false); }
void GpOperation::writeLong(std::int64_t value) { writeNumber(TypeCode::LONG, value, false); }
void GpOperation::writeFloat(float value) { writeNumber(TypeCode::FLOAT, value, false); }
void GpOperation::writeDouble(double value) { writeNumber(TypeCode::DOUBLE, value, false); }

void GpOperation::serializeByte(nByte value, bool writeType) { writeNumber(TypeCode::BYTE, value, writeType); }
void GpOperation::serializeShort(short value, bool writeType) { writeNumber(TypeCode::SHORT, value, writeType); }
void GpOperation::serializeInt(int value, bool writeType) { writeNumber(TypeCode::INTEGER, value, writeType); }
void GpOperation::serializeLong(std::int64_t value, bool writeType) { writeNumber(TypeCode::LONG, value, writeType); }
void GpOperation::serializeFloat(float value, bool writeType) { writeNumber(TypeCode::FLOAT, value, writeType); }
void GpOperation::serializeDouble(double value, bool writeType) { writeNumber(TypeCode::DOUBLE, value, writeType); }

void GpOperation::serializeBoolean(bool value, bool writeType) {
    writeNumber(TypeCode::BOOLEAN, static_cast<nByte>(value ? 1 : 0), writeType);
}

// The length on the wire counts UTF-8 bytes, not characters, and must fit a positive short. Long
// strings are therefore measured first and refused above kMaxCount with nothing written; short
// ones are encoded straight into the output and their length is filled in afterwards.
bool GpOperation::serializeString(const JString& value, bool writeType) {
    const unsigned length = value.length();
    const wchar_t* text = value.cstr();
    const std::size_t header = writeType ? 3 : 2;
    if (length > kOnePassStringLength) {
        const std::size_t size = SizeOfWStrAsUTF8(text, length);
        if (size > static_cast<std::size_t>(kMaxCount)) return false;
        nByte* p = extend(header + size + 1);  // the encoder also writes a terminator
        if (writeType) *p++ = TypeCode::STRING;
        storeBigEndian(p, static_cast<std::uint16_t>(size));
        Unicode2UTF8(text, length, reinterpret_cast<char*>(p + 2), size + 1);
        out_.pop_back();
        return true;
    }
    // Room for the longest encoding and the encoder's terminator; the unused
    // part is given back once the length is known.
    const std::size_t start = out_.size();
    nByte* p = extend(header + 4 * std::size_t{length} + 1);
    if (writeType) *p++ = TypeCode::STRING;
    nByte* body = p + 2;
    unsigned ascii = 0;
    // Copies the leading ASCII run without the encoder. A zero or negative character ends the run
    // just as one from 0x80 up does, and the encoder takes over from there.
    while (ascii < length && text[ascii] > 0 && text[ascii] < 0x80) {
        body[ascii] = static_cast<nByte>(text[ascii]);
        ++ascii;
    }
    std::size_t size = ascii;
    // The limit stays inside the reserved room: with length 10 and 4 plain characters the encoder
    // gets 4 * 6 + 1 = 25 bytes from offset 4, ending at 29 of the 41 reserved for the body.
    if (ascii < length)
        size += Unicode2UTF8(text + ascii, length - ascii, reinterpret_cast<char*>(body + ascii),
                             4 * std::size_t{length - ascii} + 1);
    storeBigEndian(p, static_cast<std::uint16_t>(size));
    out_.resize(start + header + size);
    return true;
}

bool GpOperation::serialize(const Object* value, bool writeType, bool newForm, bool compactArrays) {
    // A value can fail deep inside after its first parts are written, so the output is cut back to
    // mark. The caller sees the whole value or no change.
    const std::size_t mark = out_.size();
    if (writeValue(value, writeType, newForm, compactArrays, 0)) return true;
    out_.resize(mark);
    return false;
}

// Writes no type byte for the table: a two-byte count, then for each entry the bare key byte and a
// typed value. A key that is not a single byte fails the whole call. Values start at depth 1
// because the table takes the first level, as it does in deserializeParameters.
bool GpOperation::serializeParameters(const Hashtable& parameters, bool compactArrays) {
    const std::size_t mark = out_.size();
    bool ok = parameters.size() <= static_cast<unsigned>(kMaxCount);
    if (ok) writeShort(static_cast<short>(parameters.size()));
    for (unsigned i = 0; ok && i < parameters.size(); ++i) {
        const Object& key = parameters.getKeyAt(i);
        const nByte* byte = key.getDimensions() == 0 ? key.elements<nByte>() : nullptr;
        ok = byte != nullptr;
        if (ok) {
            writeByte(*byte);
            ok = writeValue(&parameters[i], true, true, compactArrays, 1);
        }
    }
    if (!ok) out_.resize(mark);
    return ok;
}

// Nested values come through here, with depth counting the containers around them. With newForm,
// vectors are refused and arrays go out typed or, if compactArrays is set too, only as byte, int
// or string arrays. On false some bytes may already be written; serialize and serializeParameters
// remove them.
bool GpOperation::writeValue(const Object* value, bool writeType, bool newForm, bool compactArrays, int depth) {
    // Without writeType a null leaves no trace in the output, so a reader could not know of it.
    // writeVector refuses such elements before they get here.
    if (!value || value->getType() == TypeCode::NIL || value->getType() == TypeCode::EMPTY) {
        if (writeType) writeByte(TypeCode::NIL);
        return true;
    }
    if (!value->hasPayload()) return false;  // custom or unknown type
    if (value->getDimensions() > 0) return writeArray(*value, writeType, newForm, compactArrays, depth);
    const nByte type = value->getType();
    switch (type) {
        case TypeCode::BYTE: writeNumber(type, value->scalar<nByte>(), writeType); return true;
        case TypeCode::SHORT: writeNumber(type, value->scalar<short>(), writeType); return true;
        case TypeCode::INTEGER: writeNumber(type, value->scalar<int>(), writeType); return true;
        case TypeCode::LONG: writeNumber(type, value->scalar<std::int64_t>(), writeType); return true;
        case TypeCode::BOOLEAN: serializeBoolean(value->scalar<bool>(), writeType); return true;
        case TypeCode::STRING: return serializeString(value->scalar<JString>(), writeType);
        case TypeCode::FLOAT: writeNumber(type, value->scalar<float>(), writeType); return true;
        case TypeCode::DOUBLE: writeNumber(type, value->scalar<double>(), writeType); return true;
        case TypeCode::HASHTABLE:
            return writeTable(value->scalar<Hashtable>(), writeType, newForm, compactArrays, depth);
        case TypeCode::VECTOR: return !newForm && writeVector(*value->getVector(), writeType, compactArrays, depth);
        default: return false;  // a scalar holding a value, and anything else
    }
}

bool GpOperation::writeArray(const Object& value, bool writeType, bool newForm, bool compactArrays, int depth) {
    // The array takes a level of its own, as enter() counts it on reading. Without the same limit
    // here the output could not be read back.
    if (depth + 1 > kMaxDepth) return false;
    // The old form (inside vectors) and internal messages write these compactly.
    if ((!newForm || compactArrays) && value.getDimensions() == 1) {
        const short n = value.getSize()[0];
        switch (value.getType()) {
            case TypeCode::BYTE: {
                if (writeType) writeByte(TypeCode::BYTE_ARRAY);
                // Byte and int arrays carry a four-byte count, string arrays a two-byte one, and
                // readBody depends on that difference.
                writeInt(n);
                const nByte* bytes = value.elements<nByte>();
                out_.insert(out_.end(), bytes, bytes + n);
                return true;
            }
            case TypeCode::INTEGER: {
                if (writeType) writeByte(TypeCode::INT_ARRAY);
                writeInt(n);
                writeNumbers(value.elements<int>(), static_cast<std::size_t>(n));
                return true;
            }
            case TypeCode::STRING: {
                if (writeType) writeByte(TypeCode::STRING_ARRAY);
                writeShort(n);
                const JString* strings = value.elements<JString>();
                for (short i = 0; i < n; ++i)
                    if (!serializeString(strings[i], false)) return false;
                return true;
            }
            default: break;
        }
    }
    if (newForm && compactArrays) return false;  // internal messages carry no other arrays
    return writeTypedArray(value, writeType, newForm, depth);
}

bool GpOperation::writeTypedArray(const Object& value, bool writeType, bool newForm, int depth) {
    // Object arrays can mix types, so each element is written with its own type byte, and only one
    // dimension can be expressed. Other arrays share one element type, stated in each innermost
    // header.
    if (value.getType() == TypeCode::OBJECT) {
        if (value.getDimensions() != 1) return false;
        if (writeType) writeByte(TypeCode::OBJECT);
        const short n = value.getSize()[0];
        writeShort(n);
        const Object* elements = value.elements<Object>();
        for (short i = 0; i < n; ++i)
            if (!writeValue(&elements[i], true, newForm, false, depth + 1)) return false;
        return true;
    }
    if (!isTypedArrayElement(value.getType())) return false;
    if (writeType) writeByte(TypeCode::ARRAY);
    std::size_t next = 0;
    return writeLevel(value, 0, next, newForm, depth + 1);
}

// Writes this level's count and element type, then its content, with next as the flat index of the
// next element over all levels. A 2x3 int array becomes 2, ARRAY, then twice 3, INTEGER and three
// ints: 3 + 2 * (3 + 12) = 33 bytes after the outer type byte.
bool GpOperation::writeLevel(const Object& value, unsigned level, std::size_t& next, bool newForm, int depth) {
    if (depth > kMaxDepth) return false;
    const short n = value.getSize()[level];
    writeShort(n);
    if (level + 1 < value.getDimensions()) {
        writeByte(TypeCode::ARRAY);
        for (short j = 0; j < n; ++j)
            if (!writeLevel(value, level + 1, next, newForm, depth + 1)) return false;
        return true;
    }
    // The type is written even for a count of 0, unlike in a vector, and readTypedArrayBody
    // expects it there.
    writeByte(value.getType());
    if (!writeBareElements(value, next, static_cast<std::size_t>(n), newForm, depth)) return false;
    next += static_cast<std::size_t>(n);
    return true;
}

bool GpOperation::writeBareElements(const Object& value, std::size_t first, std::size_t count, bool newForm,
                                    int depth) {
    const std::size_t end = first + count;
    switch (value.getType()) {
        case TypeCode::BYTE: {
            const nByte* p = value.elements<nByte>();
            out_.insert(out_.end(), p + first, p + end);
            return true;
        }
        case TypeCode::SHORT: writeNumbers(value.elements<short>() + first, count); return true;
        case TypeCode::INTEGER: writeNumbers(value.elements<int>() + first, count); return true;
        case TypeCode::LONG: writeNumbers(value.elements<std::int64_t>() + first, count); return true;
        case TypeCode::FLOAT: writeNumbers(value.elements<float>() + first, count); return true;
        case TypeCode::DOUBLE: writeNumbers(value.elements<double>() + first, count); return true;
        case TypeCode::BOOLEAN: {
            const bool* flags = value.elements<bool>() + first;
            nByte* p = extend(count);
            for (std::size_t i = 0; i < count; ++i) p[i] = flags[i] ? 1 : 0;
            return true;
        }
        case TypeCode::STRING: {
            const JString* strings = value.elements<JString>();
            for (std::size_t i = first; i < end; ++i)
                if (!serializeString(strings[i], false)) return false;
            return true;
        }
        case TypeCode::HASHTABLE: {
            const Hashtable* tables = value.elements<Hashtable>();
            for (std::size_t i = first; i < end; ++i)
                if (!writeTable(tables[i], false, newForm, false, depth)) return false;
            return true;
        }
        default: return false;
    }
}

bool GpOperation::writeTable(const Hashtable& table, bool writeType, bool newForm, bool compactArrays, int depth) {
    // Refuses before writing anything. A count above 32767 would turn negative in the two-byte
    // field and fail on reading.
    if (depth + 1 > kMaxDepth || table.size() > static_cast<unsigned>(kMaxCount)) return false;
    if (writeType) writeByte(TypeCode::HASHTABLE);
    writeShort(static_cast<short>(table.size()));
    for (const Hashtable::Entry& entry : table.entries_) {
        if (!writeValue(&entry.key, true, newForm, compactArrays, depth + 1)) return false;
        if (!writeValue(&entry.value, true, newForm, compactArrays, depth + 1)) return false;
    }
    return true;
}

bool GpOperation::writeVector(const JVector<Object>& vector, bool writeType, bool compactArrays, int depth) {
    if (depth + 1 > kMaxDepth || vector.size() > static_cast<unsigned>(kMaxCount)) return false;
    if (writeType) writeByte(TypeCode::VECTOR);
    writeShort(static_cast<short>(vector.size()));
    // An empty vector ends after its count, with no element type byte, and readVectorBody stops at
    // the same point.
    if (vector.size() == 0) return true;
    // One type byte serves every element, so they must all share it.
    const nByte type = vectorWireType(vector[0]);
    if (type == 0) return false;
    for (unsigned i = 1; i < vector.size(); ++i)
        if (vectorWireType(vector[i]) != type) return false;
    writeByte(type);
    // Elements go out bare and in the old form, the one vectorWireType assumed, which also allows
    // vectors inside vectors.
    for (unsigned i = 0; i < vector.size(); ++i)
        if (!writeValue(&vector[i], false, false, compactArrays, depth + 1)) return false;
    return true;
}

// ---------------------------------------------------------------- reading

void GpOperation::setInput(const nByte* data, std::size_t length) {
    // Keeps the pointer without copying, so the data has to outlive the reading. Null counts as
    // empty input whatever length says, and an error from earlier input is cleared.
    in_ = data;
    inLength_ = data ? length : 0;
    pos_ = 0;
    depth_ = 0;
    malformed_ = false;
    error_.clear();
}

bool GpOperation::fail(const std::string& what) {
    // Keeps only the first failure, with the position reached when it was noticed, which for a bad
    // count or type is just past it. The result is false in either case, so a reader can return it
    // directly.
    if (!malformed_) {
        malformed_ = true;
        error_ = what + " at byte " + std::to_string(pos_);
    }
    return false;
}

// On success the caller owes one decrement, which LevelGuard pays. With depth_ at 63 one more
// level is granted and at 64 it is refused, which bounds the recursion whatever the input holds.
bool GpOperation::enter() {
    if (malformed_) return false;
    if (depth_ + 1 > kMaxDepth) return fail("nesting deeper than 64 levels");
    ++depth_;
    return true;
}

template <typename T>
bool GpOperation::readNumber(T& value) {
    const nByte* p = nullptr;
    if (!take(sizeof(T), p)) return false;
    value = fromWireBits<T>(p);
    return true;
}

bool GpOperation::readShort(short& value) { return readNumber(value); }
bool GpOperation::readInt(int& value) { return readNumber(value); }
bool GpOperation::readLong(std::int64_t& value) { return readNumber(value); }
bool GpOperation::readFloat(float& value) { return readNumber(value); }
bool GpOperation::readDouble(double& value) { return readNumber(value); }

bool GpOperation::readBoolean(bool& value) {
    nByte byte;
    if (!readByte(byte)) return false;
    value = byte != 0;
    return true;
}

template <typename T>
bool GpOperation::readScalar(nByte type, Object& out) {
    T value;
    if (!readNumber(value)) return false;
    out.setNumber(type, value);
    return true;
}

// One take covers the whole run, so input that is too short fails before any element is stored.
template <typename T>
bool GpOperation::readNumbers(T* out, std::size_t count) {
    const nByte* p = nullptr;
    if (!take(count * sizeof(T), p)) return false;
    for (std::size_t i = 0; i < count; ++i) out[i] = fromWireBits<T>(p + i * sizeof(T));
    return true;
}

// Counts are signed shorts on the wire, so 0x8000 and up are refused as negative. minBytesEach is
// the least one element can take: 1000 strings at 2 bytes each with 500 bytes left fail here,
// before anything is reserved for them.
bool GpOperation::readCount16(short& count, std::size_t minBytesEach) {
    if (!readShort(count)) return false;
    if (count < 0) return fail("negative count");
    if (saturatingMul(static_cast<std::size_t>(count), minBytesEach) > getBytesLeft())
        return fail("count above the bytes left");
    return true;
}

bool GpOperation::deserialize(Object& out) {
    nByte type;
    if (readByte(type) && deserializeType(type, out)) return true;
    out = Object();
    return false;
}

// Clearing out first matters for bodies that store nothing, such as NIL, which would leave the old
// value in place. Clearing it again on failure removes a container that was read only in part.
bool GpOperation::deserializeType(nByte type, Object& out) {
    out = Object();
    if (readBody(type, out)) return true;
    out = Object();
    return false;
}

// Collects entries in a local table and moves it to out once everything is read, so a failure
// leaves out empty. Each entry takes at least two bytes, its key and the type byte of its value,
// which bounds the reserve.
bool GpOperation::deserializeParameters(Hashtable& out) {
    out.removeAllElements();
    Hashtable table;
    bool ok = enter();
    if (ok) {
        LevelGuard guard{depth_};
        short count = 0;
        ok = readCount16(count, 2);
        if (ok) table.entries_.reserve(static_cast<std::size_t>(count));
        KeyIndex index;
        for (short i = 0; ok && i < count; ++i) {
            nByte key;
            ok = readByte(key);
            if (!ok) break;
            table.entries_.emplace_back();
            table.entries_.back().key.setNumber(TypeCode::BYTE, key);
            ok = readEntry(table, index);
        }
    }
    if (ok) out = std::move(table);
    return ok;
}

// The last entry of table holds its key; reads its value and keeps the
// first position of a repeated key with the last value.
bool GpOperation::readEntry(Hashtable& table, KeyIndex& index) {
    // The reference points into entries_, so nothing may be appended before its last use.
    Hashtable::Entry& entry = table.entries_.back();
    if (!readValue(entry.value)) return false;
    const auto last = static_cast<unsigned>(table.entries_.size() - 1);
    // With keys 1, 2, 1 and values a, b, c, the third value moves to the first entry and the third
    // entry is dropped, leaving 1: c and 2: b. The value is read before the search so that the
    // input position moves past it in either case.
    const int existing = index.findEarlier(table, last, entry.key);
    if (existing >= 0) {
        table.entries_[static_cast<std::size_t>(existing)].value = std::move(entry.value);
        table.entries_.pop_back();
    } else {
        index.added(entry.key, last);
    }
    return true;
}

// The type byte has been consumed already, once for all elements in the case of a vector. out must
// arrive empty, since NIL and an empty string array succeed without touching it. Containers take a
// level through enter(), while scalars and strings take none. On failure out may hold a partial
// value, which deserialize and deserializeType discard.
bool GpOperation::readBody(nByte type, Object& out) {
    switch (type) {
        case TypeCode::NIL: return true;
        case TypeCode::BYTE: return readScalar<nByte>(type, out);
        case TypeCode::SHORT: return readScalar<short>(type, out);
        case TypeCode::INTEGER: return readScalar<int>(type, out);
        case TypeCode::LONG: return readScalar<std::int64_t>(type, out);
        case TypeCode::FLOAT: return readScalar<float>(type, out);
        case TypeCode::DOUBLE: return readScalar<double>(type, out);
        case TypeCode::BOOLEAN: {
            nByte v;
            if (!readByte(v)) return false;
            out.setNumber(type, v != 0);
            return true;
        }
        case TypeCode::STRING: return readStringBody(out.becomeString());
        case TypeCode::HASHTABLE: return readTableBody(out.becomeTable());
        case TypeCode::VECTOR: return readVectorBody(out);
        case TypeCode::BYTE_ARRAY:
        case TypeCode::INT_ARRAY: {
            if (!enter()) return false;
            LevelGuard guard{depth_};
            int count;
            if (!readInt(count)) return false;
            if (count < 0) return fail("negative count");
            // The wire has 32 bits for this count but dimensions are shorts, so the check must
            // precede the cast below, where 65536 would become 0.
            if (count > kMaxCount) return fail("array count above 32767");
            const std::size_t width = type == TypeCode::BYTE_ARRAY ? 1 : 4;
            if (static_cast<std::size_t>(count) * width > getBytesLeft()) return fail("count above the bytes left");
            const short size = static_cast<short>(count);
            const nByte elementType = type == TypeCode::BYTE_ARRAY ? TypeCode::BYTE : TypeCode::INTEGER;
            out = Object::zeroFilled(elementType, 1, &size);
            return readBareElements(elementType, out, 0, static_cast<std::size_t>(count));
        }
        case TypeCode::STRING_ARRAY: {
            if (!enter()) return false;
            LevelGuard guard{depth_};
            short count;
            if (!readCount16(count, 2)) return false;
            if (count == 0) return true;  // an empty string array stands for a missing value
            out = Object::zeroFilled(TypeCode::STRING, 1, &count);
            return readBareElements(TypeCode::STRING, out, 0, static_cast<std::size_t>(count));
        }
        case TypeCode::ARRAY: return readTypedArrayBody(out);
        case TypeCode::OBJECT: {
            if (!enter()) return false;
            LevelGuard guard{depth_};
            short count;
            if (!readCount16(count, 1)) return false;
            out = Object::zeroFilled(TypeCode::OBJECT, 1, &count);
            Object* elements = out.elements<Object>();
            for (short i = 0; i < count; ++i)
                if (!deserialize(elements[i])) return false;
            return true;
        }
        case TypeCode::CUSTOM: return fail("custom value");
        default: return fail("unknown type byte " + hexByte(type));
    }
}

bool GpOperation::readStringBody(JString& out) {
    short size;
    const nByte* bytes = nullptr;
    if (!readCount16(size, 1) || !take(static_cast<std::size_t>(size), bytes)) return false;
    // The length counts UTF-8 bytes and no terminator follows them on the wire, so the string is
    // built from pointer and length.
    out = JString(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return true;
}

bool GpOperation::readTableBody(Hashtable& out) {
    if (!enter()) return false;
    LevelGuard guard{depth_};
    short count;
    // An entry takes at least two bytes, the type bytes of its key and its value, so the input
    // bounds count before the reserve.
    if (!readCount16(count, 2)) return false;
    out.entries_.reserve(static_cast<std::size_t>(count));
    KeyIndex index;
    for (short i = 0; i < count; ++i) {
        out.entries_.emplace_back();
        if (!readValue(out.entries_.back().key) || !readEntry(out, index)) return false;
    }
    return true;
}

bool GpOperation::readVectorBody(Object& out) {
    if (!enter()) return false;
    LevelGuard guard{depth_};
    short count;
    // Uses plain readShort because the least size of an element is known only after the type byte,
    // and the count is compared with the bytes left then. A count of 0 has no type byte, so it
    // must return before that read.
    if (!readShort(count)) return false;
    if (count < 0) return fail("negative count");
    out = Object::zeroFilled(TypeCode::VECTOR, 0, nullptr);
    if (count == 0) return true;
    nByte type;
    if (!readByte(type)) return false;
    if (!isVectorElement(type)) return fail("vector element type " + hexByte(type));
    if (saturatingMul(static_cast<std::size_t>(count), minBody(type)) > getBytesLeft())
        return fail("count above the bytes left");
    JVector<Object>* vector = out.getVector();
    for (short i = 0; i < count; ++i) {
        Object element;
        if (!readBody(type, element)) return false;
        vector->addElement(std::move(element));
    }
    return true;
}

bool GpOperation::readTypedArrayBody(Object& out) {
    if (!enter()) return false;
    LevelGuard guard{depth_};
    short count;
    nByte type;
    if (!readShort(count) || !readByte(type)) return false;
    if (count < 0) return fail("negative count");
    // The real element type of a nested array appears only in its innermost headers, so
    // readChildren makes the storage once it gets there.
    if (type == TypeCode::ARRAY) {
        NestedArray array;
        array.sizes.push_back(count);
        array.types.push_back(type);
        array.missing = count == 0;
        if (!readChildren(array, 0, count)) return false;
        // With a count of 0 above the last level there is no innermost header, so the element type
        // stays unknown and the result is an empty object.
        out = array.missing ? Object() : std::move(array.value);
        return true;
    }
    if (!isTypedArrayElement(type)) return fail(badElementType(type));
    if (saturatingMul(static_cast<std::size_t>(count), minBody(type)) > getBytesLeft())
        return fail("count above the bytes left");
    out = Object::zeroFilled(type, 1, &count);
    return readBareElements(type, out, 0, static_cast<std::size_t>(count));
}

bool GpOperation::readChildren(NestedArray& array, unsigned level, short count) {
    // Goes down into each sub-array before moving to its next sibling, so elements arrive in flat
    // order. The first path to the bottom fills sizes and types and allocates value; later
    // sub-arrays must match them. An empty level returns before enter(), having nothing to descend
    // into.
    if (count == 0) return true;
    if (!enter()) return false;
    LevelGuard guard{depth_};
    const unsigned child = level + 1;
    for (short j = 0; j < count; ++j) {
        short size;
        nByte type;
        if (!readShort(size) || !readByte(type)) return false;
        if (size < 0) return fail("negative count");
        if (child == array.sizes.size()) {
            // The first sub-array of a level fixes its count and element type.
            array.sizes.push_back(size);
            array.types.push_back(type);
            if (type == TypeCode::ARRAY) {
                if (size == 0) array.missing = true;
            } else {
                if (!isTypedArrayElement(type)) return fail(badElementType(type));
                // The rest must hold every element and the header of every
                // sub-array not yet read, before anything is allocated.
                std::size_t elements = 1, subArrays = 0;
                // Each element of one level is a sub-array of the next, so the running product is
                // added to subArrays before it is multiplied further. Sizes {2, 3} give subArrays
                // = 2 and elements = 6.
                for (std::size_t k = 0; k < array.sizes.size(); ++k) {
                    if (k > 0) subArrays = saturatingAdd(subArrays, elements);
                    elements = saturatingMul(elements, static_cast<std::size_t>(array.sizes[k]));
                }
                // One header for each level below the outermost has already been read, and a
                // header is a two-byte count and a type byte. For sizes {2, 3} of ints, 6 * 4 + (2
                // - 1) * 3 = 27 bytes must be left. The subtraction cannot go below zero, because
                // no level above the last is empty here.
                const std::size_t needed = saturatingAdd(saturatingMul(elements, minBody(type)),
                                                         saturatingMul(subArrays - (array.sizes.size() - 1), 3));
                if (needed > getBytesLeft()) return fail("count above the bytes left");
                array.value = Object::zeroFilled(type, static_cast<unsigned>(array.sizes.size()), array.sizes.data());
                if (!array.value.hasPayload()) return fail("array too large");
            }
        } else if (array.sizes[child] != size || array.types[child] != type) {
            return fail("non-rectangular nested array");
        }
        if (type == TypeCode::ARRAY) {
            if (!readChildren(array, child, size)) return false;
        } else {
            // The match of counts and types required above keeps filled + size within the elements
            // allocated.
            if (!readBareElements(type, array.value, array.filled, static_cast<std::size_t>(size))) return false;
            array.filled += static_cast<std::size_t>(size);
        }
    }
    return true;
}

bool GpOperation::readBareElements(nByte type, Object& array, std::size_t first, std::size_t count) {
    // Counterpart of writeBareElements. The array must already have room for first + count
    // elements of this type, because they are stored by plain pointer arithmetic. Strings and
    // tables check their own lengths as they go.
    const nByte* p = nullptr;
    switch (type) {
        case TypeCode::BYTE:
            if (!take(count, p)) return false;
            // memcpy must not be given a null pointer even for zero bytes, so an empty run skips
            // it.
            if (count) std::memcpy(array.elements<nByte>() + first, p, count);
            return true;
        case TypeCode::BOOLEAN: {
            if (!take(count, p)) return false;
            bool* flags = array.elements<bool>() + first;
            // Compares instead of copying the bytes, since a bool holding anything but 0 or 1 is
            // undefined; a wire byte of 2 reads as true.
            for (std::size_t i = 0; i < count; ++i) flags[i] = p[i] != 0;
            return true;
        }
        case TypeCode::SHORT: return readNumbers(array.elements<short>() + first, count);
        case TypeCode::INTEGER: return readNumbers(array.elements<int>() + first, count);
        case TypeCode::LONG: return readNumbers(array.elements<std::int64_t>() + first, count);
        case TypeCode::FLOAT: return readNumbers(array.elements<float>() + first, count);
        case TypeCode::DOUBLE: return readNumbers(array.elements<double>() + first, count);
        case TypeCode::STRING: {
            JString* strings = array.elements<JString>() + first;
            for (std::size_t i = 0; i < count; ++i)
                if (!readStringBody(strings[i])) return false;
            return true;
        }
        case TypeCode::HASHTABLE: {
            Hashtable* tables = array.elements<Hashtable>() + first;
            for (std::size_t i = 0; i < count; ++i)
                if (!readTableBody(tables[i])) return false;
            return true;
        }
        default: return fail(badElementType(type));
    }
}

}  // namespace RT
