#pragma once

#include <type_traits>
#include <utility>

#include "net/realtime/Hashtable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/Object.h"

namespace RT {

// A scalar value of a native type (bool, int, float, JString, Hashtable...),
// and the reader's wrapper: built from a pointer to a stored value it copies
// that value only when the type code is this type's, and is otherwise the
// empty value, which getDataCopy() reads as 0, false, "" or an empty table.
template <typename Etype>
class ValueObject : public Object {
    static_assert(typeCodeOf<Etype>() != TypeCode::EMPTY, "no type code for this value type");
    using Storage = StorageOf<Etype>;

public:
    static constexpr nByte kTypeCode = typeCodeOf<Etype>();

    ValueObject(const Etype& value) : Object(scalar(value)) {}
    // Texts and tables can be taken over rather than copied.
    ValueObject(Etype&& value) requires(std::is_same_v<Etype, JString> || std::is_same_v<Etype, Hashtable>) {
        adopt(std::move(value));
    }
    ValueObject(const Object* source) { convert(source, kTypeCode); }
    ValueObject(const Object& source) { convert(&source, kTypeCode); }

    using Object::convert;

    // The value when this is a scalar of the type, else the type's default.
    Etype getDataCopy() const {
        const Storage* p = getDataAddressOfStorage();
        return p ? static_cast<Etype>(*p) : Etype();
    }
    // The value in place, or null when getDataCopy() would give the default.
    const Etype* getDataAddress() const requires(std::is_same_v<Storage, Etype>) { return getDataAddressOfStorage(); }

private:
    const Storage* getDataAddressOfStorage() const { return getDimensions() == 0 ? elements<Storage>() : nullptr; }
    static Object scalar(const Etype& value) {
        if constexpr (std::is_same_v<Storage, Etype>) {
            return Object(&value, kTypeCode, 0);
        } else {
            const Storage stored = static_cast<Storage>(value);
            return Object(&stored, kTypeCode, 0);
        }
    }
};

// A value holding one other value (type 'z'); not something the wire carries
// as a scalar, so the writer refuses it.
template <>
class ValueObject<Object> : public Object {
public:
    static constexpr nByte kTypeCode = TypeCode::OBJECT;

    explicit ValueObject(const Object& value) : Object(&value, kTypeCode, 0) {}
    ValueObject(const Object* source) { convert(source, kTypeCode); }

    using Object::convert;

    Object getDataCopy() const { return getDataAddress() ? *getDataAddress() : Object(); }
    const Object* getDataAddress() const { return getDimensions() == 0 ? elements<Object>() : nullptr; }
};

// One-dimensional arrays.
template <typename Etype>
class ValueObject<Etype*> : public Object {
public:
    static constexpr nByte kTypeCode = storageCode<Etype>();
    static_assert(kTypeCode != TypeCode::EMPTY, "no type code for this element type");

    ValueObject(const Etype* data, short size) : Object(data, kTypeCode, 0, size) {}
    // A copy of source when it is a one-dimensional array of the type, else empty.
    ValueObject(const Object* source) { convert(source, kTypeCode, 1); }

    using Object::convert;

    const Etype* getDataAddress() const { return elements<Etype>(); }
    short getCount() const { return getDataAddress() ? getSize()[0] : 0; }
};

// Two-dimensional arrays, rows[x][y] (the height and terrain grids of a match).
template <typename Etype>
class ValueObject<Etype**> : public Object {
public:
    static constexpr nByte kTypeCode = storageCode<Etype>();
    static_assert(kTypeCode != TypeCode::EMPTY, "no type code for this element type");

    // rows: sizes[0] pointers to rows of sizes[1] elements.
    ValueObject(const Etype* const* rows, const short* sizes) : Object(rows, kTypeCode, 0, 2u, sizes) {}
    // A copy of source when it is a two-dimensional array of the type, else empty.
    ValueObject(const Object* source) { convert(source, kTypeCode, 2); }

    using Object::convert;

    // Null when this is not such an array.
    const Etype* const* getDataAddress() const {
        return elements<Etype>() ? static_cast<const Etype* const*>(getData()) : nullptr;
    }
};

// The reading rule of every reply parser in one call: the value under key when
// it has Etype's type code and no dimensions, else fallback.
template <typename Etype>
Etype readValue(const Hashtable& table, const Object& key, const Etype& fallback = Etype()) {
    const Object* value = table.getValue(key);
    if (!value || value->getType() != typeCodeOf<Etype>() || value->getDimensions() != 0) return fallback;
    const auto* stored = value->elements<StorageOf<Etype>>();
    return stored ? static_cast<Etype>(*stored) : fallback;
}

}  // namespace RT
