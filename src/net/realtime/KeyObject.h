#pragma once

#include <cstdint>
#include <type_traits>

#include "net/realtime/Hashtable.h"
#include "net/realtime/JString.h"
#include "net/realtime/Object.h"

namespace RT {

// The type code of a native type a KeyObject or ValueObject holds; EMPTY for
// types with none.
template <typename T>
constexpr nByte typeCodeOf() {
    if constexpr (std::is_same_v<T, long long> || std::is_same_v<T, long>) return TypeCode::LONG;
    else return storageCode<T>();
}

// The element type a native type is kept as (64-bit ints as std::int64_t).
template <typename T>
using StorageOf = std::conditional_t<typeCodeOf<T>() == TypeCode::LONG, std::int64_t, T>;

// A scalar value of a native key type (nByte, short, int, 64-bit, JString...).
template <typename Etype>
class KeyObject : public Object {
    static_assert(typeCodeOf<Etype>() != TypeCode::EMPTY && !std::is_same_v<Etype, Object>,
                  "no key type code for this type");
    using Storage = StorageOf<Etype>;

public:
    static constexpr nByte kTypeCode = typeCodeOf<Etype>();

    KeyObject(const Etype& key) : Object(scalar(key)) {}
    // A copy of source when it has this key type's code, else the empty value.
    KeyObject(const Object* source) { convert(source, kTypeCode); }
    KeyObject(const Object& source) { convert(&source, kTypeCode); }

    using Object::convert;

    // The key when this is a scalar of the key type, else the type's default.
    Etype getDataCopy() const {
        const Storage* p = elements<Storage>();
        return p && getDimensions() == 0 ? static_cast<Etype>(*p) : Etype();
    }

private:
    static Object scalar(const Etype& key) {
        const Storage stored = static_cast<Storage>(key);
        return Object(&stored, kTypeCode, 0);
    }
};

}  // namespace RT
