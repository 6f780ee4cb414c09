#include "net/realtime/GpOperation.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "net/realtime/TextConversions.h"

namespace RT {
namespace {

template <typename U>
U readBigEndian(const nByte* p) {
    U value = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) value = static_cast<U>((value << 8) | p[i]);
    return value;
}

template <typename U>
void appendBigEndian(std::vector<nByte>& out, U value) {
    for (std::size_t i = sizeof(U); i-- > 0;) out.push_back(static_cast<nByte>(value >> (8 * i)));
}

// The fewest bytes a bare body of the type takes; 0 for types with no bare body.
std::size_t minBody(nByte type) {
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

// The types a vector can carry: what the vector form can write.
bool isVectorElement(nByte type) {
    switch (type) {
    case TypeCode::BYTE:
    case TypeCode::SHORT:
    case TypeCode::INTEGER:
    case TypeCode::LONG:
    case TypeCode::BOOLEAN:
    case TypeCode::STRING:
    case TypeCode::HASHTABLE:
    case TypeCode::VECTOR:
    case TypeCode::BYTE_ARRAY:
    case TypeCode::INT_ARRAY:
    case TypeCode::STRING_ARRAY: return true;
    default: return false;
    }
}

// The type byte a vector element is written under, 0 when it has none.
nByte vectorWireType(const Object& element) {
    if (!element.hasPayload()) return 0;
    if (element.getDimensions() == 0) return element.getType();
    if (element.getDimensions() > 1) return 0;
    switch (element.getType()) {
    case TypeCode::BYTE: return TypeCode::BYTE_ARRAY;
    case TypeCode::INTEGER: return TypeCode::INT_ARRAY;
    case TypeCode::STRING: return TypeCode::STRING_ARRAY;
    default: return 0;
    }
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

std::size_t saturatingMul(std::size_t a, std::size_t b) {
    if (a != 0 && b > SIZE_MAX / a) return SIZE_MAX;
    return a * b;
}

std::size_t saturatingAdd(std::size_t a, std::size_t b) { return b > SIZE_MAX - a ? SIZE_MAX : a + b; }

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
    std::uint64_t h = mix(mix(1469598103934665603ull, value.getType()), value.getDimensions());
    for (unsigned k = 0; k < value.getDimensions(); ++k) h = mix(h, static_cast<std::uint16_t>(value.getSize()[k]));
    const std::size_t n = value.getElementCount();
    const auto real = [](double d) { return d != d ? ++nanSerial * 0x9E3779B97F4A7C15ull : std::bit_cast<std::uint64_t>(d == 0 ? 0.0 : d); };
    switch (value.getType()) {
    case TypeCode::BYTE: for (std::size_t i = 0; i < n; ++i) h = mix(h, value.elements<nByte>()[i]); break;
    case TypeCode::SHORT: for (std::size_t i = 0; i < n; ++i) h = mix(h, static_cast<std::uint64_t>(value.elements<short>()[i])); break;
    case TypeCode::INTEGER: for (std::size_t i = 0; i < n; ++i) h = mix(h, static_cast<std::uint64_t>(value.elements<int>()[i])); break;
    case TypeCode::LONG: for (std::size_t i = 0; i < n; ++i) h = mix(h, static_cast<std::uint64_t>(value.elements<std::int64_t>()[i])); break;
    case TypeCode::BOOLEAN: for (std::size_t i = 0; i < n; ++i) h = mix(h, value.elements<bool>()[i] ? 1 : 0); break;
    case TypeCode::FLOAT: for (std::size_t i = 0; i < n; ++i) h = mix(h, real(value.elements<float>()[i])); break;
    case TypeCode::DOUBLE: for (std::size_t i = 0; i < n; ++i) h = mix(h, real(value.elements<double>()[i])); break;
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
            for (unsigned e = 0; e < table.size(); ++e) h = mix(mix(h, hashValue(table.getKeyAt(e))), hashValue(table[e]));
        }
        break;
    case TypeCode::OBJECT: for (std::size_t i = 0; i < n; ++i) h = mix(h, hashValue(value.elements<Object>()[i])); break;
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

    int find(const JVector<Object>& keys, const Object& key) {
        if (!built) {
            if (keys.size() < kLinearLimit) {
                for (unsigned i = 0; i < keys.size(); ++i)
                    if (keys[i] == key) return static_cast<int>(i);
                return -1;
            }
            built = true;
            for (unsigned i = 0; i < keys.size(); ++i) add(keys[i], i);
        }
        auto [it, end] = hashed.equal_range(hashOf(key));
        for (; it != end; ++it)
            if (keys[it->second] == key) return static_cast<int>(it->second);
        return -1;
    }

    void added(const Object& key, unsigned index) {
        if (built) add(key, index);
    }

private:
    static std::uint64_t hashOf(const Object& key) { return hashValue(key) * 0x9E3779B97F4A7C15ull; }
    void add(const Object& key, unsigned index) { hashed.emplace(hashOf(key), index); }

    bool built = false;
    std::unordered_multimap<std::uint64_t, unsigned> hashed;
};

// A nested typed array being read: the first sub-array of each level fixes
// that level's count and element type; the elements go flat into value once
// the innermost type is known.
struct GpOperation::NestedArray {
    std::vector<short> sizes;
    std::vector<nByte> types;
    Object value;
    std::size_t filled = 0;
    bool missing = false;  // a count of 0 above the last level
};

// ---------------------------------------------------------------- writing

void GpOperation::writeShort(short value) { appendBigEndian(out_, static_cast<std::uint16_t>(value)); }
void GpOperation::writeInt(int value) { appendBigEndian(out_, static_cast<std::uint32_t>(value)); }
void GpOperation::writeLong(std::int64_t value) { appendBigEndian(out_, static_cast<std::uint64_t>(value)); }
void GpOperation::writeFloat(float value) { appendBigEndian(out_, std::bit_cast<std::uint32_t>(value)); }
void GpOperation::writeDouble(double value) { appendBigEndian(out_, std::bit_cast<std::uint64_t>(value)); }

void GpOperation::serializeByte(nByte value, bool writeType) {
    if (writeType) writeByte(TypeCode::BYTE);
    writeByte(value);
}

void GpOperation::serializeShort(short value, bool writeType) {
    if (writeType) writeByte(TypeCode::SHORT);
    writeShort(value);
}

void GpOperation::serializeInt(int value, bool writeType) {
    if (writeType) writeByte(TypeCode::INTEGER);
    writeInt(value);
}

void GpOperation::serializeLong(std::int64_t value, bool writeType) {
    if (writeType) writeByte(TypeCode::LONG);
    writeLong(value);
}

void GpOperation::serializeFloat(float value, bool writeType) {
    if (writeType) writeByte(TypeCode::FLOAT);
    writeFloat(value);
}

void GpOperation::serializeDouble(double value, bool writeType) {
    if (writeType) writeByte(TypeCode::DOUBLE);
    writeDouble(value);
}

void GpOperation::serializeBoolean(bool value, bool writeType) {
    if (writeType) writeByte(TypeCode::BOOLEAN);
    writeBoolean(value);
}

bool GpOperation::serializeString(const JString& value, bool writeType) {
    const std::size_t size = SizeOfWStrAsUTF8(value.cstr(), value.length());
    if (size > static_cast<std::size_t>(kMaxCount)) return false;
    if (writeType) writeByte(TypeCode::STRING);
    writeShort(static_cast<short>(size));
    const std::size_t start = out_.size();
    out_.resize(start + size + 1);  // the encoder also writes a terminator
    Unicode2UTF8(value.cstr(), value.length(), reinterpret_cast<char*>(out_.data() + start), size + 1);
    out_.pop_back();
    return true;
}

bool GpOperation::serialize(const Object* value, bool writeType, bool newForm, bool compactArrays) {
    const std::size_t mark = out_.size();
    if (writeValue(value, writeType, newForm, compactArrays, 0)) return true;
    out_.resize(mark);
    return false;
}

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

bool GpOperation::writeValue(const Object* value, bool writeType, bool newForm, bool compactArrays, int depth) {
    if (!value || value->getType() == TypeCode::NIL || value->getType() == TypeCode::EMPTY) {
        if (!newForm) return false;
        if (writeType) writeByte(TypeCode::NIL);
        return true;
    }
    if (!value->hasPayload()) return false;  // custom or unknown type
    if (value->getDimensions() > 0) return writeArray(*value, writeType, newForm, compactArrays, depth);
    switch (value->getType()) {
    case TypeCode::BYTE: serializeByte(*value->elements<nByte>(), writeType); return true;
    case TypeCode::SHORT: serializeShort(*value->elements<short>(), writeType); return true;
    case TypeCode::INTEGER: serializeInt(*value->elements<int>(), writeType); return true;
    case TypeCode::LONG: serializeLong(*value->elements<std::int64_t>(), writeType); return true;
    case TypeCode::BOOLEAN: serializeBoolean(*value->elements<bool>(), writeType); return true;
    case TypeCode::STRING: return serializeString(*value->elements<JString>(), writeType);
    case TypeCode::FLOAT:
        if (!newForm) return false;
        serializeFloat(*value->elements<float>(), writeType);
        return true;
    case TypeCode::DOUBLE:
        if (!newForm) return false;
        serializeDouble(*value->elements<double>(), writeType);
        return true;
    case TypeCode::HASHTABLE:
        return writeTable(*value->elements<Hashtable>(), writeType, newForm, compactArrays, depth);
    case TypeCode::VECTOR: return !newForm && writeVector(*value->getVector(), writeType, compactArrays, depth);
    default: return false;  // a scalar holding a value, and anything else
    }
}

bool GpOperation::writeArray(const Object& value, bool writeType, bool newForm, bool compactArrays, int depth) {
    if (depth + 1 > kMaxDepth) return false;
    if (newForm && !compactArrays) return writeTypedArray(value, writeType, depth);
    if (value.getDimensions() != 1) return false;
    const short n = value.getSize()[0];
    switch (value.getType()) {
    case TypeCode::BYTE: {
        if (writeType) writeByte(TypeCode::BYTE_ARRAY);
        writeInt(n);
        const nByte* bytes = value.elements<nByte>();
        out_.insert(out_.end(), bytes, bytes + n);
        return true;
    }
    case TypeCode::INTEGER: {
        if (writeType) writeByte(TypeCode::INT_ARRAY);
        writeInt(n);
        const int* ints = value.elements<int>();
        for (short i = 0; i < n; ++i) writeInt(ints[i]);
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
    default: return false;
    }
}

bool GpOperation::writeTypedArray(const Object& value, bool writeType, int depth) {
    if (value.getType() == TypeCode::OBJECT) {
        if (value.getDimensions() != 1) return false;
        if (writeType) writeByte(TypeCode::OBJECT);
        const short n = value.getSize()[0];
        writeShort(n);
        const Object* elements = value.elements<Object>();
        for (short i = 0; i < n; ++i)
            if (!writeValue(&elements[i], true, true, false, depth + 1)) return false;
        return true;
    }
    if (!isTypedArrayElement(value.getType())) return false;
    if (writeType) writeByte(TypeCode::ARRAY);
    std::size_t next = 0;
    return writeLevel(value, 0, next, depth + 1);
}

bool GpOperation::writeLevel(const Object& value, unsigned level, std::size_t& next, int depth) {
    if (depth > kMaxDepth) return false;
    const short n = value.getSize()[level];
    writeShort(n);
    if (level + 1 < value.getDimensions()) {
        writeByte(TypeCode::ARRAY);
        for (short j = 0; j < n; ++j)
            if (!writeLevel(value, level + 1, next, depth + 1)) return false;
        return true;
    }
    writeByte(value.getType());
    if (!writeBareElements(value, next, static_cast<std::size_t>(n), depth)) return false;
    next += static_cast<std::size_t>(n);
    return true;
}

bool GpOperation::writeBareElements(const Object& value, std::size_t first, std::size_t count, int depth) {
    const std::size_t end = first + count;
    switch (value.getType()) {
    case TypeCode::BYTE: {
        const nByte* p = value.elements<nByte>();
        out_.insert(out_.end(), p + first, p + end);
        return true;
    }
    case TypeCode::SHORT:
        for (std::size_t i = first; i < end; ++i) writeShort(value.elements<short>()[i]);
        return true;
    case TypeCode::INTEGER:
        for (std::size_t i = first; i < end; ++i) writeInt(value.elements<int>()[i]);
        return true;
    case TypeCode::LONG:
        for (std::size_t i = first; i < end; ++i) writeLong(value.elements<std::int64_t>()[i]);
        return true;
    case TypeCode::FLOAT:
        for (std::size_t i = first; i < end; ++i) writeFloat(value.elements<float>()[i]);
        return true;
    case TypeCode::DOUBLE:
        for (std::size_t i = first; i < end; ++i) writeDouble(value.elements<double>()[i]);
        return true;
    case TypeCode::BOOLEAN:
        for (std::size_t i = first; i < end; ++i) writeBoolean(value.elements<bool>()[i]);
        return true;
    case TypeCode::STRING:
        for (std::size_t i = first; i < end; ++i)
            if (!serializeString(value.elements<JString>()[i], false)) return false;
        return true;
    case TypeCode::HASHTABLE:
        for (std::size_t i = first; i < end; ++i)
            if (!writeTable(value.elements<Hashtable>()[i], false, true, false, depth)) return false;
        return true;
    default: return false;
    }
}

bool GpOperation::writeTable(const Hashtable& table, bool writeType, bool newForm, bool compactArrays, int depth) {
    if (depth + 1 > kMaxDepth || table.size() > static_cast<unsigned>(kMaxCount)) return false;
    if (writeType) writeByte(TypeCode::HASHTABLE);
    writeShort(static_cast<short>(table.size()));
    for (unsigned i = 0; i < table.size(); ++i) {
        if (!writeValue(&table.getKeyAt(i), true, newForm, compactArrays, depth + 1)) return false;
        if (!writeValue(&table[i], true, newForm, compactArrays, depth + 1)) return false;
    }
    return true;
}

bool GpOperation::writeVector(const JVector<Object>& vector, bool writeType, bool compactArrays, int depth) {
    if (depth + 1 > kMaxDepth || vector.size() > static_cast<unsigned>(kMaxCount)) return false;
    if (writeType) writeByte(TypeCode::VECTOR);
    writeShort(static_cast<short>(vector.size()));
    if (vector.size() == 0) return true;
    // One type byte serves every element, so they must all share it.
    const nByte type = vectorWireType(vector[0]);
    if (type == 0) return false;
    for (unsigned i = 1; i < vector.size(); ++i)
        if (vectorWireType(vector[i]) != type) return false;
    writeByte(type);
    for (unsigned i = 0; i < vector.size(); ++i)
        if (!writeValue(&vector[i], false, false, compactArrays, depth + 1)) return false;
    return true;
}

// ---------------------------------------------------------------- reading

void GpOperation::setInput(const nByte* data, std::size_t length) {
    in_ = data;
    inLength_ = data ? length : 0;
    pos_ = 0;
    depth_ = 0;
    malformed_ = false;
    error_.clear();
}

bool GpOperation::fail(const std::string& what) {
    if (!malformed_) {
        malformed_ = true;
        error_ = what + " at byte " + std::to_string(pos_);
    }
    return false;
}

bool GpOperation::take(std::size_t n, const nByte*& bytes) {
    if (malformed_) return false;
    if (n > inLength_ - pos_) return fail("input ends inside a value");
    bytes = in_ + pos_;
    pos_ += n;
    return true;
}

bool GpOperation::enter() {
    if (malformed_) return false;
    if (depth_ + 1 > kMaxDepth) return fail("nesting deeper than 64 levels");
    ++depth_;
    return true;
}

bool GpOperation::readByte(nByte& value) {
    const nByte* p;
    if (!take(1, p)) return false;
    value = p[0];
    return true;
}

bool GpOperation::readShort(short& value) {
    const nByte* p;
    if (!take(2, p)) return false;
    value = static_cast<short>(readBigEndian<std::uint16_t>(p));
    return true;
}

bool GpOperation::readInt(int& value) {
    const nByte* p;
    if (!take(4, p)) return false;
    value = static_cast<int>(readBigEndian<std::uint32_t>(p));
    return true;
}

bool GpOperation::readLong(std::int64_t& value) {
    const nByte* p;
    if (!take(8, p)) return false;
    value = static_cast<std::int64_t>(readBigEndian<std::uint64_t>(p));
    return true;
}

bool GpOperation::readFloat(float& value) {
    const nByte* p;
    if (!take(4, p)) return false;
    value = std::bit_cast<float>(readBigEndian<std::uint32_t>(p));
    return true;
}

bool GpOperation::readDouble(double& value) {
    const nByte* p;
    if (!take(8, p)) return false;
    value = std::bit_cast<double>(readBigEndian<std::uint64_t>(p));
    return true;
}

bool GpOperation::readBoolean(bool& value) {
    nByte byte;
    if (!readByte(byte)) return false;
    value = byte != 0;
    return true;
}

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

bool GpOperation::deserializeType(nByte type, Object& out) {
    Object value;
    if (!readBody(type, value)) {
        out = Object();
        return false;
    }
    out = std::move(value);
    return true;
}

bool GpOperation::deserializeParameters(Hashtable& out) {
    out.removeAllElements();
    Hashtable table;
    bool ok = enter();
    if (ok) {
        LevelGuard guard{depth_};
        short count = 0;
        ok = readCount16(count, 2);
        KeyIndex index;
        for (short i = 0; ok && i < count; ++i) {
            nByte key;
            ok = readByte(key) && readEntry(table, index, Object(&key, TypeCode::BYTE, 0));
        }
    }
    if (ok) out = std::move(table);
    return ok;
}

bool GpOperation::readEntry(Hashtable& table, KeyIndex& index, Object&& key) {
    Object value;
    if (!deserialize(value)) return false;
    const int existing = index.find(table.keys_, key);
    if (existing >= 0) {
        table.values_[static_cast<unsigned>(existing)] = std::move(value);
    } else {
        index.added(key, table.keys_.size());
        table.keys_.addElement(std::move(key));
        table.values_.addElement(std::move(value));
    }
    return true;
}

bool GpOperation::readBody(nByte type, Object& out) {
    switch (type) {
    case TypeCode::NIL: out = Object(); return true;
    case TypeCode::BYTE: {
        nByte v;
        if (!readByte(v)) return false;
        out = Object(&v, type, 0);
        return true;
    }
    case TypeCode::SHORT: {
        short v;
        if (!readShort(v)) return false;
        out = Object(&v, type, 0);
        return true;
    }
    case TypeCode::INTEGER: {
        int v;
        if (!readInt(v)) return false;
        out = Object(&v, type, 0);
        return true;
    }
    case TypeCode::LONG: {
        std::int64_t v;
        if (!readLong(v)) return false;
        out = Object(&v, type, 0);
        return true;
    }
    case TypeCode::FLOAT: {
        float v;
        if (!readFloat(v)) return false;
        out = Object(&v, type, 0);
        return true;
    }
    case TypeCode::DOUBLE: {
        double v;
        if (!readDouble(v)) return false;
        out = Object(&v, type, 0);
        return true;
    }
    case TypeCode::BOOLEAN: {
        bool v;
        if (!readBoolean(v)) return false;
        out = Object(&v, type, 0);
        return true;
    }
    case TypeCode::STRING:
        out = Object::zeroFilled(type, 0, nullptr);
        return readStringBody(*out.elements<JString>());
    case TypeCode::HASHTABLE:
        out = Object::zeroFilled(type, 0, nullptr);
        return readTableBody(*out.elements<Hashtable>());
    case TypeCode::VECTOR: return readVectorBody(out);
    case TypeCode::BYTE_ARRAY:
    case TypeCode::INT_ARRAY: {
        if (!enter()) return false;
        LevelGuard guard{depth_};
        int count;
        if (!readInt(count)) return false;
        if (count < 0) return fail("negative count");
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
        if (count == 0) {
            out = Object();  // an empty string array stands for a missing value
            return true;
        }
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
    const nByte* bytes;
    if (!readCount16(size, 1) || !take(static_cast<std::size_t>(size), bytes)) return false;
    out = JString(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return true;
}

bool GpOperation::readTableBody(Hashtable& out) {
    if (!enter()) return false;
    LevelGuard guard{depth_};
    short count;
    if (!readCount16(count, 2)) return false;
    KeyIndex index;
    for (short i = 0; i < count; ++i) {
        Object key;
        if (!deserialize(key) || !readEntry(out, index, std::move(key))) return false;
    }
    return true;
}

bool GpOperation::readVectorBody(Object& out) {
    if (!enter()) return false;
    LevelGuard guard{depth_};
    short count;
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
    if (type == TypeCode::ARRAY) {
        NestedArray array;
        array.sizes.push_back(count);
        array.types.push_back(type);
        array.missing = count == 0;
        if (!readChildren(array, 0, count)) return false;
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
                for (std::size_t k = 0; k < array.sizes.size(); ++k) {
                    if (k > 0) subArrays = saturatingAdd(subArrays, elements);
                    elements = saturatingMul(elements, static_cast<std::size_t>(array.sizes[k]));
                }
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
            if (!readBareElements(type, array.value, array.filled, static_cast<std::size_t>(size))) return false;
            array.filled += static_cast<std::size_t>(size);
        }
    }
    return true;
}

bool GpOperation::readBareElements(nByte type, Object& array, std::size_t first, std::size_t count) {
    const nByte* p;
    switch (type) {
    case TypeCode::BYTE:
        if (!take(count, p)) return false;
        if (count) std::memcpy(array.elements<nByte>() + first, p, count);
        return true;
    case TypeCode::BOOLEAN:
        if (!take(count, p)) return false;
        for (std::size_t i = 0; i < count; ++i) array.elements<bool>()[first + i] = p[i] != 0;
        return true;
    case TypeCode::SHORT:
        if (!take(count * 2, p)) return false;
        for (std::size_t i = 0; i < count; ++i)
            array.elements<short>()[first + i] = static_cast<short>(readBigEndian<std::uint16_t>(p + 2 * i));
        return true;
    case TypeCode::INTEGER:
        if (!take(count * 4, p)) return false;
        for (std::size_t i = 0; i < count; ++i)
            array.elements<int>()[first + i] = static_cast<int>(readBigEndian<std::uint32_t>(p + 4 * i));
        return true;
    case TypeCode::LONG:
        if (!take(count * 8, p)) return false;
        for (std::size_t i = 0; i < count; ++i)
            array.elements<std::int64_t>()[first + i] =
                static_cast<std::int64_t>(readBigEndian<std::uint64_t>(p + 8 * i));
        return true;
    case TypeCode::FLOAT:
        if (!take(count * 4, p)) return false;
        for (std::size_t i = 0; i < count; ++i)
            array.elements<float>()[first + i] = std::bit_cast<float>(readBigEndian<std::uint32_t>(p + 4 * i));
        return true;
    case TypeCode::DOUBLE:
        if (!take(count * 8, p)) return false;
        for (std::size_t i = 0; i < count; ++i)
            array.elements<double>()[first + i] = std::bit_cast<double>(readBigEndian<std::uint64_t>(p + 8 * i));
        return true;
    case TypeCode::STRING:
        for (std::size_t i = 0; i < count; ++i)
            if (!readStringBody(array.elements<JString>()[first + i])) return false;
        return true;
    case TypeCode::HASHTABLE:
        for (std::size_t i = 0; i < count; ++i)
            if (!readTableBody(array.elements<Hashtable>()[first + i])) return false;
        return true;
    default: return fail(badElementType(type));
    }
}

}  // namespace RT
