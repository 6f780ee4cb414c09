#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "net/realtime/JString.h"
#include "net/realtime/Object.h"

namespace RT {

// The operation context of one message: the writer of the binary value format
// (type byte, big-endian body) into its output bytes, and the reader of it
// from its input bytes. Writer and reader work on Object, Hashtable and
// JString directly, with the wire bytes, table order and repeated-key
// handling of the format: a key seen twice keeps its first position and takes
// its last value.
//
// Writer forms. newForm (every message) writes every value but vectors,
// arrays as typed arrays ('y', and 'z' for one-dimensional arrays of values).
// Without it (the form inside vectors) vectors are written too, and
// one-dimensional arrays of bytes, ints and strings take their compact forms
// ('x', 'n', 'a'). compactArrays with newForm writes those three compactly and
// refuses every other array.
//
// Choices and limits made here (a write that fails leaves the output as it
// was, and the message is not to be sent; a read that fails marks the input
// malformed, and the message is to be dropped whole):
// - Nothing reads past the input or allocates before checking that the bytes
//   left can hold what a count announces. Negative counts, an unknown type
//   byte, a custom value, an 'x' or 'n' count above 32767, a typed array of
//   values, vectors or other arrays as elements ('y' with element type 'z',
//   'v', 'x', 'n', 'a', '*'), a non-rectangular nested array and nesting
//   deeper than 64 levels are malformed. Every table, vector and array level
//   counts as one level, on both sides.
// - A nested typed array with a count of 0 above its last level (so with no
//   element type or inner sizes) reads as a missing value (null).
// - Strings are UTF-8 with invalid bytes read as U+FFFD; a NUL byte ends a
//   received string.
// - The writer fails for a count above 32767 (table, vector, array level,
//   string bytes), a vector under newForm, an array of values of two or more
//   dimensions, a custom value, a value of unknown type, a vector holding a
//   null or whose elements differ in wire type, a parameter key that is not
//   a byte scalar and nesting deeper than 64 levels. The empty value (type
//   0) is written as null, which it equals.
// - A vector carries every type with a bare body: the scalars, tables,
//   vectors, and arrays of every kind ('x', 'n', 'a', 'y', 'z'). A vector of
//   nulls or of custom values is malformed: nulls have no body, so a count
//   could claim any number of them for no bytes.
class GpOperation {
public:
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxCount = 32767;

    // ---- writing
    void writeByte(nByte value) { *extend(1) = value; }
    void writeShort(short value);
    void writeInt(int value);
    void writeLong(std::int64_t value);
    void writeFloat(float value);
    void writeDouble(double value);
    void writeBoolean(bool value) { *extend(1) = value ? 1 : 0; }

    void serializeByte(nByte value, bool writeType);
    void serializeShort(short value, bool writeType);
    void serializeInt(int value, bool writeType);
    void serializeLong(std::int64_t value, bool writeType);
    void serializeFloat(float value, bool writeType);
    void serializeDouble(double value, bool writeType);
    void serializeBoolean(bool value, bool writeType);
    // Fails when the UTF-8 form is longer than 32767 bytes.
    bool serializeString(const JString& value, bool writeType);

    // One value, typed (type byte first) or bare; null stands for the null value.
    bool serialize(const Object* value, bool writeType, bool newForm, bool compactArrays);
    bool serialize(const Object& value, bool writeType, bool newForm, bool compactArrays) {
        return serialize(&value, writeType, newForm, compactArrays);
    }
    // A parameter table: a 16-bit count, then per entry the key as one bare
    // byte and the value typed, in newForm.
    bool serializeParameters(const Hashtable& parameters, bool compactArrays);

    const std::vector<nByte>& getOutput() const { return out_; }
    std::vector<nByte> takeOutput() { return std::move(out_); }
    void clearOutput() { out_.clear(); }

    // ---- reading
    // The bytes to read; not copied, so they must outlive the reads. Clears
    // the malformed state.
    void setInput(const nByte* data, std::size_t length);

    bool readByte(nByte& value) {
        const nByte* p = nullptr;
        if (!take(1, p)) return false;
        value = *p;
        return true;
    }
    bool readShort(short& value);
    bool readInt(int& value);
    bool readLong(std::int64_t& value);
    bool readFloat(float& value);
    bool readDouble(double& value);
    // Any non-zero byte is true.
    bool readBoolean(bool& value);

    // One typed value. On failure out is the null value.
    bool deserialize(Object& out);
    // The body of a value whose type byte is known.
    bool deserializeType(nByte type, Object& out);
    // A parameter table (16-bit count, bare byte keys, typed values). On
    // failure out is empty. Bytes after the table are left unread.
    bool deserializeParameters(Hashtable& out);

    bool isMalformed() const { return malformed_; }
    // What made the input malformed and where, for the log.
    const std::string& getError() const { return error_; }
    std::size_t getReadPosition() const { return pos_; }
    std::size_t getBytesLeft() const { return inLength_ - pos_; }

private:
    struct KeyIndex;
    struct NestedArray;

    // writing
    // n more bytes at the end of the output, to be filled.
    nByte* extend(std::size_t n);
    template <typename T>
    void writeNumber(nByte type, T value, bool writeType);
    template <typename T>
    void writeNumbers(const T* values, std::size_t count);
    bool writeValue(const Object* value, bool writeType, bool newForm, bool compactArrays, int depth);
    bool writeArray(const Object& value, bool writeType, bool newForm, bool compactArrays, int depth);
    bool writeTypedArray(const Object& value, bool writeType, bool newForm, int depth);
    bool writeLevel(const Object& value, unsigned level, std::size_t& next, bool newForm, int depth);
    bool writeBareElements(const Object& value, std::size_t first, std::size_t count, bool newForm, int depth);
    bool writeTable(const Hashtable& table, bool writeType, bool newForm, bool compactArrays, int depth);
    bool writeVector(const JVector<Object>& vector, bool writeType, bool compactArrays, int depth);

    // reading
    bool fail(const std::string& what);
    bool take(std::size_t n, const nByte*& bytes) {
        if (malformed_) return false;
        if (n > inLength_ - pos_) return fail("input ends inside a value");
        bytes = in_ + pos_;
        pos_ += n;
        return true;
    }
    bool enter();
    // One typed value into out, which is null. Int and byte scalars, most
    // of every reply, are read here without the general dispatch.
    bool readValue(Object& out) {
        if (!malformed_ && inLength_ - pos_ >= 5 && in_[pos_] == TypeCode::INTEGER) {
            const nByte* p = in_ + pos_ + 1;
            out.setNumber(TypeCode::INTEGER, static_cast<int>(static_cast<std::uint32_t>(p[0]) << 24 |
                                                              static_cast<std::uint32_t>(p[1]) << 16 |
                                                              static_cast<std::uint32_t>(p[2]) << 8 | p[3]));
            pos_ += 5;
            return true;
        }
        const nByte* type = nullptr;
        return take(1, type) && readBody(*type, out);
    }
    bool readCount16(short& count, std::size_t minBytesEach);
    bool readBody(nByte type, Object& out);
    bool readStringBody(JString& out);
    bool readTableBody(Hashtable& out);
    bool readVectorBody(Object& out);
    bool readTypedArrayBody(Object& out);
    bool readChildren(NestedArray& array, unsigned level, short count);
    bool readBareElements(nByte type, Object& array, std::size_t first, std::size_t count);
    bool readEntry(Hashtable& table, KeyIndex& index);
    template <typename T>
    bool readNumber(T& value);
    template <typename T>
    bool readScalar(nByte type, Object& out);
    template <typename T>
    bool readNumbers(T* out, std::size_t count);

    std::vector<nByte> out_;
    const nByte* in_ = nullptr;
    std::size_t inLength_ = 0;
    std::size_t pos_ = 0;
    int depth_ = 0;
    bool malformed_ = false;
    std::string error_;
};

}  // namespace RT
