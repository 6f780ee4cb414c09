#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "net/realtime/Base.h"
#include "net/realtime/JString.h"

namespace RT {

using nByte = unsigned char;

class Hashtable;
class Object;
template <typename Etype>
class JVector;

// Type codes of values; the same bytes are the type bytes on the wire.
namespace TypeCode {
inline constexpr nByte EMPTY = 0;  // left by a failed ValueObject::convert
inline constexpr nByte NIL = '*';
inline constexpr nByte BYTE = 'b';
inline constexpr nByte CUSTOM = 'c';
inline constexpr nByte DOUBLE = 'd';
inline constexpr nByte FLOAT = 'f';
inline constexpr nByte HASHTABLE = 'h';
inline constexpr nByte INTEGER = 'i';
inline constexpr nByte SHORT = 'k';
inline constexpr nByte LONG = 'l';
inline constexpr nByte BOOLEAN = 'o';
inline constexpr nByte STRING = 's';
inline constexpr nByte VECTOR = 'v';
inline constexpr nByte OBJECT = 'z';
// Wire forms only: compact arrays and the typed array.
inline constexpr nByte BYTE_ARRAY = 'x';
inline constexpr nByte INT_ARRAY = 'n';
inline constexpr nByte STRING_ARRAY = 'a';
inline constexpr nByte ARRAY = 'y';
}  // namespace TypeCode

// The element type a type code keeps its payload in, and back.
template <typename T>
constexpr nByte storageCode() {
    if constexpr (std::is_same_v<T, nByte>) return TypeCode::BYTE;
    else if constexpr (std::is_same_v<T, short>) return TypeCode::SHORT;
    else if constexpr (std::is_same_v<T, int>) return TypeCode::INTEGER;
    else if constexpr (std::is_same_v<T, std::int64_t>) return TypeCode::LONG;
    else if constexpr (std::is_same_v<T, float>) return TypeCode::FLOAT;
    else if constexpr (std::is_same_v<T, double>) return TypeCode::DOUBLE;
    else if constexpr (std::is_same_v<T, bool>) return TypeCode::BOOLEAN;
    else if constexpr (std::is_same_v<T, JString>) return TypeCode::STRING;
    else if constexpr (std::is_same_v<T, Hashtable>) return TypeCode::HASHTABLE;
    else if constexpr (std::is_same_v<T, Object>) return TypeCode::OBJECT;
    else return TypeCode::EMPTY;
}

// One typed value that owns its payload: a scalar (dimensions 0, one size of
// 1), an array of one or more dimensions (one 16-bit count per dimension), a
// vector (type 'v', always a scalar), or the null value ('*', no payload, no
// sizes). Every copy is deep.
//
// Payload layout, as getData() shows it: a scalar or one-dimensional array
// points at its elements; an array of two or more dimensions points at an
// array of sizes[0] pointers, each to the next level, the last level holding
// rows of sizes[d-1] elements (so a two-dimensional int array reads as int**,
// rows[x][y]). Bytes are nByte, bools are bool, 64-bit ints std::int64_t;
// strings, tables and nested values are JString, Hashtable and Object
// elements. elements<T>() gives the same elements flat, last index fastest.
//
// Choices made here:
// - Number, text and table scalars keep their payload inside the value, so
//   they cost no allocation of their own; moves never allocate.
// - Constructors and set() always copy the given payload. Taking ownership of
//   foreign memory (makeCopy false, setDataNoCopy, setWithoutCleanup) and the
//   raw setters that change the type or sizes under a payload are not offered:
//   each could leave a value whose sizes do not describe its payload.
// - Given data that cannot describe a value (missing data for a non-empty
//   payload, a negative size, more than 64 dimensions, a vector array or more
//   than 2^24 elements), a constructor makes the null value and reports it
//   through Base::debugReturn.
// - No custom type is ever registered, so a custom value ('c') keeps its type,
//   custom id and sizes but has no payload.
class Object : public Base {
public:
    static constexpr unsigned kMaxDimensions = 64;

    // The null value.
    Object() {}
    Object(const void* data, nByte type, nByte customType);
    Object(const void* data, nByte type, nByte customType, short size);
    Object(const void* data, nByte type, nByte customType, unsigned dimensions, const short* sizes);
    // A value of dimensions (0 for a scalar) whose elements are 0, false, empty
    // strings, empty tables or null values, ready to be filled through
    // elements<T>(); a vector value holds an empty vector.
    static Object zeroFilled(nByte type, unsigned dimensions, const short* sizes);
    // A value copied from flat elements, last index fastest.
    static Object fromElements(nByte type, unsigned dimensions, const short* sizes, const void* elements);

    Object(const Object& other);
    Object(Object&& other) noexcept;
    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept;
    ~Object() override {
        if (store_ > Store::Number) release();
    }

    void set(const void* data, nByte type, nByte customType);
    void set(const void* data, nByte type, nByte customType, short size);
    void set(const void* data, nByte type, nByte customType, unsigned dimensions, const short* sizes);
    // Replaces the payload with a copy of data, laid out as the current type,
    // dimensions and sizes say.
    void setData(const void* data);

    const void* getData() const;
    void* getData();
    nByte getType() const { return type_; }
    nByte getCustomType() const { return type_ == TypeCode::CUSTOM ? customType_ : 0; }
    unsigned getDimensions() const { return dimensions_; }
    // One count per dimension (one entry of 1 for a scalar); null for the null
    // and the empty value.
    const short* getSize() const { return sizes_.data(); }

    bool hasPayload() const { return store_ != Store::None; }
    // Elements over all dimensions (1 for a scalar or a vector); 0 without payload.
    std::size_t getElementCount() const;
    // The elements flat, or null unless T is the element type of this value's type code.
    template <typename T>
    const T* elements() const {
        return hasElements(storageCode<T>()) ? static_cast<const T*>(elementData()) : nullptr;
    }
    template <typename T>
    T* elements() {
        return hasElements(storageCode<T>()) ? static_cast<T*>(elementData()) : nullptr;
    }
    // The vector of a 'v' value, else null.
    const JVector<Object>* getVector() const;
    JVector<Object>* getVector();

    bool operator==(const Object& other) const;
    bool operator!=(const Object& other) const { return !(*this == other); }

    JString typeToString() const override;
    using ToString::toString;
    JString& toString(JString& out, bool withTypes = false) const override;

    struct Payload;

    // The per-dimension counts: up to two kept inline (every scalar, list and
    // grid), more on the heap.
    class SizeList {
    public:
        SizeList() = default;
        SizeList(const SizeList& other) { assign(other.data(), other.data() + other.count_); }
        SizeList(SizeList&& other) noexcept { *this = std::move(other); }
        SizeList& operator=(const SizeList& other) {
            if (this != &other) assign(other.data(), other.data() + other.count_);
            return *this;
        }
        SizeList& operator=(SizeList&& other) noexcept {
            inline_[0] = other.inline_[0];
            inline_[1] = other.inline_[1];
            heap_ = std::move(other.heap_);
            count_ = other.count_;
            other.count_ = 0;
            return *this;
        }

        void assign(std::size_t count, short value) {
            prepare(count);
            for (std::size_t i = 0; i < count; ++i) mutableData()[i] = value;
        }
        void assign(const short* first, const short* last) {
            const auto count = static_cast<std::size_t>(last - first);
            if (count > 2) {
                auto copy = std::make_unique<short[]>(count);  // first may point into heap_
                for (std::size_t i = 0; i < count; ++i) copy[i] = first[i];
                heap_ = std::move(copy);
            } else {
                for (std::size_t i = 0; i < count; ++i) inline_[i] = first[i];
                heap_.reset();
            }
            count_ = static_cast<unsigned>(count);
        }
        // The one size of a scalar.
        void assignScalar() {
            heap_.reset();
            inline_[0] = 1;
            count_ = 1;
        }
        void clear() {
            heap_.reset();
            count_ = 0;
        }
        const short* data() const { return count_ == 0 ? nullptr : count_ <= 2 ? inline_ : heap_.get(); }
        bool empty() const { return count_ == 0; }
        bool operator==(const SizeList& other) const {
            if (count_ != other.count_) return false;
            for (unsigned i = 0; i < count_; ++i)
                if (data()[i] != other.data()[i]) return false;
            return true;
        }
        bool operator!=(const SizeList& other) const { return !(*this == other); }

    private:
        void prepare(std::size_t count) {
            if (count > 2) heap_ = std::make_unique<short[]>(count);
            else heap_.reset();
            count_ = static_cast<unsigned>(count);
        }
        short* mutableData() { return count_ <= 2 ? inline_ : heap_.get(); }

        short inline_[2] = {0, 0};
        unsigned count_ = 0;
        std::unique_ptr<short[]> heap_;
    };

protected:
    // Becomes a copy of source when its type is type (and, in the second form,
    // its dimension count is dimensions); otherwise the empty value.
    void convert(const Object* source, nByte type);
    void convert(const Object* source, nByte type, unsigned dimensions);
    // Becomes a scalar holding the given text or table, taken over.
    void adopt(JString&& text);
    void adopt(Hashtable&& table);

private:
    friend class GpOperation;  // reads values straight into their place

    // Where the payload lives: numbers, texts and tables of a scalar in the
    // value itself, arrays, vectors and nested values on the heap.
    enum class Store : nByte { None, Number, String, Table, Heap };
    static constexpr std::size_t kInlineSize = 32;

    enum class Layout { Nested, Flat, Zero };
    void build(const void* data, nByte type, nByte customType, unsigned dimensions, const short* sizes, Layout layout);
    bool hasElements(nByte code) const { return code != TypeCode::EMPTY && code == type_ && store_ != Store::None; }
    void* elementData() const {
        return store_ == Store::None ? nullptr : store_ == Store::Heap ? heapElementData() : storage_.bytes;
    }
    void* heapElementData() const;
    void makeEmpty();
    void appendValueText(JString& out, bool withTypes) const;
    // Ends the payload's life; the store becomes None.
    void release() noexcept;
    void copyFrom(const Object& other);
    void takeFrom(Object& other) noexcept;
    bool payloadEquals(const Object& other) const;

    // The reader's in-place setters: the value becomes a scalar of type.
    template <typename T>
    void setNumber(nByte type, T value) {
        if (store_ > Store::Number) release();
        ::new (static_cast<void*>(storage_.bytes)) T(value);
        store_ = Store::Number;
        type_ = type;
        customType_ = 0;
        dimensions_ = 0;
        sizes_.assignScalar();
    }
    JString& becomeString();
    Hashtable& becomeTable();
    // A number, text or table scalar's element, for the writer.
    template <typename T>
    const T& scalar() const {
        return *std::launder(reinterpret_cast<const T*>(storage_.bytes));
    }

    union Storage {
        alignas(8) unsigned char bytes[kInlineSize];
        Payload* heap;
    };
    mutable Storage storage_;
    SizeList sizes_;
    nByte type_ = TypeCode::NIL;
    nByte customType_ = 0;
    Store store_ = Store::None;
    unsigned dimensions_ = 0;
};

}  // namespace RT
